/*
 * Gives each serial bus its own map of typed byte offsets, counted from the start of that bus's
 * record rather than of the whole image. The constants read nothing themselves; Load and Store can
 * take them together with the record's bytes. Each namespace lists its fields in kAll, and
 * IsOrderedLayout stops the build when that list overlaps, is misaligned or runs past the record.
 * A field name may sit elsewhere in another bus, kWhen being at 18 for RS232 but at 6 for I2C, so
 * the namespace must match the record.
 */
#pragma once
// The five 184-byte bus records of the trigger record (RS232, I2C, SPI, CAN, LIN): offsets
// inside one record, little-endian. They are part of the setup file format.

#include "core/state/sys_run_info_layout.h"

namespace bus_record {

inline constexpr size_t kSize = 184;
// Ties this size to the one the system-state layout uses, so neither can change alone.
static_assert(kSize == state_field::kBusTriggerRecordSize);

namespace rs232 {
inline constexpr LeField<uint16_t> kSource{0};
// Counted in units of 10 ns: 9600 baud gives about 10416.67. A float needs an offset that is a
// multiple of 4, so bytes 2 and 3 stay unnamed.
inline constexpr LeField<float> kBitTime{4};  // 1e8 / baud
inline constexpr LeField<uint16_t> kPolarity{8};
inline constexpr LeField<uint16_t> kWidthCode{10};
inline constexpr LeField<uint16_t> kBitOrder{12};
inline constexpr LeField<uint16_t> kStopBits{14};
inline constexpr LeField<uint16_t> kParity{16};
inline constexpr LeField<uint16_t> kWhen{18};
inline constexpr LeField<uint16_t> kData{20};
inline constexpr LeField<float> kSamplesPerBit{24};  // sample rate / baud
inline constexpr LeField<uint32_t> kBaud{28};
// The array length must follow the list: a spare entry would be zero-filled, and its offset 0
// fails the order check. A new field that is not added here is not checked at all.
inline constexpr std::array<FieldExtent, 11> kAll{
    kSource.Extent(), kBitTime.Extent(), kPolarity.Extent(), kWidthCode.Extent(), kBitOrder.Extent(),
    kStopBits.Extent(), kParity.Extent(), kWhen.Extent(), kData.Extent(), kSamplesPerBit.Extent(), kBaud.Extent()};
static_assert(IsOrderedLayout(kAll, kSize));
}  // namespace rs232

namespace i2c {
inline constexpr LeField<uint16_t> kClockSource{0};
inline constexpr LeField<uint16_t> kDataSource{2};
inline constexpr LeField<uint16_t> kDirection{4};
inline constexpr LeField<uint16_t> kWhen{6};
inline constexpr LeField<uint16_t> kAddressMode{8};
inline constexpr LeField<uint16_t> kAddressItem{10};
inline constexpr LeField<uint16_t> kReservedItem{12};
inline constexpr LeField<uint16_t> kDataBytes{14};
inline constexpr LeField<uint16_t> kAddress{16};
// Bytes 18 to 25, the last named ones of this record.
inline constexpr LeFieldArray<uint8_t> kData{18, 8};
inline constexpr std::array<FieldExtent, 10> kAll{
    kClockSource.Extent(), kDataSource.Extent(), kDirection.Extent(), kWhen.Extent(), kAddressMode.Extent(),
    kAddressItem.Extent(), kReservedItem.Extent(), kDataBytes.Extent(), kAddress.Extent(), kData.Extent()};
static_assert(IsOrderedLayout(kAll, kSize));
}  // namespace i2c

namespace spi {
inline constexpr LeField<uint16_t> kClockSource{0};
inline constexpr LeField<uint16_t> kZero2{2};
inline constexpr LeField<uint16_t> kDataSource{4};
inline constexpr LeField<uint16_t> kReservedItem{6};
inline constexpr LeField<uint16_t> kZero8{8};
inline constexpr LeField<uint16_t> kClockEdge{10};
inline constexpr LeField<uint16_t> kDataPolarity{12};
inline constexpr LeField<uint16_t> kMisoPolarity{14};
inline constexpr LeField<uint16_t> kBitOrder{16};
inline constexpr LeField<uint16_t> kWidth{18};
inline constexpr LeField<uint16_t> kWhen{20};
// Starts at 24 because kWhen ends at 22, where a 32-bit field would be misaligned.
inline constexpr LeField<uint32_t> kIdleTicks{24};
inline constexpr LeField<uint32_t> kWords{28};
inline constexpr LeFieldArray<uint16_t> kValueWords{32, 8};
// As many words as kValueWords, 16 bytes further on; the pair ends at byte 63.
inline constexpr LeFieldArray<uint16_t> kMaskWords{48, 8};
inline constexpr std::array<FieldExtent, 15> kAll{
    kClockSource.Extent(), kZero2.Extent(),     kDataSource.Extent(), kReservedItem.Extent(), kZero8.Extent(),
    kClockEdge.Extent(),   kDataPolarity.Extent(), kMisoPolarity.Extent(), kBitOrder.Extent(), kWidth.Extent(),
    kWhen.Extent(),        kIdleTicks.Extent(), kWords.Extent(),      kValueWords.Extent(),   kMaskWords.Extent()};
static_assert(IsOrderedLayout(kAll, kSize));
}  // namespace spi

namespace can {
inline constexpr LeField<uint16_t> kSource{0};
inline constexpr LeField<uint16_t> kSourceType{2};
inline constexpr LeField<uint16_t> kWhen{4};
inline constexpr LeField<uint16_t> kFormat{6};
// From here to kBitTime the offsets equal those of the LIN record, whereas RS232 puts the bit time
// before the samples per bit and the baud last.
inline constexpr LeField<uint32_t> kBaud{8};
inline constexpr LeField<float> kSamplesPerBit{12};
inline constexpr LeField<float> kBitTime{16};
inline constexpr LeField<uint16_t> kDirection{20};
inline constexpr LeField<uint16_t> kBytes{22};
inline constexpr LeFieldArray<uint8_t> kIdStates{24, 29};
// One byte per state, 64 in all, as many as the eight kDataValues bytes have bits. It begins right
// where the 29 identifier states end (24 + 29 = 53), so resizing those would move every later
// field and change the stored format.
inline constexpr LeFieldArray<uint8_t> kDataStates{53, 64};
// Four single bytes because 117 is odd: a uint32_t field here would fail the alignment check.
inline constexpr LeFieldArray<uint8_t> kIdValue{117, 4};
inline constexpr LeFieldArray<uint8_t> kIdMask{121, 4};
inline constexpr LeFieldArray<uint8_t> kDataValues{125, 8};
inline constexpr LeFieldArray<uint8_t> kDataMasks{133, 8};
inline constexpr std::array<FieldExtent, 15> kAll{
    kSource.Extent(),  kSourceType.Extent(), kWhen.Extent(),     kFormat.Extent(),  kBaud.Extent(),
    kSamplesPerBit.Extent(), kBitTime.Extent(), kDirection.Extent(), kBytes.Extent(), kIdStates.Extent(),
    kDataStates.Extent(), kIdValue.Extent(), kIdMask.Extent(),   kDataValues.Extent(), kDataMasks.Extent()};
static_assert(IsOrderedLayout(kAll, kSize));
}  // namespace can

namespace lin {
inline constexpr LeField<uint16_t> kSource{0};
inline constexpr LeField<uint16_t> kPolarityType{2};
inline constexpr LeField<uint16_t> kVersion{4};
inline constexpr LeField<uint16_t> kIdParityFlag{6};
inline constexpr LeField<uint32_t> kBaud{8};
inline constexpr LeField<float> kSamplesPerBit{12};
inline constexpr LeField<float> kBitTime{16};
inline constexpr LeField<uint16_t> kDataLeng{20};
inline constexpr LeField<uint16_t> kDataLengValue{22};
inline constexpr LeField<uint16_t> kWhen{24};
inline constexpr LeField<uint16_t> kBytes{26};
inline constexpr LeField<uint16_t> kErrorKind{28};
// Eight states against CAN's 29, so the offsets after this point differ between the two buses.
inline constexpr LeFieldArray<uint8_t> kIdStates{30, 8};
inline constexpr LeFieldArray<uint8_t> kDataStates{38, 64};
inline constexpr LeField<uint8_t> kIdValue{102};
inline constexpr LeField<uint8_t> kIdMask{103};
inline constexpr LeFieldArray<uint8_t> kDataValues{104, 8};
// Ends at byte 119; the rest of the 184 bytes has no named field.
inline constexpr LeFieldArray<uint8_t> kDataMasks{112, 8};
inline constexpr std::array<FieldExtent, 18> kAll{
    kSource.Extent(),   kPolarityType.Extent(), kVersion.Extent(),  kIdParityFlag.Extent(), kBaud.Extent(),
    kSamplesPerBit.Extent(), kBitTime.Extent(), kDataLeng.Extent(), kDataLengValue.Extent(), kWhen.Extent(),
    kBytes.Extent(),    kErrorKind.Extent(),    kIdStates.Extent(), kDataStates.Extent(),  kIdValue.Extent(),
    kIdMask.Extent(),   kDataValues.Extent(),   kDataMasks.Extent()};
static_assert(IsOrderedLayout(kAll, kSize));
}  // namespace lin

}  // namespace bus_record
