#pragma once
// The bus decoder's event records in deep memory, as the FPGA writes them and the firmware
// parses them: after the stream's 2-byte header, 16-byte records, every field big-endian.

#include <cstddef>
#include <cstdint>

namespace decode_record {

inline constexpr size_t kStreamHeaderBytes = 2;
inline constexpr size_t kSize = 16;
inline constexpr uint32_t kSync = 0xAAA55A;

// Byte offsets inside one record.
inline constexpr size_t kSyncOffset = 0;  // 24 bits
inline constexpr size_t kCodeOffset = 3;
inline constexpr size_t kStartOffset = 4;  // signed sample count
inline constexpr size_t kValueOffset = 8;
inline constexpr size_t kEndOffset = 12;  // signed sample count

// Raw event codes.
namespace code {
inline constexpr uint8_t kAddressWrite = 0x00;
inline constexpr uint8_t kAddressRead = 0x01;
inline constexpr uint8_t kData = 0x02;
inline constexpr uint8_t kAcknowledge = 0x03;
inline constexpr uint8_t kParityError = 0x04;
inline constexpr uint8_t kCanExtendedId = 0x05;
inline constexpr uint8_t kCanLength = 0x06;
inline constexpr uint8_t kCanCrc = 0x07;
inline constexpr uint8_t kCanErrorFrame = 0x08;
inline constexpr uint8_t kCanOverload = 0x09;
inline constexpr uint8_t kIdentifier = 0x0A;
inline constexpr uint8_t kLinWakeUp = 0x0B;
inline constexpr uint8_t kLinBreak = 0x0C;
inline constexpr uint8_t kLinSync = 0x0D;
inline constexpr uint8_t kLinChecksum = 0x0E;
inline constexpr uint8_t kLinChecksumError = 0x0F;
inline constexpr uint8_t kLinSyncError = 0x1C;
inline constexpr uint8_t kCanEndOfFrame = 0x1D;
inline constexpr uint8_t kCanAcknowledge = 0x1E;
inline constexpr uint8_t kCanBitError = 0x1F;
inline constexpr uint8_t kFramingError = 0x82;
inline constexpr uint8_t kLinFlaggedId = 0x8A;
}  // namespace code

}  // namespace decode_record
