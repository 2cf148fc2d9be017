#pragma once
// The lines of the horizontal page's status overlay: the horizontal programming of record 0,
// the channel words of the vertical records and FPGA status words, each as the text of a
// 128-byte line with its place and colour. The overlay only draws them.

#include <array>
#include <cstdint>
#include <span>
#include <string>

class DsoCore;
class FpgaBus;
struct _SysRunInfo;

struct StatusLine {
    int row;
    int column;
    uint32_t colour;
    std::string text;
};
inline constexpr size_t kStatusLineCount = 27;
using StatusLines = std::array<StatusLine, kStatusLineCount>;

// What the lines show besides the run information.
struct StatusInputs {
    uint16_t drawStatus = 0;   // register 820
    uint16_t frameStatus = 0;  // register 804
    uint32_t statusPair = 0;   // registers 828 (high) and 826 (low)
    uint16_t startPxRead = 0;  // register 780
    uint32_t rollIndex = 0;
    int16_t rollWrapped = 0;
};

// Reads the four registers back and the roll position.
StatusInputs ReadStatusInputs(FpgaBus& bus, const DsoCore& core);

// `runInfo` is the whole run-information image.
StatusLines FormatStatusLines(const StatusInputs& inputs, std::span<const uint8_t> runInfo);
