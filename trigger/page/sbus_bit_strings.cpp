/*
 * Converts bit patterns written as '0', '1' and 'X' into binary values, and values back into
 * digits. ReadBitRun cuts the run out of a parameter and checks it, which gives the form the three
 * converters expect; they themselves read any character that is neither '1' nor 'X' as 0. All
 * three align the run to the right. An 'X' among the used characters makes a plain or I2C value
 * invalid, while an SPI pattern keeps it as a "don't care" entry.
 */
#include "trigger/page/sbus_bit_strings.h"

#include <algorithm>

namespace {

constexpr size_t kMostI2cDataChars = 40;
constexpr uint8_t kDontCare = 2;

// Accepts more than bit characters on purpose of the check that follows: "10a1" is read whole and
// refused, not cut to "10". With upToX, 'Y' and 'Z' end the run instead, so "1Y0" gives "1".
bool InRun(char c, bool upToX)
{
    const bool upper = c >= 'A' && c <= (upToX ? 'X' : 'Z');
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || upper;
}

// The last `count` characters, with "0" before them up to `count`.
std::string RightAligned(std::string_view run, size_t count)
{
    // "1011" becomes "11" for a count of 2 and "001011" for a count of 6.
    if (run.size() >= count)
        return std::string(run.substr(run.size() - count));
    return std::string(count - run.size(), '0') + std::string(run);
}

}  // namespace

// One opening quote is skipped, and a closing one ends the run because InRun rejects it. An empty
// run comes back as an empty string, not as a refusal.
std::optional<std::string> ReadBitRun(std::string_view parameter, bool upToX)
{
    if (!parameter.empty() && (parameter.front() == '\'' || parameter.front() == '"'))
        parameter.remove_prefix(1);
    size_t length = 0;
    while (length < parameter.size() && InRun(parameter[length], upToX))
        ++length;
    const std::string_view run = parameter.substr(0, length);
    if (run.size() > kMostBitStringChars)
        return std::nullopt;
    // A lower-case 'x' gets into the run but is refused here.
    if (!std::all_of(run.begin(), run.end(), [](char c) { return c == '0' || c == '1' || c == 'X'; }))
        return std::nullopt;
    return std::string(run);
}

// Only the last `width` characters count, so "X01" with a width of 2 is valid and gives 1. An
// empty run gives 0.
BitValue<uint32_t> BitRunValue(std::string_view run, size_t width)
{
    const std::string used = RightAligned(run, width);
    if (used.find('X') != std::string::npos)
        return {BitStringResult::kInvalid, 0};
    uint32_t value = 0;
    for (const char c : used)
        value = value << 1 | (c == '1' ? 1u : 0u);
    return {BitStringResult::kStored, value};
}

// A run over 40 characters returns the result as constructed, before any conversion. A byte count
// above 5 is treated as 5.
BitValue<std::array<uint8_t, 5>> I2cDataValue(std::string_view run, size_t bytes)
{
    BitValue<std::array<uint8_t, 5>> out;
    if (run.size() > kMostI2cDataChars)
        return out;
    const std::string used = RightAligned(run, std::min<size_t>(bytes, out.value.size()) * 8);
    if (used.find('X') != std::string::npos) {
        out.result = BitStringResult::kInvalid;
        return out;
    }
    // The first eight characters fill byte 0, most significant bit first, so "00000101" gives 5.
    for (size_t bit = 0; bit < used.size(); ++bit)
        out.value[bit / 8] = static_cast<uint8_t>(out.value[bit / 8] << 1 | (used[bit] == '1' ? 1u : 0u));
    out.result = BitStringResult::kStored;
    return out;
}

// Uses one array entry per bit, not packed bytes. "1X" with a total of 4 gives 0, 0, 1, 2; entries
// past the total stay 0, and the total is capped at 128.
std::array<uint8_t, 128> SpiPatternValue(std::string_view run, size_t total)
{
    std::array<uint8_t, 128> pattern{};
    total = std::min(total, pattern.size());
    if (total == 0)
        return pattern;
    const std::string_view used = run.size() > total ? run.substr(run.size() - total) : run;
    const size_t first = total - used.size();
    for (size_t i = 0; i < used.size(); ++i)
        pattern[first + i] = used[i] == 'X' ? kDontCare : used[i] == '1' ? 1 : 0;
    return pattern;
}

std::string BinaryDigits(uint32_t value, size_t width)
{
    std::string digits(width, '0');
    // Fills from the right, so 5 gives "0101" at width 4 and "01" at width 2. The limit of 32
    // avoids an undefined shift; wider results keep their leading zeros.
    for (size_t i = 0; i < width && i < 32; ++i)
        digits[width - 1 - i] = (value >> i & 1u) != 0 ? '1' : '0';
    return digits;
}
