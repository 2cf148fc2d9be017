/*
 * Converts a bus pattern between bit states and hexadecimal digits, steps one entry of either
 * view, and prints the digits. ForEachDigit decides which bits belong to which digit, and both
 * conversions go through it, so the two views agree on the layout. StepPatternEntry changes one
 * view and derives the other: a bit step rebuilds all digits, a digit step writes back only its
 * own bits. No state is kept here; the caller must pass the same frame for bits and digits that
 * belong together.
 */
#include "trigger/bus/spi_frame.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kPatternBits = 128;
constexpr size_t kTextRoom = 6;
constexpr int kMostNibbleWordDigits = 7;
constexpr int kBitStates = 3;
constexpr int kDigitValues = 16;
constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

// In 64 bits: a loaded set-up may hold any word count.
int SpiFrame::Bits() const
{
    return static_cast<int>(std::clamp<int64_t>(int64_t{width} * words, 0, kPatternBits));
}

int SpiFrame::Digits() const
{
    // The limit keeps digit indexes inside SpiDigits. Words of 5 bits come closest: 25 of them fit
    // in 128 bits and need 2 digits each, exactly 50.
    return static_cast<int>(std::clamp<int64_t>(int64_t{DigitsPerWord()} * words, 0, static_cast<int64_t>(kSpiDigits)));
}

int SpiFrame::BitsOfDigit(int digit) const
{
    const int perWord = DigitsPerWord();
    // A width of 11 has 3 digits a word, holding 3, 4 and 4 bits; a width of 8 holds 4 in each.
    // The first test keeps a width of 0 from dividing by zero.
    return perWord > 0 && digit % perWord == 0 && width % 4 != 0 ? width % 4 : 4;
}

namespace {

// The first bit of each digit, in pattern order.
template <typename Visit>
void ForEachDigit(const SpiFrame& frame, size_t patternBits, Visit&& visit)
{
    const int last = std::min(kPatternBits, static_cast<int>(patternBits));
    int bit = 0;
    for (int digit = 0; digit < frame.Digits() && bit < last; ++digit) {
        const int count = frame.BitsOfDigit(digit);
        // The count is cut where the pattern ends inside a digit: a 4-bit digit starting at bit
        // 126 of 128 gets 2 bits.
        visit(digit, bit, std::min(count, last - bit));
        bit += count;
    }
}

}  // namespace

SpiDigits DigitsFromBits(std::span<const uint8_t> bits, const SpiFrame& frame)
{
    SpiDigits digits{};
    ForEachDigit(frame, bits.size(), [&](int digit, int first, int count) {
        uint8_t value = 0;
        for (int i = 0; i < count; ++i) {
            const uint8_t state = bits[static_cast<size_t>(first + i)];
            // One don't-care bit makes the whole digit don't care, as a hexadecimal digit cannot
            // show a partly open value.
            if (state > 1) {
                value = kDontCareDigit;
                break;
            }
            // The states 1, 0, 1, 1 build up as 1, 2, 5, 11, which prints as B.
            value = static_cast<uint8_t>(value << 1 | state);
        }
        digits[static_cast<size_t>(digit)] = value;
    });
    return digits;
}

void BitsFromDigit(const SpiDigits& digits, const SpiFrame& frame, int only, std::span<uint8_t> bits)
{
    ForEachDigit(frame, bits.size(), [&](int digit, int first, int count) {
        const uint8_t value = digits[static_cast<size_t>(digit)];
        if (digit != only || value == kDontCareDigit)
            return;
        for (int i = 0; i < count; ++i)
            bits[static_cast<size_t>(first + i)] = static_cast<uint8_t>(value >> (count - 1 - i) & 1u);
    });
}

std::string SpiDataText(const SpiDigits& digits, const SpiFrame& frame)
{
    std::string text;
    const bool nibbles = frame.width == 4;
    const int perWord = frame.DigitsPerWord();
    for (int digit = 0; digit < frame.Digits(); ++digit) {
        if (!nibbles && digit > 0 && digit % perWord == 0)
            text += ' ';
        const uint8_t value = digits[static_cast<size_t>(digit)];
        text += value == kDontCareDigit ? '$' : kHexDigits[value & 0xFu];
        if (nibbles)
            text += ' ';
        if (text.size() > kTextRoom) {
            text += "...";
            break;
        }
        if (nibbles && digit + 1 >= kMostNibbleWordDigits)
            break;
    }
    return text;
}

std::string PatternDigitsText(const SpiDigits& digits, const SpiFrame& frame)
{
    std::string text;
    for (int digit = 0; digit < frame.Digits(); ++digit) {
        // Testing before adding lets exactly 7 digits print in full; the 8 digits of a 29-bit
        // identifier print as 7 and the dots.
        if (text.size() > kTextRoom) {
            text += "...";
            break;
        }
        const uint8_t value = digits[static_cast<size_t>(digit)];
        text += value == kDontCareDigit ? '$' : kHexDigits[value & 0xFu];
    }
    return text;
}

void StepPatternEntry(bool bitArea, int cursor, int step, const SpiFrame& frame, std::span<uint8_t> bits,
                      SpiDigits& digits)
{
    const int bitCount = std::min(frame.Bits(), static_cast<int>(bits.size()));
    if (bitArea) {
        if (bitCount <= 0)
            return;
        uint8_t& state = bits[static_cast<size_t>(std::clamp(cursor, 0, bitCount - 1))];
        // Adding 3 before the last remainder keeps a downward step from going negative: state 0
        // stepped by -1 gives 2, don't care.
        state = static_cast<uint8_t>((state % kBitStates + kBitStates + step % kBitStates) % kBitStates);
        digits = DigitsFromBits(bits, frame);
        return;
    }
    if (frame.Digits() <= 0)
        return;
    const int digit = std::clamp(cursor, 0, frame.Digits() - 1);
    uint8_t& value = digits[static_cast<size_t>(digit)];
    // A short first digit wraps at its own limit: with 3 bits it has 8 values, so 7 stepped up
    // gives 0.
    const int values = frame.BitsOfDigit(digit) == 4 ? kDigitValues : 1 << frame.BitsOfDigit(digit);
    // A don't-care digit stepped becomes a plain 0 in its own bits only.
    value = value == kDontCareDigit ? 0 : static_cast<uint8_t>((value % values + values + step % values) % values);
    BitsFromDigit(digits, frame, digit, bits);
}
