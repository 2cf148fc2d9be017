#pragma once
// The decoded bus events and the frames built from them. Rebuilt by every parse on the main
// loop and read by the bus display, the CSV export and SBUS:DATA?; all of them hold
// _SysMutex, so the tables need no lock of their own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// Event types of the rows, mapped from the records' raw codes.
namespace decode_event {
inline constexpr uint8_t kFlagged = 0;
inline constexpr uint8_t kData = 1;
inline constexpr uint8_t kAcknowledge = 2;
inline constexpr uint8_t kAddressWrite = 3;
inline constexpr uint8_t kAddressRead = 4;
inline constexpr uint8_t kExtendedId = 5;
inline constexpr uint8_t kIdentifier = 6;
inline constexpr uint8_t kLength = 7;
inline constexpr uint8_t kFrameData = 8;
inline constexpr uint8_t kCrc = 9;
inline constexpr uint8_t kErrorFrame = 10;
inline constexpr uint8_t kOverloadFrame = 11;
inline constexpr uint8_t kBitError = 12;
inline constexpr uint8_t kCanAcknowledge = 13;
inline constexpr uint8_t kEndOfFrame = 14;
inline constexpr uint8_t kWakeUp = 15;
inline constexpr uint8_t kBreak = 16;
inline constexpr uint8_t kSyncField = 17;
inline constexpr uint8_t kChecksum = 18;
inline constexpr uint8_t kChecksumError = 19;
inline constexpr uint8_t kSyncError = 20;
inline constexpr uint8_t kFlaggedIdentifier = 21;
}  // namespace decode_event

// The event type of a raw record code; an unknown code is a data word.
uint8_t DecodeEventType(uint8_t rawCode);

// One decoded event; times in nanoseconds from the window's start. The wide fields lead, so a
// row is 32 bytes: the parse writes 640,000 of them after every deep read-out.
struct DecodeEventRow {
    int64_t start = 0;
    int64_t end = 0;
    uint32_t sync = 0;
    uint32_t value = 0;
    uint8_t type = 0;
};
static_assert(sizeof(DecodeEventRow) == 32);

// As many rows as 16-byte records fit in the deep buffer.
inline constexpr size_t kDecodeEventRows = 640'000;
inline constexpr size_t kFrameListRows = 256;
inline constexpr size_t kFrameDataBytes = 8;
// The acknowledge of an I2C entry that no acknowledge followed.
inline constexpr uint8_t kNoAcknowledge = 0xFF;

struct LinFrameRow {
    uint8_t identifier = 0;
    int64_t start = 0;
    uint8_t dataCount = 0;
    std::array<uint8_t, kFrameDataBytes> data{};
    uint8_t checksum = 0;
    uint8_t checksumError = 0;
    uint8_t syncValue = 0;
    uint8_t syncError = 0;
};

namespace can_frame_kind {
inline constexpr uint8_t kData = 0;
inline constexpr uint8_t kError = 1;
inline constexpr uint8_t kOverload = 2;
inline constexpr uint8_t kBitError = 3;
}  // namespace can_frame_kind

struct CanFrameRow {
    uint8_t kind = can_frame_kind::kData;
    int64_t start = 0;
    uint32_t identifier = 0;
    uint8_t dataCount = 0;
    std::array<uint8_t, kFrameDataBytes> data{};
    uint8_t lengthCode = 0;
    uint16_t crc = 0;
    uint8_t acknowledge = 0;
};

struct I2cByteRow {
    int64_t start = 0;
    uint32_t value = 0;
    uint8_t acknowledge = kNoAcknowledge;
};

template <typename Row, size_t N>
struct DecodeList {
    std::array<Row, N> rows{};
    int32_t count = 0;
};

struct DecodeTables {
    DecodeList<DecodeEventRow, kDecodeEventRows> events;
    DecodeList<LinFrameRow, kFrameListRows> lin;
    DecodeList<CanFrameRow, kFrameListRows> can;
    DecodeList<I2cByteRow, kFrameListRows> i2c;
    // The selected entry of the shown table, kept inside it by the table drawing.
    int32_t scroll = 0;
};

// Tables of their own, for a page or a test; the process keeps one for its Trigger page.
std::unique_ptr<DecodeTables> MakeDecodeTables();
