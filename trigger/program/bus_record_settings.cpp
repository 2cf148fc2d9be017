/*
 * Turns the stored trigger record of one bus into the settings struct that bus's programmer reads.
 * Each bus getter fetches its own record from state_, loads it field by field and returns a filled
 * struct by value; nothing is cached, so the getters can be called in any order and each call sees
 * the current record. The small helpers all load through Read, whose size check therefore covers
 * every field. The sample rate alone comes from the horizontal system.
 */
#include "trigger/program/bus_record_settings.h"

#include <algorithm>

#include "acquisition/horizontal/xsystem.h"
#include "core/state/bus_trigger_record_layout.h"
#include "core/state/sys_run_state.h"

namespace {

// "When" 3 of RS232 compares the data byte.
constexpr uint16_t kRs232WhenData = 3;
// The I2C trigger matches up to five data bytes; the programmer's other data fields stay 0.
constexpr size_t kI2cMatchBytes = 5;
// CAN "Direction": 0 write, 1 read, 2 either.
constexpr uint16_t kCanDirectionRead = 1;
constexpr uint16_t kCanDirectionEither = 2;

// A record of any size but kSize, an empty one included, reads as 0 in every field. The getters
// then still return a struct instead of loading past the end of the span.
template <LeScalar T>
T Read(std::span<const uint8_t> record, LeField<T> field)
{
    return record.size() == bus_record::kSize ? Load(record, field) : T{};
}

// Any nonzero word becomes 1, so a stored 2 gives 1 here, where Small would keep the 2.
uint8_t Flag(std::span<const uint8_t> record, LeField<uint16_t> field) { return Read(record, field) != 0 ? 1 : 0; }

// Keeps the low eight bits only: 0x0102 would come out as 2, so it suits fields whose values stay
// below 256.
uint8_t Small(std::span<const uint8_t> record, LeField<uint16_t> field) { return static_cast<uint8_t>(Read(record, field)); }

// Packed bytes, the first bit in bit 7, one bit a byte.
template <size_t N>
std::array<uint8_t, N> Unpacked(std::span<const uint8_t> record, LeFieldArray<uint8_t> packed)
{
    std::array<uint8_t, N> bits{};
    // Bit 10, for example, comes from byte 1 shifted right by 5. This is the order PackBitStates
    // writes. The second condition stops at the end of the packed bytes when N asks for more bits,
    // leaving the rest 0.
    for (size_t i = 0; i < N && i / 8 < packed.count; ++i)
        bits[i] = (Read(record, packed.At(i / 8)) >> (7 - i % 8)) & 1u;
    return bits;
}

// Values in bytes 0..7, masks in 8..15.
std::array<uint8_t, kBusDataBytes> DataBytes(std::span<const uint8_t> record, LeFieldArray<uint8_t> values,
                                             LeFieldArray<uint8_t> masks)
{
    std::array<uint8_t, kBusDataBytes> data{};
    // values.count places both halves: with 8 values, mask 0 lands in data[8]. It must not exceed
    // half of kBusDataBytes, and masks needs at least as many entries.
    for (size_t i = 0; i < values.count; ++i) {
        data[i] = Read(record, values.At(i));
        data[values.count + i] = Read(record, masks.At(i));
    }
    return data;
}

}  // namespace

Rs232TriggerSettings BusRecordSettings::Rs232() const
{
    namespace f = bus_record::rs232;
    const std::span<const uint8_t> record = state_.BusTriggerRecord(bus_kind::kRs232);
    Rs232TriggerSettings s;
    s.source = Read(record, f::kSource);
    s.baudRate = Read(record, f::kBaud);
    s.bitTime = Read(record, f::kBitTime);
    // Despite its name, secondTime takes the samples-per-bit field; the CAN and LIN getters do the
    // same.
    s.secondTime = Read(record, f::kSamplesPerBit);
    s.widthCode = Read(record, f::kWidthCode);
    s.compareByte = static_cast<uint8_t>(Read(record, f::kData));
    s.modeFlags = {Flag(record, f::kPolarity), Flag(record, f::kBitOrder), Flag(record, f::kStopBits)};
    s.condition = Read(record, f::kWhen);
    // The mask limits the result to 0..3, whatever else the word holds; a 5 would become 1.
    s.modeTwoBits = static_cast<uint8_t>(Read(record, f::kParity) & 3u);
    // Derived from the condition rather than stored, so s.condition has to be assigned before this
    // line.
    s.modeFlag10 = s.condition == kRs232WhenData ? 1 : 0;
    return s;
}

I2cTriggerSettings BusRecordSettings::I2c() const
{
    namespace f = bus_record::i2c;
    const std::span<const uint8_t> record = state_.BusTriggerRecord(bus_kind::kI2c);
    I2cTriggerSettings s;
    // Only the value 1 selects ten-bit addresses. Flag would also accept other nonzero values.
    s.tenBitAddress = Read(record, f::kAddressMode) == 1;
    s.address = Read(record, f::kAddress);
    s.secondAddress = Read(record, f::kReservedItem);
    s.fiveBitFields = {Small(record, f::kClockSource), Small(record, f::kDataSource)};
    s.condition = Read(record, f::kWhen);
    s.threeBitField = Small(record, f::kDataBytes);
    s.twoBitField = Small(record, f::kDirection);
    for (size_t i = 0; i < kI2cMatchBytes; ++i)
        s.data[i] = Read(record, f::kData.At(i));
    return s;
}

SpiTriggerSettings BusRecordSettings::Spi() const
{
    namespace f = bus_record::spi;
    const std::span<const uint8_t> record = state_.BusTriggerRecord(bus_kind::kSpi);
    SpiTriggerSettings s;
    s.width = Read(record, f::kWidth);
    s.wordCount = static_cast<int>(Read(record, f::kWords));
    s.idleTime = Read(record, f::kIdleTicks);
    s.modeFlags = {Flag(record, f::kBitOrder), Flag(record, f::kMisoPolarity), Flag(record, f::kReservedItem)};
    s.frameMode = Read(record, f::kWhen);
    s.countFlags = {Flag(record, f::kClockEdge), Flag(record, f::kDataPolarity)};
    // The last two entries have no field in the record and are set to 0 here.
    s.smallFields = {Small(record, f::kClockSource), Small(record, f::kDataSource), 0, 0};
    // The struct's array size sets the loop, so both word arrays in the record need at least that
    // many entries. Value and mask words with the same index belong together.
    for (size_t i = 0; i < s.dataWords.size(); ++i) {
        s.dataWords[i] = Read(record, f::kValueWords.At(i));
        s.maskWords[i] = Read(record, f::kMaskWords.At(i));
    }
    return s;
}

CanTriggerSettings BusRecordSettings::Can() const
{
    namespace f = bus_record::can;
    const std::span<const uint8_t> record = state_.BusTriggerRecord(bus_kind::kCan);
    CanTriggerSettings s;
    s.baudRate = Read(record, f::kBaud);
    s.flag10 = Small(record, f::kSourceType);
    s.firstTime = Read(record, f::kBitTime);
    s.secondTime = Read(record, f::kSamplesPerBit);
    s.frameType = Read(record, f::kWhen);
    s.frameFlag = Small(record, f::kFormat);
    s.dataLength = Read(record, f::kBytes);
    const uint16_t direction = Read(record, f::kDirection);
    // Splits one number into two exclusive flags: 0 gives {0, 0}, 1 gives {1, 0} and 2 gives {0,
    // 1}. A record of the wrong size reads as 0 and so looks like write.
    s.idFlags = {static_cast<uint8_t>(direction == kCanDirectionRead), static_cast<uint8_t>(direction == kCanDirectionEither)};
    s.idBits[0] = Unpacked<kCanIdBits>(record, f::kIdValue);
    s.idBits[1] = Unpacked<kCanIdBits>(record, f::kIdMask);
    s.data = DataBytes(record, f::kDataValues, f::kDataMasks);
    return s;
}

LinTriggerSettings BusRecordSettings::Lin() const
{
    namespace f = bus_record::lin;
    const std::span<const uint8_t> record = state_.BusTriggerRecord(bus_kind::kLin);
    LinTriggerSettings s;
    s.baudRate = Read(record, f::kBaud);
    s.flag10 = Small(record, f::kPolarityType);
    s.firstTime = Read(record, f::kBitTime);
    s.secondTime = Read(record, f::kSamplesPerBit);
    s.a = Read(record, f::kWhen);
    s.b = Read(record, f::kVersion);
    s.c = Read(record, f::kIdParityFlag);
    s.d = Read(record, f::kErrorKind);
    s.e = Read(record, f::kBytes);
    s.g = Read(record, f::kDataLeng);
    s.h = Read(record, f::kDataLengValue);
    // A one-byte array built at the field's offset lets Unpacked split the ID: 0x81 sets entries 0
    // and 7.
    s.bitArrays[0] = Unpacked<8>(record, {f::kIdValue.offset, 1});
    s.bitArrays[1] = Unpacked<8>(record, {f::kIdMask.offset, 1});
    s.data = DataBytes(record, f::kDataValues, f::kDataMasks);
    return s;
}

double BusRecordSettings::Ch1SampleRate() const { return horizontal_.GetSampleRate(0); }
