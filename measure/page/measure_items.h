#pragma once
// The Measure page's menu: item indexes (menu page × 7 + slot), option values and the flag
// words of its rows.

#include <cstdint>

#include "core/state/function_flags.h"

namespace measure_item {
// "MEASURE-1"
inline constexpr int32_t kMasterSrc = 0x00;
inline constexpr int32_t kSlaveSrc = 0x01;
inline constexpr int32_t kAllPara = 0x02;
inline constexpr int32_t kUserDef = 0x03;
inline constexpr int32_t kStatistic = 0x04;
inline constexpr int32_t kNext = 0x06;
// "MEASURE-2"
inline constexpr int32_t kIndicator = 0x07;
inline constexpr int32_t kIndicatorSel = 0x08;
inline constexpr int32_t kThresholdsPage = 0x09;
inline constexpr int32_t kWindow = 0x0A;
inline constexpr int32_t kMeasure2Back = 0x0D;
// "DVM-1"
inline constexpr int32_t kDvm = 0x0E;
inline constexpr int32_t kDvmSource = 0x0F;
inline constexpr int32_t kDvmMode = 0x10;
inline constexpr int32_t kLimits = 0x11;
inline constexpr int32_t kDvmBack = 0x14;
// "DVM-2"
inline constexpr int32_t kAlarmOnOff = 0x15;
inline constexpr int32_t kWhen = 0x16;
inline constexpr int32_t kLowerLim = 0x17;
inline constexpr int32_t kUpperLim = 0x18;
inline constexpr int32_t kDvm2Spare = 0x1B;
// "Histogram"
inline constexpr int32_t kHistogram = 0x1C;
inline constexpr int32_t kHistogramSource = 0x1D;
inline constexpr int32_t kAreaSet = 0x1E;
inline constexpr int32_t kHistogramBack = 0x22;
// "Hori"
inline constexpr int32_t kHoriLimitL = 0x23;
inline constexpr int32_t kHoriLimitR = 0x24;
inline constexpr int32_t kVertLimitT = 0x25;
inline constexpr int32_t kVertLimitB = 0x26;
inline constexpr int32_t kHoriBack = 0x29;
// "Clear"
inline constexpr int32_t kClearPara1 = 0x2A;
inline constexpr int32_t kUserOnOff = 0x2F;
inline constexpr int32_t kClearExit = 0x30;
// "Thresholds"
inline constexpr int32_t kThresholds = 0x31;
inline constexpr int32_t kThresholdSource = 0x32;
inline constexpr int32_t kLower = 0x33;
inline constexpr int32_t kMiddle = 0x34;
inline constexpr int32_t kUpper = 0x35;
inline constexpr int32_t kThresholdsExit = 0x37;
}  // namespace measure_item

namespace measure_page {
inline constexpr int32_t kMeasure1 = 0;
inline constexpr int32_t kMeasure2 = 1;
inline constexpr int32_t kDvm1 = 2;
inline constexpr int32_t kDvm2 = 3;
inline constexpr int32_t kHistogram = 4;
inline constexpr int32_t kHori = 5;
inline constexpr int32_t kClear = 6;
inline constexpr int32_t kThresholds = 7;
inline constexpr int32_t kLast = 7;
}  // namespace measure_page

// Option counts of the list items; a stored or loaded value must lie below them.
namespace measure_options {
inline constexpr uint32_t kSource = 3;  // CH1, CH2, MATH
inline constexpr uint32_t kOnOff = 2;
inline constexpr uint32_t kIndicatorSel = 36;
inline constexpr uint32_t kDvmSource = 2;
inline constexpr uint32_t kDvmMode = 3;
inline constexpr uint32_t kWhen = 4;
inline constexpr uint32_t kHistogram = 3;
inline constexpr uint32_t kHistogramSource = 2;
}  // namespace measure_options

// Feature word bits.
namespace measure_feature {
inline constexpr uint32_t kDvm = 0x2;
inline constexpr uint32_t kAllPara = 0x4;
inline constexpr uint32_t kIndicator = 0x8;
inline constexpr uint32_t kUserSelect = 0x10;
inline constexpr uint32_t kStatistics = 0x20;
inline constexpr uint32_t kUserDisplay = 0x40;
inline constexpr uint32_t kHistogram = 0x80;
// Bits that exclude one another.
inline constexpr uint32_t kPanels = kAllPara | kUserSelect | kStatistics | kHistogram;
}  // namespace measure_feature

// Bits of the active-function mask that the Measure page sets or reads.
namespace measure_function {
inline constexpr uint64_t kDvm = 0x80000;
inline constexpr uint64_t kAllPara = 0x40000;
inline constexpr uint64_t kPassFailBoth = 0x1800;
// The YT cursor types; the types whose window the measurements can use.
inline constexpr uint64_t kCursorsOn =
    function_flag::kCursorTime | function_flag::kCursorVoltage | function_flag::kCursorScreen;
inline constexpr uint64_t kCursorModes =
    function_flag::kCursorTime | function_flag::kCursorScreen | function_flag::kCursorXyTime;
}  // namespace measure_function

// Percentages of the three thresholds.
namespace threshold_range {
inline constexpr int kLowerMin = 5;
inline constexpr int kLowerMax = 93;
inline constexpr int kMiddleMin = 6;
inline constexpr int kMiddleMax = 94;
inline constexpr int kUpperMin = 7;
inline constexpr int kUpperMax = 95;
inline constexpr int kDefaultLower = 10;
inline constexpr int kDefaultMiddle = 50;
inline constexpr int kDefaultUpper = 90;
}  // namespace threshold_range

// DVM alarm limits, in the unit of the DVM source.
inline constexpr double kLimitMax = 100.0;
inline constexpr double kLimitMin = -100.0;

// Histogram window limits (columns one pixel, rows two pixels each).
inline constexpr int kHistogramColumns = 700;
inline constexpr int kHistogramRows = 200;
