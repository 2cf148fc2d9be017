/*
 * Describes the byte layout of a vertical record and gives typed access to it without copying. The
 * constants pair an offset with a type, and VerticalSourceRecord narrows the run-information bytes
 * to one source, so a Get or Set with such a constant works on the shared bytes. Many settings
 * exist twice, once live and once as kAcq..., the value the frame in memory was taken with. The
 * checks at compile time tie the offsets to the record size and to the offsets the system state
 * uses, so a field can't be moved on one side alone.
 */
#pragma once
// One source's vertical record inside the run-information record: 152 bytes at 3344 + 152 x
// source, saved with the settings block and copied into references, so every field has a
// fixed little-endian offset.

#include <span>

#include "acquisition/capture/record_view.h"
#include "core/state/sys_run_info_layout.h"

namespace vertical_record {

inline constexpr LeField<int16_t> kOn{0};
inline constexpr LeField<int16_t> kCoupling{2};
inline constexpr LeField<int16_t> kUnit{4};
// The low byte is the inversion as set, 0 or 1; the high byte relates the frame in memory to it,
// so a test for inversion must mask with 0xFF.
inline constexpr LeField<uint16_t> kInvertWord{6};
inline constexpr LeField<int16_t> kInvertSetting{8};
inline constexpr LeField<int16_t> kBandwidthLimit{10};
inline constexpr LeField<int16_t> kAcqIndex{12};
// Starts at 16 and not at 14 because four-byte fields stay on multiples of four; bytes 14 and 15
// are unused, as are 22, 23, 54 and 55.
inline constexpr LeField<int32_t> kAcqPosition{16};
inline constexpr LeField<int16_t> kIndex{20};
inline constexpr LeField<float> kNominalScale{24};
inline constexpr LeField<int32_t> kPosition{28};
inline constexpr LeField<int16_t> kPrevProbe{32};
inline constexpr LeField<int16_t> kProbe{34};
inline constexpr LeField<float> kRatio{36};  // for source 3 the math scale factor
inline constexpr LeField<float> kRatioCopy{40};
inline constexpr LeField<float> kCustomRatio{44};
inline constexpr LeField<int16_t> kVernier{48};
inline constexpr LeField<int16_t> kIndexCopyA{50};
inline constexpr LeField<int16_t> kIndexCopyB{52};
inline constexpr LeField<float> kFineScale{56};
inline constexpr LeField<float> kFineScaleCopy{60};
inline constexpr LeField<float> kAcqRealScale{64};
inline constexpr LeField<float> kRealScale{68};
inline constexpr ScaledValueField kRealScaleScaled{72};
inline constexpr LeField<float> kSpareValue{88};
inline constexpr LeField<float> kOffsetVolts{92};
inline constexpr ScaledValueField kOffsetScaled{96};
inline constexpr LeField<double> kReservedDouble{112};
inline constexpr LeField<uint32_t> kPosCodeSent{128};
inline constexpr LeField<int32_t> kShiftSent{132};
inline constexpr LeField<uint32_t> kFineGainSent{136};
// All eight bytes may hold text, so a full label is ended by kLabelEnd at 148, which has to stay
// zero and directly behind it.
inline constexpr ByteBlock kLabel{140, 8};
inline constexpr LeField<uint8_t> kLabelEnd{148};

// Listed by rising offset. A field left out of this list escapes the layout check below.
inline constexpr std::array kAll{
    kOn.Extent(),           kCoupling.Extent(),     kUnit.Extent(),          kInvertWord.Extent(),
    kInvertSetting.Extent(), kBandwidthLimit.Extent(), kAcqIndex.Extent(),   kAcqPosition.Extent(),
    kIndex.Extent(),        kNominalScale.Extent(), kPosition.Extent(),      kPrevProbe.Extent(),
    kProbe.Extent(),        kRatio.Extent(),        kRatioCopy.Extent(),     kCustomRatio.Extent(),
    kVernier.Extent(),      kIndexCopyA.Extent(),   kIndexCopyB.Extent(),    kFineScale.Extent(),
    kFineScaleCopy.Extent(), kAcqRealScale.Extent(), kRealScale.Extent(),    kRealScaleScaled.Extent(),
    kSpareValue.Extent(),   kOffsetVolts.Extent(),  kOffsetScaled.Extent(),  kReservedDouble.Extent(),
    kPosCodeSent.Extent(),  kShiftSent.Extent(),    kFineGainSent.Extent(),  kLabel.Extent(),
    kLabelEnd.Extent()};
static_assert(IsOrderedLayout(kAll, kVerticalRecordSize));

// The fields the system state reads lie where it expects them.
static_assert(kCoupling.offset == vertical_field::kCoupling.offset);
static_assert(kUnit.offset == vertical_field::kUnit.offset);
static_assert(kInvertSetting.offset == vertical_field::kInvertSetting.offset);
static_assert(kBandwidthLimit.offset == vertical_field::kBandwidthLimit.offset);
static_assert(kAcqPosition.offset == vertical_field::kAcqPosition.offset);
static_assert(kIndex.offset == vertical_field::kVoltsDivIndex.offset);
static_assert(kPosition.offset == vertical_field::kPosition.offset);
static_assert(kProbe.offset == vertical_field::kProbeCode.offset);
static_assert(kVernier.offset == vertical_field::kVernier.offset);

}  // namespace vertical_record

// One source's record inside the run-information bytes.
class VerticalSourceRecord : public RecordView {
public:
    VerticalSourceRecord(_SysRunInfo& info, size_t source)
        : RecordView(std::span(info.bytes).subspan(VerticalRecordOffset(source), kVerticalRecordSize))
    {
    }

    // A writable view of the record's own bytes, not a copy; it doesn't include the end byte.
    std::span<uint8_t> Label() const { return Bytes().subspan(vertical_record::kLabel.offset, vertical_record::kLabel.size); }
};
