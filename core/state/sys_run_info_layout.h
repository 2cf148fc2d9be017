/*
 * Maps the raw bytes of the run-information record to typed constants, each pairing an offset with
 * a value type or a size and, for arrays, a cell count and sometimes a stride. SysRunState hands
 * them to its Get and Put, which load or store the bytes at that place, so a number written here
 * decides what an accessor touches. Offsets in state_field count from the start of the record;
 * those in the other namespaces count from the start of a trigger slot, a vertical record or a
 * horizontal record and must be shifted there before use. Each namespace lists its extents in an
 * array that a static_assert checks.
 */
#pragma once
// Byte offsets of the run-information record. They are part of the setup and reference file
// formats: change none of them. Offsets not named here are reserved and stay zero.

#include "core/state/sys_run_info.h"

namespace state_field {

// Run, sources, acquisition.
inline constexpr LeFieldArray<int16_t> kRunStatus{0, 2};
// This mask follows the source switches, while the next one is written when a frame is latched, so
// the two can differ until a new frame arrives.
inline constexpr LeField<uint16_t> kSourceOnMask{4};
inline constexpr LeField<uint16_t> kAcqOnMask{6};
inline constexpr LeField<uint16_t> kFKnobActive{10};
inline constexpr LeField<uint16_t> kNaviStopLed{12};
inline constexpr LeField<uint16_t> kNaviArrowLeds{14};
inline constexpr LeField<uint32_t> kNaviLedWord{16};
inline constexpr LeField<uint16_t> kMathSourceMask{20};
inline constexpr LeField<int16_t> kChOnCount{22};
inline constexpr LeField<int16_t> kAcqChOnCount{24};
inline constexpr LeField<int16_t> kChannelOrder{26};
inline constexpr LeField<int16_t> kActiveCh{28};
inline constexpr LeField<int16_t> kAcqMode{34};
// A code, not a number of points: SetMemDepth admits 0 to 6 and GetMemDepth looks the points up in
// a table, so code 3 reads as 700000.
inline constexpr LeField<int16_t> kMemDepthCode{36};
inline constexpr LeField<int16_t> kAvgCountCode{38};
// The setter stores only 1 or 2, so a 0 here means that nothing has been chosen since the block
// was cleared.
inline constexpr LeField<int16_t> kWaveType{40};
inline constexpr LeField<int16_t> kLowPassWord{42};  // 1: the traces are low-pass filtered
inline constexpr LeField<int16_t> kIndependentMode{44};
inline constexpr LeField<int16_t> kCursorOn{46};
inline constexpr LeField<int16_t> kDisplayFormat{50};
inline constexpr LeField<int16_t> kTimeBaseMode{52};
// One byte wide. Byte 55 behind it is reserved, so widening this field to 16 bits would change
// what the files hold.
inline constexpr LeField<uint8_t> kXYOn{54};
inline constexpr LeField<int16_t> kGridType{56};
inline constexpr LeField<int16_t> kDisplayItem5{58};
inline constexpr LeField<uint32_t> kReservedWord60{60};

// Trigger settings.
inline constexpr LeField<int16_t> kTrigType{74};
inline constexpr LeField<uint16_t> kTrigFirstSource{76};
inline constexpr LeField<uint16_t> kTrigSecondSource{78};
inline constexpr LeField<uint16_t> kTrigFirstEdge{80};
inline constexpr LeField<int16_t> kTrigSourceCode{82};
inline constexpr LeField<uint16_t> kTrigSecondEdge{84};
inline constexpr LeField<uint16_t> kTrigSlope{86};
inline constexpr LeField<uint16_t> kTrigWhen{88};
inline constexpr LeField<uint16_t> kTrigWindowPos{90};
inline constexpr LeField<uint16_t> kTrigSetupHoldSel{92};
// The three cells lie at 94, 96 and 98 and end where the edge count starts at 100, which leaves no
// room for a fourth.
inline constexpr LeFieldArray<uint16_t> kTrigVideo{94, 3};  // standard, sync, line
inline constexpr LeField<uint32_t> kTrigNthEdgeCount{100};
inline constexpr LeField<uint64_t> kTrigTimeLower{104};  // also the single time value
inline constexpr LeField<uint64_t> kTrigTimeUpper{112};
inline constexpr LeField<uint16_t> kMultiScopeAcqSel{120};
inline constexpr LeFieldArray<int32_t> kTrigPatternCode{132, 2};
inline constexpr LeField<int16_t> kTrigSweep{150};
inline constexpr LeField<int16_t> kTrigCoupling{152};
inline constexpr LeField<int16_t> kTrigLevelSel{158};
inline constexpr LeField<int16_t> kTrigLevelActive{164};
// Slot 1 starts at 168 + 20 = 188. The offsets in multiscope_trig_field are added to the slot
// start, so kWhen of slot 1 lies at 188 + 6 = 194.
inline constexpr ByteBlock kMultiScopeTrigSlots{168, 40};  // two slots of 20 bytes
inline constexpr size_t kMultiScopeTrigSlotSize = 20;
// Three doubles per channel, so a cell is channel index * 3 plus 0, 1 or 2. The CH2 difference is
// cell 5, at 208 + 5 * 8 = 248.
inline constexpr LeFieldArray<double> kTrigLevelVolts{208, 6};  // CH1 level 0, 1, difference; CH2
inline constexpr ScaledValueFieldArray kTrigLevelVoltsScaled{256, 6};
inline constexpr LeFieldArray<double> kTrigSlewRates{352, 2};
// One 16-bit cell per source. The 11 cells fill bytes 440 to 461, the same bytes as the block
// below, so a write through one view shows up in the other.
inline constexpr LeFieldArray<int16_t> kEffectiveLevelCells{440, 11};
inline constexpr ByteBlock kRefSettingsBlock{440, 22};
// With two bytes per cell, source 6 lies at 440 + 6 * 2 = 452 and source 7 at 454.
inline constexpr size_t kFirstRefSource = 6;  // cells of sources 6 and 7: SavedTrigLevelCodes

// Display, menus, math.
inline constexpr LeField<int16_t> kZoomOn{882};
inline constexpr LeField<int16_t> kGuideRunning{884};
inline constexpr LeField<int16_t> kMathType{886};
inline constexpr LeField<uint8_t> kMathExprFlag{888};
// Starts at an odd offset, right behind the one-byte flag at 888, and ends before 939. Rounding it
// up to an even offset would shift the label in stored files.
inline constexpr TextField kMathLabel{889, 50};
inline constexpr LeField<uint16_t> kMeasMasterSrc{990};
inline constexpr LeField<int16_t> kMenuShown{994};
inline constexpr LeField<int16_t> kMenuTimeoutCode{996};
inline constexpr LeField<int16_t> kMultiScope{998};
inline constexpr LeField<int16_t> kSplitScreen{1000};
inline constexpr LeField<int16_t> kUiBusy{1002};
inline constexpr LeField<int16_t> kRedrawRequest{1004};
inline constexpr LeField<uint8_t> kReservedByte1006{1006};
inline constexpr LeField<int16_t> kLanguageIndex{1008};
inline constexpr LeField<int16_t> kMenuTransparent{1010};
inline constexpr LeField<int16_t> kUDiskPresent{1012};
inline constexpr LeField<int16_t> kNetLinkUp{1014};
inline constexpr LeField<int16_t> kBacklight{1016};
inline constexpr LeField<int16_t> kActiveRecordSel{1020};
// Only bit 0 is the pulse request; the accessors leave the other 15 bits as they find them.
inline constexpr LeField<uint16_t> kReadLatchPulse{1022};
// The flag and the counter are accessed as whole atomic words, so they need natural alignment:
// 1024 is a multiple of 2 and 1028 a multiple of 4, which keeps both aligned as long as the block
// itself is.
inline constexpr LeField<int16_t> kSettledFlag{1024};   // atomic: set by the frame interrupt
inline constexpr LeField<uint32_t> kSettledCount{1028};  // atomic: set by the frame interrupt
inline constexpr LeField<int16_t> kPrtScMode{1032};
inline constexpr LeField<uint16_t> kAutoSetOptions{1034};
inline constexpr LeField<uint8_t> kPicFormat{1036};
inline constexpr LeField<uint64_t> kFuncActive{1040};
inline constexpr LeField<int16_t> kOemBrand{1048};
inline constexpr LeField<int16_t> kCymometerOn{1056};
inline constexpr LeFieldArray<double> kCymometerValues{1064, 6};
// Six texts of 20 bytes, one for each slot of the raw values above. Slot 5 starts at 1208 + 5 * 20
// = 1308 and ends at 1328, directly against the clock stamp, so neither the length nor the slot
// count can grow.
inline constexpr TextFieldArray kCymometerTexts{1208, 6, 20};
inline constexpr LeFieldArray<uint32_t> kClockStamp{1328, 6};  // year .. second
// FFT input request, FFT source, display mode, vertical unit.
inline constexpr LeFieldArray<uint16_t> kFftWords{1352, 4};
// The record index equals the decoded-bus kind, 0 for RS232 to 4 for LIN. CAN, index 3, starts at
// 1360 + 3 * 184 = 1912, and the fifth record ends at 2280.
inline constexpr ByteBlock kBusTriggerRecords{1360, 5 * 184};  // RS232, I2C, SPI, CAN, LIN
inline constexpr size_t kBusTriggerRecordSize = 184;
// Tops and heights interleave with a stride of 4 bytes: source 3 has its top at 2312 + 3 * 4 =
// 2324 and its height at 2326. Because the arrays are woven together, only the tops appear in
// kAllStateFields.
inline constexpr LeFieldArray<int16_t> kSourceWindowTop{2312, 11, 4};
inline constexpr LeFieldArray<int16_t> kSourceWindowHeight{2314, 11, 4};
inline constexpr TimeValueField kLastKeyTime{2372};         // monotonic clock
// The knob hint carries two stamps from different clocks. Elapsed time has to come from the
// monotonic one below, since the time of day can jump when the clock is set; the two must not be
// subtracted from each other.
inline constexpr TimeValueField kKnobHintTimeOfDay{2380};   // time of day
inline constexpr LeField<uint64_t> kKnobHintStampMs{2392};  // monotonic clock
inline constexpr LeField<uint16_t> kReservedWord2430{2430};
inline constexpr LeField<uint16_t> kReservedWord2442{2442};
inline constexpr LeField<uint16_t> kReservedWord2444{2444};
inline constexpr LeField<uint16_t> kKnobHintKind{2456};
inline constexpr LeField<int16_t> kTempFunc{2458};
inline constexpr LeField<int16_t> kConsoleTrace{2462};
inline constexpr LeFieldArray<int16_t> kAdcPhase{2470, 4};
inline constexpr LeField<int16_t> kDebugMsg{2480};
inline constexpr LeField<float> kCurrTemp{2488};
inline constexpr LeField<uint8_t> kMakerBrand{2492};
inline constexpr LeField<uint8_t> kPfMaskShown{2497};
inline constexpr LeField<int16_t> kVideoBusy{2498};
inline constexpr LeField<int32_t> kRecFrameCount{2500};
inline constexpr LeField<int16_t> kFactoryMode{2506};
// Count, names and families form one unbroken run that SysRunState::LanguageList hands out from
// this byte on. The names therefore start at the even offset 2510 directly behind the count, with
// no padding.
inline constexpr LeField<uint8_t> kLanguageCount{2509};
// Entry i starts at 2510 + 20 * i, and the twentieth ends at 2910, where the families begin.
// Twenty languages are thus the limit of the format.
inline constexpr TextFieldArray kLanguageNames{2510, 20, 20};
inline constexpr TextFieldArray kLanguageFamilies{2910, 20, 20};
inline constexpr LeField<uint8_t> kNaviOn{3312};
// Both meanings share this byte: SetDecodeBusKind simply calls SetTrigViewSel, so setting one
// replaces the other.
inline constexpr LeField<uint8_t> kTrigViewSel{3313};  // also the decoded-bus kind
inline constexpr LeField<uint8_t> kBusDisplay{3314};
inline constexpr LeField<int16_t> kHoriSetting{3316};
inline constexpr LeField<uint8_t> kBootRecall{3322};
inline constexpr LeField<uint8_t> kFftSplitScreen{3323};
inline constexpr LeField<uint8_t> kLastRefSource{3324};
inline constexpr LeField<uint8_t> kKeyTestMode{3325};
inline constexpr LeField<uint8_t> kLedTestMode{3326};
inline constexpr LeField<uint8_t> kScreenTestMode{3327};
inline constexpr LeField<int16_t> kOutputSel{3328};
inline constexpr LeField<uint8_t> kOutputSelChanged{3330};
inline constexpr LeField<uint8_t> kAwaitFreshFrame{3331};
inline constexpr LeField<uint8_t> kFreshFrameReady{3332};
// The last field named here, so the state block must be at least 3337 bytes long.
inline constexpr LeField<uint8_t> kRollMode{3336};

// The fields and blocks of the state block in offset order (effective-level cells stand for
// the reference settings block that covers them).
inline constexpr std::array kAllStateFields{
    kRunStatus.Extent(), kSourceOnMask.Extent(), kAcqOnMask.Extent(), kFKnobActive.Extent(),
    kNaviStopLed.Extent(), kNaviArrowLeds.Extent(), kNaviLedWord.Extent(),
    kMathSourceMask.Extent(), kChOnCount.Extent(), kAcqChOnCount.Extent(),
    kChannelOrder.Extent(), kActiveCh.Extent(), kAcqMode.Extent(), kMemDepthCode.Extent(),
    kAvgCountCode.Extent(), kWaveType.Extent(), kLowPassWord.Extent(), kIndependentMode.Extent(),
    kCursorOn.Extent(),
    kDisplayFormat.Extent(), kTimeBaseMode.Extent(), kXYOn.Extent(), kGridType.Extent(),
    kDisplayItem5.Extent(), kReservedWord60.Extent(), kTrigType.Extent(),
    kTrigFirstSource.Extent(), kTrigSecondSource.Extent(), kTrigFirstEdge.Extent(),
    kTrigSourceCode.Extent(), kTrigSecondEdge.Extent(), kTrigSlope.Extent(),
    kTrigWhen.Extent(), kTrigWindowPos.Extent(), kTrigSetupHoldSel.Extent(),
    kTrigVideo.Extent(), kTrigNthEdgeCount.Extent(), kTrigTimeLower.Extent(),
    kTrigTimeUpper.Extent(), kMultiScopeAcqSel.Extent(), kTrigPatternCode.Extent(),
    kTrigSweep.Extent(), kTrigCoupling.Extent(), kTrigLevelSel.Extent(),
    kTrigLevelActive.Extent(), kMultiScopeTrigSlots.Extent(), kTrigLevelVolts.Extent(),
    kTrigLevelVoltsScaled.Extent(), kTrigSlewRates.Extent(), kRefSettingsBlock.Extent(),
    kZoomOn.Extent(), kGuideRunning.Extent(), kMathType.Extent(), kMathExprFlag.Extent(),
    kMathLabel.Extent(), kMeasMasterSrc.Extent(), kMenuShown.Extent(),
    kMenuTimeoutCode.Extent(), kMultiScope.Extent(), kSplitScreen.Extent(), kUiBusy.Extent(),
    kRedrawRequest.Extent(), kReservedByte1006.Extent(), kLanguageIndex.Extent(),
    kMenuTransparent.Extent(), kUDiskPresent.Extent(), kNetLinkUp.Extent(),
    kBacklight.Extent(), kActiveRecordSel.Extent(), kReadLatchPulse.Extent(),
    kSettledFlag.Extent(), kSettledCount.Extent(), kPrtScMode.Extent(),
    kAutoSetOptions.Extent(), kPicFormat.Extent(), kFuncActive.Extent(), kOemBrand.Extent(),
    kCymometerOn.Extent(), kCymometerValues.Extent(), kCymometerTexts.Extent(),
    kClockStamp.Extent(), kFftWords.Extent(), kBusTriggerRecords.Extent(),
    kSourceWindowTop.Extent(), kLastKeyTime.Extent(), kKnobHintTimeOfDay.Extent(),
    kKnobHintStampMs.Extent(), kReservedWord2430.Extent(), kReservedWord2442.Extent(),
    kReservedWord2444.Extent(), kKnobHintKind.Extent(), kTempFunc.Extent(),
    kConsoleTrace.Extent(), kAdcPhase.Extent(), kDebugMsg.Extent(), kCurrTemp.Extent(),
    kMakerBrand.Extent(), kPfMaskShown.Extent(), kVideoBusy.Extent(),
    kRecFrameCount.Extent(), kFactoryMode.Extent(), kLanguageCount.Extent(),
    kLanguageNames.Extent(), kLanguageFamilies.Extent(), kNaviOn.Extent(),
    kTrigViewSel.Extent(), kBusDisplay.Extent(), kHoriSetting.Extent(),
    kBootRecall.Extent(), kFftSplitScreen.Extent(), kLastRefSource.Extent(),
    kKeyTestMode.Extent(), kLedTestMode.Extent(), kScreenTestMode.Extent(),
    kOutputSel.Extent(), kOutputSelChanged.Extent(), kAwaitFreshFrame.Extent(),
    kFreshFrameReady.Extent(), kRollMode.Extent()};
// Stops the build when the listed extents do not form an ordered layout of the block. A new field
// is covered only once it is entered in the list at the place its offset demands.
static_assert(IsOrderedLayout(kAllStateFields, kStateBlockSize));
// Both views must span the same bytes: 11 cells of 2 bytes make the 22 of the block. This line
// compares the sizes; the common start, 440, is written out in both constants.
static_assert(kEffectiveLevelCells.Extent().size == kRefSettingsBlock.size);

}  // namespace state_field

// Inside a MultiScope trigger slot of the state block.
namespace multiscope_trig_field {
inline constexpr LeField<uint16_t> kPulseOn{0};  // 0 edge, 1 pulse
inline constexpr LeField<uint16_t> kSlope{2};
inline constexpr LeField<uint16_t> kPolarity{4};
inline constexpr LeField<uint16_t> kWhen{6};
inline constexpr LeField<uint16_t> kCoupling{8};
// Bytes 10 and 11 are a gap that puts the 32-bit limits on multiples of four. The upper limit ends
// at 20, exactly the slot size, so the slot has no spare bytes at its end.
inline constexpr LeField<uint32_t> kLowerLimit{12};
inline constexpr LeField<uint32_t> kUpperLimit{16};
inline constexpr std::array kAll{kPulseOn.Extent(), kSlope.Extent(), kPolarity.Extent(),
                                 kWhen.Extent(), kCoupling.Extent(), kLowerLimit.Extent(),
                                 kUpperLimit.Extent()};
static_assert(IsOrderedLayout(kAll, state_field::kMultiScopeTrigSlotSize));
}  // namespace multiscope_trig_field

// Inside a vertical record: the fields the system state mirrors or reads.
namespace vertical_field {
inline constexpr LeField<int16_t> kCoupling{2};
inline constexpr LeField<int16_t> kUnit{4};
inline constexpr LeField<int16_t> kInvertSetting{8};
inline constexpr LeField<int16_t> kBandwidthLimit{10};
inline constexpr LeField<int32_t> kAcqPosition{16};  // position the frame in memory was taken at
inline constexpr LeField<int16_t> kVoltsDivIndex{20};
// The position as set now. It can differ from kAcqPosition once the trace is moved after the frame
// was taken.
inline constexpr LeField<int32_t> kPosition{28};
inline constexpr LeField<int16_t> kProbeCode{34};
inline constexpr LeField<int16_t> kVernier{48};
inline constexpr std::array kAll{kCoupling.Extent(),     kUnit.Extent(),          kInvertSetting.Extent(),
                                 kBandwidthLimit.Extent(), kAcqPosition.Extent(),   kVoltsDivIndex.Extent(),
                                 kPosition.Extent(),       kProbeCode.Extent(),     kVernier.Extent()};
static_assert(IsOrderedLayout(kAll, kVerticalRecordSize));
}  // namespace vertical_field

// Inside a horizontal record: the fields the system state reads and the reference copy adjusts.
namespace horizontal_field {
inline constexpr LeField<int16_t> kAcqTimebaseIndex{2};  // time/div of the frame in memory
// The time/div as set now, against that of the stored frame above. SysRunState has one getter for
// each, and both return -1 for a record other than 0 or 1.
inline constexpr LeField<int16_t> kTimebaseIndex{4};
inline constexpr LeField<double> kInterpFactor{32};
inline constexpr LeField<double> kSamplesPerPixel{96};
inline constexpr LeField<double> kPointsPerColumn{112};
inline constexpr LeField<double> kCappedPointsPerPixel{120};
inline constexpr LeField<double> kRecordPointsPerPixel{128};
inline constexpr LeField<double> kRefSampleScale{136};
inline constexpr LeField<double> kRefStretch{144};
// Kept as a double although it counts points, which matches the depth table that GetMemDepth reads
// from.
inline constexpr LeField<double> kAutoDepthPoints{264};
inline constexpr LeField<int64_t> kCenterRefPos{328};
inline constexpr LeField<int64_t> kTrigPos{464};
inline constexpr LeField<int64_t> kOwnLowerLimit{504};
inline constexpr LeField<int64_t> kOwnUpperLimit{512};
// The reference position and its two limits repeat the spacing of kTrigPos and its limits 272
// bytes further on: 464 becomes 736, 504 becomes 776 and 512 becomes 784.
inline constexpr LeField<int64_t> kRefPos{736};
inline constexpr LeField<int64_t> kRefOwnLowerLimit{776};
inline constexpr LeField<int64_t> kRefOwnUpperLimit{784};
inline constexpr std::array kAll{
    kAcqTimebaseIndex.Extent(), kTimebaseIndex.Extent(),     kInterpFactor.Extent(),
    kSamplesPerPixel.Extent(),  kPointsPerColumn.Extent(),   kCappedPointsPerPixel.Extent(),
    kRecordPointsPerPixel.Extent(), kRefSampleScale.Extent(), kRefStretch.Extent(),
    kAutoDepthPoints.Extent(),  kCenterRefPos.Extent(),      kTrigPos.Extent(),
    kOwnLowerLimit.Extent(),    kOwnUpperLimit.Extent(),     kRefPos.Extent(),
    kRefOwnLowerLimit.Extent(), kRefOwnUpperLimit.Extent()};
static_assert(IsOrderedLayout(kAll, kHorizontalRecordSize));

// The sample number of the screen centre in the virtual record.
inline constexpr int64_t kCentreSample = 35'000'000;
}  // namespace horizontal_field
