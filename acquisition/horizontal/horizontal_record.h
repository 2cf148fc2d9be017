/*
 * Binds each field's value type to its byte offset, so that code reading or writing a record takes
 * both from one constant and cannot mix widths. Offsets count from the start of a record; the code
 * using them adds the record's own position in the run information. Nothing here runs: the fields
 * are gathered into one array, together with those declared in the layout header, and the
 * assertions after it check that array during compilation. A new field therefore needs both a
 * constant and an entry in the array.
 */
#pragma once
// Every field of a horizontal record that the horizontal system reads or writes, at its byte
// inside the 1416-byte record. The record is stored with the run information (setup and
// reference files), so no offset may move; bytes not named keep what the image holds.

#include <array>
#include <cstdint>

#include "core/state/sys_run_info_layout.h"

// CH1's record, which both channels share outside MultiScope.
inline constexpr int kRecord0 = 0;

namespace horizontal_field {

// GetRecordMode reads this from record 0 and answers 1 while no run information is bound.
inline constexpr LeField<uint16_t> kRecordMode{0};
// Signed 16 bits like the two time-base indexes listed between it and the record mode. Its setter
// stores only indexes 3 to 39.
inline constexpr LeField<int16_t> kWindowTimebaseIndex{6};
inline constexpr LeField<double> kAdcRate{8};
inline constexpr LeField<double> kPixelRate{16};
// GetSampleRate reads this field and GetMemSampleRate the latched one at 288, so the two may
// report different rates.
inline constexpr LeField<double> kSampleRate{24};
inline constexpr LeField<double> kStoppedInterpFactor{40};
inline constexpr LeField<double> kInsertFactor{48};
inline constexpr LeField<double> kWindowInterpFactor{56};
inline constexpr LeField<double> kWindowInsertFactor{64};
inline constexpr LeField<double> kWindowWidthPx{72};
// Ends at byte 84 while the next field starts at 88. The four bytes between are unnamed and must
// be left alone.
inline constexpr LeField<int32_t> kFineExportBase{80};
inline constexpr LeField<double> kNominalPointsPerPixel{88};
inline constexpr LeField<double> kWindowSamplesPerPixel{104};
inline constexpr LeField<double> kLatchedSamplesPerPixel{152};
inline constexpr LeField<double> kStoppedPointsPerPixel{160};
inline constexpr LeField<double> kDecimation{168};
inline constexpr LeField<double> kPrescaler{176};
// From here to byte 199 unsigned values alternate with signed counts, four bytes each and without
// a gap. Widening one of them would run into the next.
inline constexpr LeField<uint32_t> kPreTrigValue{184};
inline constexpr LeField<int32_t> kPreTrigCount{188};
inline constexpr LeField<uint32_t> kDelayValue{192};
inline constexpr LeField<int32_t> kDelayCount{196};
inline constexpr LeField<uint32_t> kFifoStatus{200};
inline constexpr LeField<uint32_t> kDepthKilo{204};
inline constexpr LeField<uint32_t> kExportGap{208};
inline constexpr LeField<uint32_t> kPixelDots{212};
inline constexpr LeField<uint32_t> kInterpValue{216};
inline constexpr LeField<uint32_t> kFineExportOffset{220};
inline constexpr LeField<uint32_t> kExportStart{224};
inline constexpr LeField<uint32_t> kWindowStart{228};
inline constexpr LeField<uint32_t> kWindowDotStep{232};
inline constexpr LeField<uint32_t> kZoomPixelDots{236};
// Stored in 32 bits, but GetStartPx and GetEndPx return the low 16, so both pixels must stay
// within 0 to 65535 to come back whole.
inline constexpr LeField<uint32_t> kStartPx{248};
inline constexpr LeField<uint32_t> kEndPx{252};
// Latched fields have bytes of their own, apart from the live ones: export start 276 against 224,
// depth 296 against 204, sample rate 288 against 24. Writing a live field leaves its latched
// partner as it was.
inline constexpr LeField<uint32_t> kLatchedExportStart{276};
inline constexpr LeField<double> kLatchedPointsPerPixel{280};
inline constexpr LeField<double> kLatchedSampleRate{288};
inline constexpr LeField<uint32_t> kLatchedDepthKilo{296};
// In seconds; GetMemTimeOffsetPs multiplies by 1e12 and rounds, so 2.5e-6 is reported as 2500000
// ps.
inline constexpr LeField<double> kLatchedOffset{304};
inline constexpr LeField<int64_t> kLatchedLowerLimit{336};
inline constexpr LeField<int64_t> kLatchedUpperLimit{344};
// In seconds. Write it through PutOffset, which refreshes the scaled form at 448 as well; a plain
// Put would leave the old text beside the new number.
inline constexpr LeField<double> kHorizOffset{440};
inline constexpr ScaledValueField kHorizOffsetScaled{448};
inline constexpr LeField<int64_t> kLowerLimit{472};
inline constexpr LeField<int64_t> kUpperLimit{480};
inline constexpr LeField<int64_t> kRunLowerLimit{488};
inline constexpr LeField<int64_t> kRunUpperLimit{496};
inline constexpr LeField<int64_t> kScreenFirst{520};
inline constexpr LeField<int64_t> kScreenLast{528};
inline constexpr LeField<int64_t> kInterpLowerLimit{536};
inline constexpr LeField<int64_t> kInterpUpperLimit{544};
inline constexpr LeField<int64_t> kViewFirst{552};
inline constexpr LeField<int64_t> kViewLast{560};
inline constexpr LeField<int32_t> kTrigPx{572};
inline constexpr LeField<double> kAltHorizOffset{848};
// SetAltTrigPos writes here only and does not touch the main trigger position.
inline constexpr LeField<int64_t> kAltTrigPos{872};
inline constexpr LeField<int64_t> kAltLowerLimit{880};
inline constexpr LeField<int64_t> kAltUpperLimit{888};
inline constexpr LeField<int64_t> kPendingPosChange{1008};
// Held in 64 bits, though WriteHoldoff sends only the low 32 to a register pair. A count must stay
// below 2^32 to arrive whole.
inline constexpr LeField<uint64_t> kHoldoffTicks{1144};
inline constexpr LeField<int64_t> kWindowPos{1280};
inline constexpr LeField<int64_t> kWindowFirst{1288};
inline constexpr LeField<int64_t> kWindowLast{1296};
// Both window pixels are 64-bit here and narrowed to int by GetZoomSpan, which reads them from
// record 0 whatever channel is in use.
inline constexpr LeField<int64_t> kWindowFirstPx{1320};
inline constexpr LeField<int64_t> kWindowLastPx{1328};
inline constexpr LeField<uint32_t> kPendingWindowChange{1388};
// The bar marks are unsigned 16-bit values, so a position left of zero cannot be stored.
// GetMemoryBarMarks returns four of them and leaves out the centre.
inline constexpr LeField<uint16_t> kBarTrigPx{1392};
inline constexpr LeField<uint16_t> kBarCentre{1394};
inline constexpr LeField<uint16_t> kBarTrigOutside{1396};
inline constexpr LeField<uint16_t> kBarWindowStart{1398};
inline constexpr LeField<uint16_t> kBarWindowEnd{1400};
// Two unnamed bytes, 1402 and 1403, come before this field.
inline constexpr LeField<uint16_t> kBarScreenWidth{1404};
inline constexpr LeField<uint16_t> kBarScreenOffset{1406};
inline constexpr LeField<double> kScreenSpanPoints{1408};

// In offset order, together with the fields the system state already names.
inline constexpr std::array kAllHorizontalFields{
    kRecordMode.Extent(), kAcqTimebaseIndex.Extent(), kTimebaseIndex.Extent(),
    kWindowTimebaseIndex.Extent(), kAdcRate.Extent(), kPixelRate.Extent(), kSampleRate.Extent(),
    kInterpFactor.Extent(), kStoppedInterpFactor.Extent(), kInsertFactor.Extent(),
    kWindowInterpFactor.Extent(), kWindowInsertFactor.Extent(), kWindowWidthPx.Extent(),
    kFineExportBase.Extent(), kNominalPointsPerPixel.Extent(), kSamplesPerPixel.Extent(),
    kWindowSamplesPerPixel.Extent(), kPointsPerColumn.Extent(), kCappedPointsPerPixel.Extent(),
    kRecordPointsPerPixel.Extent(), kRefSampleScale.Extent(), kRefStretch.Extent(),
    kLatchedSamplesPerPixel.Extent(), kStoppedPointsPerPixel.Extent(), kDecimation.Extent(),
    kPrescaler.Extent(), kPreTrigValue.Extent(), kPreTrigCount.Extent(), kDelayValue.Extent(),
    kDelayCount.Extent(), kFifoStatus.Extent(), kDepthKilo.Extent(), kExportGap.Extent(),
    kPixelDots.Extent(), kInterpValue.Extent(), kFineExportOffset.Extent(), kExportStart.Extent(),
    kWindowStart.Extent(), kWindowDotStep.Extent(), kZoomPixelDots.Extent(), kStartPx.Extent(),
    kEndPx.Extent(), kAutoDepthPoints.Extent(), kLatchedExportStart.Extent(),
    kLatchedPointsPerPixel.Extent(), kLatchedSampleRate.Extent(), kLatchedDepthKilo.Extent(),
    kLatchedOffset.Extent(), kCenterRefPos.Extent(), kLatchedLowerLimit.Extent(),
    kLatchedUpperLimit.Extent(), kHorizOffset.Extent(), kHorizOffsetScaled.Extent(),
    kTrigPos.Extent(), kLowerLimit.Extent(), kUpperLimit.Extent(), kRunLowerLimit.Extent(),
    kRunUpperLimit.Extent(), kOwnLowerLimit.Extent(), kOwnUpperLimit.Extent(),
    kScreenFirst.Extent(), kScreenLast.Extent(), kInterpLowerLimit.Extent(),
    kInterpUpperLimit.Extent(), kViewFirst.Extent(), kViewLast.Extent(), kTrigPx.Extent(),
    kRefPos.Extent(), kRefOwnLowerLimit.Extent(), kRefOwnUpperLimit.Extent(),
    kAltHorizOffset.Extent(), kAltTrigPos.Extent(), kAltLowerLimit.Extent(),
    kAltUpperLimit.Extent(), kPendingPosChange.Extent(), kHoldoffTicks.Extent(),
    kWindowPos.Extent(), kWindowFirst.Extent(), kWindowLast.Extent(), kWindowFirstPx.Extent(),
    kWindowLastPx.Extent(), kPendingWindowChange.Extent(), kBarTrigPx.Extent(),
    kBarCentre.Extent(), kBarTrigOutside.Extent(), kBarWindowStart.Extent(),
    kBarWindowEnd.Extent(), kBarScreenWidth.Extent(), kBarScreenOffset.Extent(),
    kScreenSpanPoints.Extent()};
// Sees only what the array lists: a constant missing there is not checked against its neighbours.
static_assert(IsOrderedLayout(kAllHorizontalFields, kHorizontalRecordSize));
// 1408 + 8 = 1416, so the last field ends exactly with the record and nothing can be appended
// after it.
static_assert(kScreenSpanPoints.offset + sizeof(double) == kHorizontalRecordSize);

}  // namespace horizontal_field
