#pragma once
// The SPI trigger pattern's geometry and its two views: 128 bit states (0, 1, 2 = don't care)
// and the hexadecimal digits of its words, the first digit of a word holding the bits a
// width that is not a multiple of 4 leaves over.

#include <array>
#include <cstdint>
#include <span>
#include <string>

inline constexpr size_t kSpiDigits = 50;
inline constexpr uint8_t kDontCareDigit = 26;

struct SpiFrame {
    int width = 4;  // bits a word, 4..32
    int words = 1;  // words a frame

    int Bits() const;
    int DigitsPerWord() const { return width / 4 + (width % 4 != 0 ? 1 : 0); }
    int Digits() const;
    // The bits digit `digit` holds: 4, or width mod 4 for the first digit of a short word.
    int BitsOfDigit(int digit) const;
};

using SpiBits = std::array<uint8_t, 128>;
using SpiDigits = std::array<uint8_t, kSpiDigits>;

// Each digit from its bits, first bit highest; a digit with a don't-care bit is kDontCareDigit.
SpiDigits DigitsFromBits(const SpiBits& bits, const SpiFrame& frame);
// The bits of one digit, highest first, into the pattern; the other digits' bits, don't
// cares included, stay. A don't-care digit writes nothing.
void BitsFromDigit(const SpiDigits& digits, const SpiFrame& frame, int digit, SpiBits& bits);
// The "Data" text: 4-bit words as "%X " each, other words as digit runs separated by blanks,
// "$" for a don't-care digit, "..." once the text is longer than 6 characters.
std::string SpiDataText(const SpiDigits& digits, const SpiFrame& frame);
