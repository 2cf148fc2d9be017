#include "trigger/bus/spi_frame.h"

#include <algorithm>

namespace {

constexpr int kPatternBits = 128;
constexpr size_t kTextRoom = 6;
constexpr int kMostNibbleWordDigits = 7;

}  // namespace

int SpiFrame::Bits() const { return std::clamp(width * words, 0, kPatternBits); }

int SpiFrame::Digits() const { return std::clamp(DigitsPerWord() * words, 0, static_cast<int>(kSpiDigits)); }

int SpiFrame::BitsOfDigit(int digit) const
{
    const int perWord = DigitsPerWord();
    return perWord > 0 && digit % perWord == 0 && width % 4 != 0 ? width % 4 : 4;
}

namespace {

// The first bit of each digit, in pattern order.
template <typename Visit>
void ForEachDigit(const SpiFrame& frame, Visit&& visit)
{
    int bit = 0;
    for (int digit = 0; digit < frame.Digits() && bit < kPatternBits; ++digit) {
        const int count = frame.BitsOfDigit(digit);
        visit(digit, bit, std::min(count, kPatternBits - bit));
        bit += count;
    }
}

}  // namespace

SpiDigits DigitsFromBits(const SpiBits& bits, const SpiFrame& frame)
{
    SpiDigits digits{};
    ForEachDigit(frame, [&](int digit, int first, int count) {
        uint8_t value = 0;
        for (int i = 0; i < count; ++i) {
            const uint8_t state = bits[static_cast<size_t>(first + i)];
            if (state > 1) {
                value = kDontCareDigit;
                break;
            }
            value = static_cast<uint8_t>(value << 1 | state);
        }
        digits[static_cast<size_t>(digit)] = value;
    });
    return digits;
}

void BitsFromDigit(const SpiDigits& digits, const SpiFrame& frame, int only, SpiBits& bits)
{
    ForEachDigit(frame, [&](int digit, int first, int count) {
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
        text += value == kDontCareDigit ? '$' : "0123456789ABCDEF"[value & 0xFu];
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
