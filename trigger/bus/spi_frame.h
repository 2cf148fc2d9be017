#pragma once
// A bus pattern's geometry and its two views: bit states (0, 1, 2 = don't care) and the
// hexadecimal digits of its words, the first digit of a word holding the bits a width that
// is not a multiple of 4 leaves over. The SPI pattern is words of 4..32 bits; the CAN and LIN
// identifiers are one word of their width, their data bytes words of 8.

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
SpiDigits DigitsFromBits(std::span<const uint8_t> bits, const SpiFrame& frame);
// The bits of one digit, highest first, into the pattern; the other digits' bits, don't
// cares included, stay. A don't-care digit writes nothing.
void BitsFromDigit(const SpiDigits& digits, const SpiFrame& frame, int digit, std::span<uint8_t> bits);
// One step of the entry under an editor's cursor: a bit cycles 0, 1, 2 (don't care), a digit
// through the values its bits hold (a don't-care digit becomes 0); the other view follows.
void StepPatternEntry(bool bitArea, int cursor, int step, const SpiFrame& frame, std::span<uint8_t> bits,
                      SpiDigits& digits);
// The "Data" text: 4-bit words as "%X " each, other words as digit runs separated by blanks,
// "$" for a don't-care digit, "..." once the text is longer than 6 characters.
std::string SpiDataText(const SpiDigits& digits, const SpiFrame& frame);
// The digits in a row, "%X" or "$", "..." once the text is longer than 6 characters.
std::string PatternDigitsText(const SpiDigits& digits, const SpiFrame& frame);
