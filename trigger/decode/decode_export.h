#pragma once
// The decoded events as text: the lines of the decode CSV file and of the SBUS:DATA? reply,
// and the names of the ASCII control codes that the bus display shares.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "trigger/decode/decode_tables.h"

namespace decode_base {
inline constexpr int kHex = 0;
inline constexpr int kDecimal = 1;
inline constexpr int kBinary = 2;
inline constexpr int kAscii = 3;
}  // namespace decode_base

struct DecodeTextSettings {
    int busType = 0;
    int base = decode_base::kHex;
    int binaryDigits = 8;  // the fewest binary digits a value gets
};

// "SOH".."US" for 1..31, "DEL" for 127; empty for any other code.
std::string_view AsciiControlName(uint32_t code);

// "Decode:RS232\n" .. "Decode:LIN\n" (nothing for a classic type), then "time,data\n".
std::string DecodeCsvHeader(int busType);
std::string DecodeCsvLine(const DecodeEventRow& row, const DecodeTextSettings& settings);

// "RS232\n" .. "LIN\n" (nothing for a classic type), then "TIME,DATA,CHECK\n".
std::string DecodeReplyHeader(int busType);
std::string DecodeReplyLine(const DecodeEventRow& row, const DecodeTextSettings& settings);

// The header and as many whole lines of `rows` as keep the text within `limit` bytes.
std::string BuildDecodeDataText(std::span<const DecodeEventRow> rows, const DecodeTextSettings& settings,
                                size_t limit);
