/*
 * Converts bus trigger settings into the numbers and bit fields used for programming: baud rates
 * from list positions, and patterns of 0, 1 or don't care into value and mask bits. An SPI pattern
 * is first placed at the end of 128 entries by PlacedEntries, then packed into eight 16-bit words,
 * once for the value and once for the mask. Both SPI calls must get the same width, word count and
 * bit order, or the mask will not line up with the value. Shorter patterns are packed into bytes
 * by PackBitStates.
 */
#include "trigger/program/bus_patterns.h"

#include <algorithm>
#include <vector>

#include "trigger/program/bus_pattern_states.h"

namespace {

constexpr std::array<uint32_t, 14> kRs232Rates{2400,   4800,   9600,   19200,   38400,   57600,   115200,
                                               128000, 230400, 460800, 921600, 1382400, 1843200, 2764800};
constexpr std::array<uint32_t, 19> kCanRates{10000,  20000,  25000,  31250,  33300,  37000,  50000,
                                             62500,  68266,  83300,  92238,  100000, 125000, 153000,
                                             250000, 400000, 500000, 800000, 1000000};
constexpr std::array<uint32_t, 6> kLinRates{1200, 2400, 4800, 9600, 10417, 19200};

template <size_t N>
uint32_t RateOf(const std::array<uint32_t, N>& rates, uint32_t index, uint32_t custom)
{
    // An index past the end of the table selects the custom rate, so adding a rate shifts the
    // index that means custom.
    return index < N ? rates[index] : custom;
}

constexpr uint8_t kOne = 1;
// An entry the pattern does not use; it matches anything.
constexpr uint8_t kUnused = 3;

// The 128 entries with the pattern at the end, each group in the order it is sent.
std::array<uint8_t, kSpiPatternBits> PlacedEntries(std::span<const uint8_t, 128> states, uint32_t width,
                                                  uint32_t words, bool msbFirst)
{
    std::array<uint8_t, kSpiPatternBits> placed{};
    placed.fill(kUnused);
    // The product is formed in size_t and capped at 128, so an oversized width and word count
    // cannot read past the states.
    const size_t used = std::min<size_t>(static_cast<size_t>(width) * words, kSpiPatternBits);
    std::vector<uint8_t> pattern(states.begin(), states.begin() + static_cast<std::ptrdiff_t>(used));
    if (!msbFirst && width > 0)
        for (size_t group = 0; group < used; group += width)
            std::reverse(pattern.begin() + static_cast<std::ptrdiff_t>(group),
                         pattern.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(group + width, used)));
    // One 8-bit word of 1 followed by seven zeros lands in entries 120 to 127 and packs to 0x0080
    // in the last word. With the least significant bit first it is reversed and packs to 0x0001.
    std::copy(pattern.begin(), pattern.end(), placed.end() - static_cast<std::ptrdiff_t>(used));
    return placed;
}

template <typename Bit>
std::array<uint16_t, 8> PackWords(const std::array<uint8_t, kSpiPatternBits>& entries, Bit isSet)
{
    std::array<uint16_t, 8> words{};
    for (size_t i = 0; i < entries.size(); ++i)
        if (isSet(entries[i]))
            words[i / 16] = static_cast<uint16_t>(words[i / 16] | (0x8000u >> (i % 16)));
    return words;
}

}  // namespace

// The inverse of Rs232Baud for listed rates: 9600 gives 2. A rate outside the table gives no
// index, and the caller has to treat it as custom.
std::optional<uint32_t> Rs232RateIndex(uint32_t baud)
{
    const auto* found = std::find(kRs232Rates.begin(), kRs232Rates.end(), baud);
    if (found == kRs232Rates.end())
        return std::nullopt;
    return static_cast<uint32_t>(found - kRs232Rates.begin());
}

uint32_t Rs232Baud(uint32_t index, uint32_t custom) { return RateOf(kRs232Rates, index, custom); }
uint32_t CanBaud(uint32_t index, uint32_t custom) { return RateOf(kCanRates, index, custom); }
uint32_t LinBaud(uint32_t index, uint32_t custom) { return RateOf(kLinRates, index, custom); }

std::array<uint16_t, 8> PackSpiPatternValue(std::span<const uint8_t, 128> states, uint32_t width, uint32_t words,
                                            bool msbFirst)
{
    return PackWords(PlacedEntries(states, width, words, msbFirst), [](uint8_t s) { return s == kOne; });
}

std::array<uint16_t, 8> PackSpiPatternMask(std::span<const uint8_t, 128> states, uint32_t width, uint32_t words,
                                           bool msbFirst)
{
    // A set mask bit means the position is ignored. For a single 8-bit word without don't cares,
    // words 0 to 6 are 0xFFFF and word 7 is 0xFF00.
    return PackWords(PlacedEntries(states, width, words, msbFirst),
                     [](uint8_t s) { return s == kDontCareBit || s == kUnused; });
}

// Packs from the top bit of the first byte: states 1, 0, 2, 1 give value 0x90 and mask 0x20. Both
// outputs are cleared first because bits are only ever added, and packing stops at the end of the
// shortest span.
void PackBitStates(std::span<const uint8_t> states, std::span<uint8_t> values, std::span<uint8_t> masks)
{
    std::fill(values.begin(), values.end(), 0);
    std::fill(masks.begin(), masks.end(), 0);
    for (size_t i = 0; i < states.size() && i / 8 < values.size() && i / 8 < masks.size(); ++i) {
        const auto bit = static_cast<uint8_t>(0x80u >> (i % 8));
        if (states[i] == kOne)
            values[i / 8] |= bit;
        else if (states[i] == kDontCareBit)
            masks[i / 8] |= bit;
    }
}
