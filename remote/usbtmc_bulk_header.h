#pragma once
// The 12-byte header that begins every USBTMC bulk message; multi-byte fields little-endian.

#include <cstddef>
#include <cstdint>

namespace usbtmc_bulk {
inline constexpr size_t kHeaderBytes = 12;
inline constexpr size_t kMsgId = 0;
inline constexpr size_t kTag = 1;
inline constexpr size_t kTransferSize = 4;  // u32: the message's data bytes
inline constexpr size_t kAttributes = 8;

inline constexpr uint8_t kDevDepMsgOut = 1;
inline constexpr uint8_t kRequestDevDepMsgIn = 2;
// bmTransferAttributes: EOM, the last transfer of the message.
inline constexpr uint8_t kEndOfMessage = 1;

// Header and data, the data rounded up to whole 4-byte words.
constexpr uint64_t MessageBytes(uint32_t transferSize) { return (uint64_t{transferSize} + 15) & ~uint64_t{3}; }
}  // namespace usbtmc_bulk
