/*
 * Turns a decoded event into the wording, colour and font of its label on the bus line, and turns
 * counts and times into what an event table shows. LabelBusEvent runs the label path: LabelText
 * picks the wording from type, width, base and value, BusLabelWidth measures it, and a small x
 * replaces it if it is too wide and KeepsWideLabel does not exempt it. All functions work from
 * their arguments and constant tables alone, so there is no shared state and no order of calls to
 * keep.
 */
#include "trigger/decode/bus_labels.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "trigger/decode/decode_export.h"
#include "trigger/decode/decode_tables.h"

namespace {

namespace ev = decode_event;

constexpr uint32_t kRed = 0xE81439;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kViolet = 0xDC66E6;
constexpr uint32_t kYellow = 0xE4E864;
constexpr uint32_t kBlue = 0x0066CC;
constexpr uint32_t kPurple = 0x8820DE;
constexpr uint32_t kDarkRed = 0xA50000;
constexpr int kSmallRowOffset = -5;
constexpr uint32_t kHighestAscii = 127;

// Text is cut at 63 characters, since snprintf keeps one of the 64 bytes for the terminator. The
// values pass through C varargs, so each must match its conversion in the format; hence the casts
// at the call sites.
std::string Printed(const char* format, auto... values)
{
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), format, values...);
    return text.data();
}

std::string ValueText(int base, int binaryDigits, uint32_t value)
{
    switch (base) {
    case decode_base::kHex:
        return Printed("0x%X", value);
    case decode_base::kDecimal:
        // Values with the top bit set print as negative numbers: 0xFFFFFFFF gives -1.
        return Printed("%d", static_cast<int>(value));
    case decode_base::kBinary:
        return BinaryDigits(value, binaryDigits);
    default:
        return AsciiLabel(value);
    }
}

// The prefix of a value label: a short one from `shortFrom` columns, a long one from `longFrom`.
struct Prefix {
    const char* shortText;
    int shortFrom;
    const char* longText;
    int longFrom;
};

// Types whose value label has a prefix; binary labels of type 4 have none.
const Prefix* PrefixOf(uint8_t type)
{
    // A null long text means there is no long form. LabelText tests the pointer before the width,
    // because a longFrom of 0 would otherwise match at once.
    static constexpr Prefix kAddressWrite{"A[W]:", 171, nullptr, 0};
    static constexpr Prefix kAddressRead{"A[R]:", 171, nullptr, 0};
    static constexpr Prefix kExtended{"E_ID:", 120, "E_identifier:", 211};
    static constexpr Prefix kIdentifier{"ID:", 110, "identifier:", 170};
    static constexpr Prefix kLength{"DLC:", 90, nullptr, 0};
    static constexpr Prefix kFrameData{"D:", 171, nullptr, 0};
    static constexpr Prefix kCrc{"CRC:", 120, nullptr, 0};
    static constexpr Prefix kChecksum{"CS:", 110, "Checksum:", 180};
    static constexpr Prefix kCheckError{"CE:", 110, "Checkerror:", 180};
    static constexpr Prefix kSyncError{"S:", 110, "Sync error:", 180};
    switch (type) {
    case ev::kAddressWrite:
        return &kAddressWrite;
    case ev::kAddressRead:
        return &kAddressRead;
    case ev::kExtendedId:
        return &kExtended;
    case ev::kIdentifier:
    case ev::kFlaggedIdentifier:
        return &kIdentifier;
    case ev::kLength:
        return &kLength;
    case ev::kFrameData:
        return &kFrameData;
    case ev::kCrc:
        return &kCrc;
    case ev::kChecksum:
        return &kChecksum;
    case ev::kChecksumError:
        return &kCheckError;
    case ev::kSyncError:
        return &kSyncError;
    default:
        return nullptr;
    }
}

// A frame event's name, its letters, and the widths from which each is written.
struct FrameName {
    uint8_t type;
    const char* name;
    int nameFrom;
    const char* letters;
    int lettersFrom;
};
// Both limits are inclusive and each is at least the BusLabelWidth of its text: "Error Frame"
// takes 10 * 9 + 4 = 94 columns and starts at 100. A new entry should keep that relation, as these
// labels are never swapped for the small x.
constexpr std::array<FrameName, 7> kFrameNames{{
    {ev::kErrorFrame, "Error Frame", 100, "E/F", 31},
    {ev::kOverloadFrame, "Overload Frame", 127, "O/L", 36},
    {ev::kBitError, "Bit Error", 127, "BE", 36},
    {ev::kCanAcknowledge, "ACK", 41, "ACK", 41},
    {ev::kWakeUp, "Wakeup", 100, "W", 36},
    {ev::kBreak, "Break", 100, "B", 36},
    {ev::kSyncField, "Sync", 100, "S", 36},
}};

const FrameName* FrameNameOf(uint8_t type)
{
    const auto* found = std::find_if(kFrameNames.begin(), kFrameNames.end(), [type](const FrameName& n) { return n.type == type; });
    return found == kFrameNames.end() ? nullptr : found;
}

// Labels that stay, in the plain font, when they are wider than their segment.
bool KeepsWideLabel(uint8_t type, int base)
{
    // Address and data labels overflow only as bit strings: eight digits need 72 columns and stay
    // on a 50-column segment, while a hex label too wide for its segment becomes the x.
    if (type == ev::kAddressWrite || type == ev::kAddressRead || type == ev::kFrameData)
        return base == decode_base::kBinary;
    return PrefixOf(type) != nullptr || FrameNameOf(type) != nullptr;
}

std::string LabelText(uint8_t type, int width, int base, int binaryDigits, uint32_t value)
{
    // Frame events never show their value. Below lettersFrom the label is empty, so an error frame
    // reads E/F at 99 columns and nothing at 30.
    if (const FrameName* frame = FrameNameOf(type))
        return width >= frame->nameFrom ? frame->name : width >= frame->lettersFrom ? frame->letters : "";
    // Only 0 and 1 have a wording here; other acknowledge values fall through and are written as
    // numbers in the chosen base.
    if (type == ev::kAcknowledge && (value == 0 || value == 1)) {
        if (value == 0)
            return width < 27 ? "N" : "NASK";
        return width <= 26 ? "A" : "ASK";
    }
    const std::string shown = ValueText(base, binaryDigits, value);
    const Prefix* prefix = base == decode_base::kAscii ? nullptr : PrefixOf(type);
    if (prefix == nullptr || width < prefix->shortFrom || (type == ev::kAddressRead && base == decode_base::kBinary))
        return shown;
    // For an identifier of 0x1A in hex, 109 columns give "0x1A", 110 give "ID:0x1A" and 170 give
    // "identifier:0x1A", which itself takes 15 * 9 = 135 columns.
    const bool longForm = prefix->longText != nullptr && width >= prefix->longFrom;
    std::string text = longForm ? prefix->longText : prefix->shortText;
    text.append(shown);
    return text;
}

}  // namespace

std::string AsciiLabel(uint32_t value)
{
    if (value > kHighestAscii)
        return "*";
    if (const std::string_view name = AsciiControlName(value); !name.empty())
        return std::string(name);
    // Code 0 has no control name and gets here; it must give an empty string, not a string holding
    // one NUL that would still be measured as a character.
    return value == 0 ? std::string() : std::string(1, static_cast<char>(value));
}

uint32_t BusEventColour(uint8_t type, uint32_t value, uint32_t previous)
{
    switch (type) {
    case ev::kFlagged:
    case ev::kSyncError:
    case ev::kFlaggedIdentifier:
        return kRed;
    case ev::kAcknowledge:
        return value == 1 ? kRed : kViolet;
    case ev::kAddressWrite:
    case ev::kAddressRead:
    case ev::kExtendedId:
    case ev::kIdentifier:
    case ev::kChecksum:
        return kYellow;
    case ev::kLength:
    case ev::kCrc:
    case ev::kErrorFrame:
    case ev::kOverloadFrame:
    case ev::kBitError:
        return kViolet;
    case ev::kFrameData:
        return kBlue;
    case ev::kCanAcknowledge:
        // The only case that reads `previous`, so the caller has to carry a colour along from
        // event to event for it.
        return value == 1 ? kRed : previous;
    case ev::kWakeUp:
    case ev::kBreak:
    case ev::kSyncField:
        return kPurple;
    case ev::kChecksumError:
        return kDarkRed;
    default:
        return kWhite;
    }
}

int BusLabelWidth(std::string_view text)
{
    // The widths are fixed, not asked from the font, and count bytes: "Bit Error" is 8 * 9 + 4 =
    // 76. The small x is measured as 9 columns too.
    constexpr int kCharacter = 9;
    constexpr int kSpace = 4;
    constexpr int kCode20 = 8;
    int width = 0;
    for (const char c : text)
        width += c == ' ' ? kSpace : c == '\x14' ? kCode20 : kCharacter;
    return width;
}

BusLabel LabelBusEvent(uint8_t type, int width, int base, int binaryDigits, uint32_t value)
{
    BusLabel label{LabelText(type, width, base, binaryDigits, value)};
    // A label exactly as wide as its segment still fits: "0x1F" needs 36 columns, so it stays at
    // 36 and becomes the x at 35.
    if (BusLabelWidth(label.text) > width && !KeepsWideLabel(type, base)) {
        label = BusLabel{std::string(1, 'x'), kBusLabelSmallFont, kSmallRowOffset};
    }
    return label;
}

std::string BinaryDigits(uint32_t value, int digits)
{
    std::string text;
    // The clamp keeps the shift below 32, where it is defined, and yields at least one digit.
    // Value 5 gives 0101 for four digits and 01 for two.
    for (int bit = std::clamp(digits, 1, 32) - 1; bit >= 0; --bit)
        text += (value >> bit & 1u) != 0 ? '1' : '0';
    return text;
}

std::string EventTableTime(int64_t nanoseconds)
{
    const auto t = static_cast<double>(nanoseconds);
    // The comparisons are strict, so exactly 1000 ns prints as 1000ns and 1500 as 1.5us. Negative
    // times fail all three and are written in nanoseconds.
    if (t > 1e9)
        return Printed("%3.1fs", t / 1e9);
    if (t > 1e6)
        return Printed("%3.1fms", t / 1e6);
    if (t > 1000)
        return Printed("%3.1fus", t / 1000);
    return Printed("%lldns", static_cast<long long>(nanoseconds));
}

EventTableWindow EventTableWindowOf(int count, int scroll)
{
    EventTableWindow window;
    if (count <= 0)
        return window;
    window.rows = std::min(count, kEventTableRows);
    // The count is at least 1 here, which keeps the clamp's upper bound from falling below its
    // lower one.
    const int s = std::clamp(scroll, 0, count - 1);
    // The bar moves down first and the list slides only once the bar is on the last row. With 30
    // entries, scroll 4 gives first 0 and bar 4; scroll 15 gives first 5 and bar 10.
    if (s < window.rows) {
        window.bar = s;
    } else {
        // Reached only with more than kEventTableRows entries, so `first` is at least 1 and the
        // last row shows entry `s`, which exists.
        window.first = s - (kEventTableRows - 1);
        window.bar = window.rows - 1;
    }
    return window;
}
