// Text helpers of the toolbox: lines of 16-bit help texts, unit texts, and numbers with units.

#include <algorithm>
#include <array>
#include <cctype>

#include "framework/menu/sys_tools.h"

namespace {

constexpr int kUnitKinds = 5;
constexpr int kUnitPrefixes = 5;

// Micro is the font's byte 0xB5 before the unit.
constexpr std::array<std::array<const char*, kUnitPrefixes>, kUnitKinds> kUnitTexts = {{
    {"\xB5V", "mV", "V", "kV", "MV"},
    {"\xB5" "A", "mA", "A", "kA", "MA"},
    {"\xB5W", "mW", "W", "kW", "MW"},
    {"\xB5U", "mU", "U", "kU", "MU"},
    {"\xB5" "dB", "mdB", "dB", "kdB", "MdB"},
}};

constexpr int kUnitPrefixes11 = 11;

// The prefix index starts at femto here, three places earlier than in kUnitTexts: the bare unit is
// 5 here and 2 there. The literals are split before "A" and "dB" because those letters are hex
// digits and would otherwise be read as part of the \xB5 escape.
constexpr std::array<std::array<const char*, kUnitPrefixes11>, kUnitKinds> kUnitTexts11 = {{
    {"fV", "pV", "nV", "\xB5V", "mV", "V", "kV", "MV", "GV", "TV", "PV"},
    {"fA", "pA", "nA", "\xB5" "A", "mA", "A", "kA", "MA", "GA", "TA", "PA"},
    {"fW", "pW", "nW", "\xB5W", "mW", "W", "kW", "MW", "GW", "TW", "PW"},
    {"fU", "pU", "nU", "\xB5U", "mU", "U", "kU", "MU", "GU", "TU", "PU"},
    {"fdB", "pdB", "ndB", "\xB5" "dB", "mdB", "dB", "kdB", "MdB", "GdB", "TdB", "PdB"},
}};

bool EndsLine(char16_t unit)
{
    return unit == u'\0' || unit == u'\r' || unit == u'\n';
}

bool IsNumberChar(char c)
{
    // The cast keeps bytes such as 0xB5 from reaching isdigit as negative values, which is
    // undefined. '+' and exponent letters are not number characters, so they count as unit text.
    return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
}

// Appends `c` keeping room for the NUL; false when it does not fit.
bool Append(std::span<char> out, size_t& length, char c)
{
    // A span of 4 takes 3 characters, which leaves a valid index for the NUL the callers write.
    if (length + 1 >= out.size())
        return false;
    out[length++] = c;
    return true;
}

}  // namespace

int32_t SysTools::WideLineToText(std::span<const char16_t> line, std::span<char> out)
{
    if (out.empty())
        return -1;
    size_t length = 0;
    for (const char16_t unit : line) {
        if (EndsLine(unit))
            break;
        // Only the low byte is kept: U+00B5 becomes the font's micro byte 0xB5, while a character
        // above U+00FF loses its upper half.
        if (!Append(out, length, static_cast<char>(unit & 0xFF))) {
            // On overflow the part that fitted stays in `out`, terminated, although the result is
            // -1.
            out[length] = '\0';
            return -1;
        }
    }
    out[length] = '\0';
    return 1;
}

int32_t SysTools::FindWideText(std::span<const char16_t> text, size_t from, std::string_view word, WideTextHit& hit)
{
    // `from` may equal the size, which searches an empty rest.
    if (from > text.size())
        return -1;
    const auto start = text.begin() + static_cast<std::ptrdiff_t>(from);
    // The whole unit is compared, so a character whose low byte merely matches is no hit. The cast
    // stops bytes above 0x7F from being sign-extended.
    const auto found = std::search(start, text.end(), word.begin(), word.end(),
                                   [](char16_t unit, char c) { return unit == static_cast<unsigned char>(c); });
    // An empty word is found at `from` itself, even at the end of the text, so reaching the end is
    // a miss only for a real word.
    if (found == text.end() && !word.empty())
        return -1;
    hit.at = text.data() + (found - text.begin());
    // Lines are counted from the start of the text, not from `from`, and begin at 1, so the number
    // can be passed to WideLineStart.
    hit.line = 1 + static_cast<int32_t>(std::count(text.begin(), found, u'\n'));
    return 0;
}

const char16_t* SysTools::WideLineStart(std::span<const char16_t> text, int32_t line)
{
    if (line < 1)
        return nullptr;
    auto at = text.begin();
    for (int32_t n = 1; n < line && at != text.end(); ++n) {
        at = std::find(at, text.end(), u'\n');
        if (at != text.end())
            ++at;
        else
            return nullptr;
    }
    return at != text.end() ? text.data() + (at - text.begin()) : nullptr;
}

const char* SysTools::UnitText(int kind, int prefix)
{
    if (kind < 0 || kind >= kUnitKinds || prefix < 0 || prefix >= kUnitPrefixes)
        return nullptr;
    return kUnitTexts[static_cast<size_t>(kind)][static_cast<size_t>(prefix)];
}

const char* SysTools::UnitText11(int kind, int prefix)
{
    if (kind < 0 || kind >= kUnitKinds || prefix < 0 || prefix >= kUnitPrefixes11)
        return nullptr;
    return kUnitTexts11[static_cast<size_t>(kind)][static_cast<size_t>(prefix)];
}

// Splits "10 mV" into "10" and "mV". Spaces are dropped wherever they stand, so "1 0" gives "10".
// Either part may come out empty, and the number is not checked for being well formed.
int32_t SysTools::SplitNumberUnit(const char* text, std::span<char> number, std::span<char> unit)
{
    if (text == nullptr || number.empty() || unit.empty())
        return -1;
    size_t numberLength = 0;
    size_t unitLength = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == ' ')
            continue;
        // Once the unit has begun, a number character is an error, so "1e3" fails at the '3'.
        const bool fits = IsNumberChar(*c) ? unitLength == 0 && Append(number, numberLength, *c)
                                           : Append(unit, unitLength, *c);
        if (!fits) {
            // Both outputs are emptied on failure, so no half-split text is left behind.
            number[0] = '\0';
            unit[0] = '\0';
            return -1;
        }
    }
    number[numberLength] = '\0';
    unit[unitLength] = '\0';
    return 0;
}
