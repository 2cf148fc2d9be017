#pragma once
// The bit-string parameters of the serial-bus commands: "0", "1" and "X" (don't care), the
// first character the most significant, in quotes or without.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The longest run read; an SPI pattern has 128 entries.
inline constexpr size_t kMostBitStringChars = 128;

// The run after an opening ' or ": letters and digits ("X" the only letter above "W" when
// `upToX`), ending at the first other character. Nothing when the run is longer than
// kMostBitStringChars or holds anything but "0", "1" and "X".
std::optional<std::string> ReadBitRun(std::string_view parameter, bool upToX);

enum class BitStringResult : uint8_t { kStored, kRefused, kInvalid };

template <typename T>
struct BitValue {
    BitStringResult result = BitStringResult::kRefused;
    T value{};
};

// The last `width` characters of the run, padded with "0" on the left; an "X" among them is
// invalid.
BitValue<uint32_t> BitRunValue(std::string_view run, size_t width);
// The run placed right-aligned into `bytes` x 8 bits; longer than 40 characters is refused.
BitValue<std::array<uint8_t, 5>> I2cDataValue(std::string_view run, size_t bytes);
// The run placed right-aligned into the first `total` of 128 entries: 0, 1, 2 for "X".
std::array<uint8_t, 128> SpiPatternValue(std::string_view run, size_t total);

// `width` binary digits of `value`, the most significant first.
std::string BinaryDigits(uint32_t value, size_t width);
