/*
 * Walks a byte stream in fixed-size records, turns those with the right sync word into event rows
 * timed in nanoseconds, and then has the frame list of the bus built from these rows.
 * ParseDecodeRecords chooses integer or floating-point time conversion and hands it to ParseRows
 * as a callable. The row count is stored before a frame builder runs, because the builders work
 * from the event table. Bus types other than LIN, CAN and I2C end with the event table.
 */
#include "trigger/decode/decode_records.h"

#include <cmath>
#include <limits>

#include "platform/decode_record_layout.h"
#include "trigger/page/trigger_items.h"

namespace {

namespace code = decode_record::code;
namespace event = decode_event;

// The fill comes first so that a code without an entry below reads as data. With 256 entries, a
// raw byte cannot index outside the table. Parity and framing errors share one type, so a row no
// longer tells them apart.
constexpr std::array<uint8_t, 256> MakeTypeTable()
{
    std::array<uint8_t, 256> types{};
    types.fill(event::kData);
    types[code::kParityError] = event::kFlagged;
    types[code::kFramingError] = event::kFlagged;
    types[code::kAcknowledge] = event::kAcknowledge;
    types[code::kAddressWrite] = event::kAddressWrite;
    types[code::kAddressRead] = event::kAddressRead;
    types[code::kCanExtendedId] = event::kExtendedId;
    types[code::kIdentifier] = event::kIdentifier;
    types[code::kCanLength] = event::kLength;
    types[code::kCanCrc] = event::kCrc;
    types[code::kCanErrorFrame] = event::kErrorFrame;
    types[code::kCanOverload] = event::kOverloadFrame;
    types[code::kCanBitError] = event::kBitError;
    types[code::kCanAcknowledge] = event::kCanAcknowledge;
    types[code::kCanEndOfFrame] = event::kEndOfFrame;
    types[code::kLinWakeUp] = event::kWakeUp;
    types[code::kLinBreak] = event::kBreak;
    types[code::kLinSync] = event::kSyncField;
    types[code::kLinChecksum] = event::kChecksum;
    types[code::kLinChecksumError] = event::kChecksumError;
    types[code::kLinSyncError] = event::kSyncError;
    types[code::kLinFlaggedId] = event::kFlaggedIdentifier;
    return types;
}
constexpr std::array<uint8_t, 256> kTypes = MakeTypeTable();

// Reads the most significant byte first: 00 00 01 02 gives 258. The bytes are widened before the
// shift because a plain uint8_t would be promoted to signed int, and a shift by 24 could then
// reach the sign bit.
uint32_t Be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Truncated toward zero; a product past the 64-bit range keeps its sign at the range's end.
int64_t Nanoseconds(uint32_t count, double nsPerSample)
{
    constexpr double kLimit = 9.2e18;
    // The count is taken as signed, so 0xFFFFFFFF means -1 sample and gives a negative time.
    const double ns = static_cast<double>(static_cast<int32_t>(count)) * nsPerSample;
    // The negated comparison also catches NaN, which an ordinary >= test would let through; NaN
    // ends up at the maximum. The check is needed because casting a double outside the int64_t
    // range is undefined.
    if (!(std::fabs(ns) < kLimit))
        return ns < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(ns);
}

// The valid whole records after the header into `rows`; the number of rows written.
template <typename ToNs>
size_t ParseRows(std::span<const uint8_t> stream, bool byteValues, ToNs toNs, std::span<DecodeEventRow> rows)
{
    size_t row = 0;
    // A partial record at the end is dropped, and a full table ends the walk. The step is one
    // whole record even after a bad sync word; there is no search for the next sync, so the
    // records must stay aligned to the header.
    for (size_t offset = decode_record::kStreamHeaderBytes;
         offset + decode_record::kSize <= stream.size() && row < rows.size(); offset += decode_record::kSize) {
        const uint8_t* record = stream.data() + offset;
        // The sync word is the upper 24 bits of the four bytes read, so the shift discards the
        // lowest byte.
        const uint32_t sync = Be32(record + decode_record::kSyncOffset) >> 8;
        if (sync != decode_record::kSync)
            continue;
        // A row is taken only after the sync check, so rejected records leave no gaps in the
        // table.
        DecodeEventRow& out = rows[row++];
        out.sync = sync;
        out.type = kTypes[record[decode_record::kCodeOffset]];
        out.start = toNs(Be32(record + decode_record::kStartOffset));
        const uint32_t value = Be32(record + decode_record::kValueOffset);
        // RS232 rows keep only the low byte, for example 0x1A5 becomes 0xA5; other buses keep all
        // 32 bits.
        out.value = byteValues ? value & 0xFFu : value;
        out.end = toNs(Be32(record + decode_record::kEndOffset));
    }
    return row;
}

}  // namespace

uint8_t DecodeEventType(uint8_t rawCode) { return kTypes[rawCode]; }

std::unique_ptr<DecodeTables> MakeDecodeTables() { return std::make_unique<DecodeTables>(); }

void ParseDecodeRecords(std::span<const uint8_t> stream, int busType, double sampleRate, DecodeTables& tables)
{
    if (!std::isfinite(sampleRate) || sampleRate <= 0)
        return;
    const double nsPerSample = 1e9 / sampleRate;
    const bool byteValues = busType == trigger_type::kRs232;
    auto& events = tables.events;
    // Whole nanoseconds per sample, as most rates give, keep the times exact in integers: a
    // signed 32-bit count times them cannot leave the 64-bit range.
    size_t row = 0;
    // At 500 MHz a sample is 2 ns and the integer path is taken; at 400 MHz it is 2.5 ns and goes
    // through Nanoseconds. The upper bound also keeps an infinite quotient out of the integer
    // cast.
    if (nsPerSample < std::numeric_limits<int32_t>::max() && std::trunc(nsPerSample) == nsPerSample) {
        const auto wholeNs = static_cast<int64_t>(nsPerSample);
        row = ParseRows(stream, byteValues, [wholeNs](uint32_t count) { return static_cast<int32_t>(count) * wholeNs; },
                        events.rows);
    } else {
        row = ParseRows(stream, byteValues, [nsPerSample](uint32_t count) { return Nanoseconds(count, nsPerSample); },
                        events.rows);
    }
    // Rows beyond this count may still hold events of an earlier parse, so readers must stop at
    // the count.
    events.count = static_cast<int32_t>(row);
    if (busType == trigger_type::kLin)
        BuildLinFrames(tables);
    else if (busType == trigger_type::kCan)
        BuildCanFrames(tables);
    else if (busType == trigger_type::kI2c)
        PairI2cAcknowledges(tables);
}
