#pragma once
// Names shared by the horizontal system's source files: source checks, parameter ids and the
// FPGA registers it writes.

#include <array>
#include <cstdint>

#include "core/state/source_ids.h"
#include "core/state/sys_run_info.h"

namespace xsystem_detail {

inline constexpr int kRecordCount = static_cast<int>(kSourceCount);

// A horizontal record (0..10); anything beyond would address past the records.
inline bool IsRecord(int source) { return source >= 0 && source < kRecordCount; }

inline constexpr std::array<uint16_t, 2> kParamTimebaseIndex{42, 43};
inline constexpr std::array<uint16_t, 2> kParamTrigPos{46, 50};

inline constexpr int kPromptTimebaseLimit = 0;
inline constexpr int kPromptPreTriggerLimit = 4;
inline constexpr int kPromptZoomLimit = 5;

inline constexpr uint16_t kRegAcqSelect = 2;
inline constexpr uint16_t kRegSplitScreen = 4;
inline constexpr uint16_t kRegAcqModeCode = 40;
inline constexpr uint16_t kRegPrescale = 42;
inline constexpr uint16_t kRegDecimation = 44;
inline constexpr uint16_t kRegPreTrigger = 50;
inline constexpr uint16_t kRegDelay = 54;
inline constexpr uint16_t kRegReciprocal = 60;
inline constexpr uint16_t kRegEndMarker = 94;
inline constexpr uint16_t kRegDisplayFormat = 118;
inline constexpr uint16_t kRegXYFlag = 120;
inline constexpr uint16_t kRegReadLatch = 122;
inline constexpr uint16_t kRegDepthLow = 124;
inline constexpr uint16_t kRegDisplayWord = 126;
inline constexpr uint16_t kRegZoomOrXY = 130;
inline constexpr uint16_t kRegPixelDots = 132;
inline constexpr uint16_t kRegZoomStep = 136;
inline constexpr uint16_t kRegExportStart = 140;
inline constexpr uint16_t kRegZoomStart = 144;
inline constexpr uint16_t kRegExportGap = 152;
inline constexpr uint16_t kRegZoomDots = 156;
inline constexpr uint16_t kRegStartPixel = 164;
inline constexpr uint16_t kRegEndPixel = 166;
inline constexpr uint16_t kRegZoomFirstColumn = 168;
inline constexpr uint16_t kRegSettle = 170;
inline constexpr uint16_t kRegZoomLastColumn = 178;
inline constexpr uint16_t kRegHoldoff = 226;
inline constexpr uint16_t kRegInterpolate = 232;
inline constexpr uint16_t kRegZoomInterpolate = 234;
inline constexpr uint16_t kRegPixelsPerSample = 236;
inline constexpr uint16_t kRegZoomPixelsPerSample = 238;
inline constexpr uint16_t kRegInterpValue = 240;
inline constexpr uint16_t kRegZoomInterpValue = 242;
inline constexpr uint16_t kRegFineExport = 244;
inline constexpr uint16_t kRegZoomFine = 246;
inline constexpr uint16_t kRegRollWord = 248;
inline constexpr uint16_t kRegRollPrescale = 250;
inline constexpr uint16_t kRegRollCount = 252;
inline constexpr uint16_t kRegDepthHigh = 280;
inline constexpr uint16_t kRegDotMode = 288;
inline constexpr uint16_t kRegBusTiming = 300;
inline constexpr uint16_t kRegFixed516 = 516;
inline constexpr uint16_t kRegFixed518 = 518;

// Function flags of the system state.
inline constexpr uint64_t kFuncRoll = 0x2;
inline constexpr uint64_t kFuncXY = 0x4;

// The FPGA's delay counter ticks every 4 ns.
inline constexpr double kTickSeconds = 4e-9;
inline constexpr double kPsPerSecond = 1e12;
// Registers 226/228 while frames are being counted.
inline constexpr uint16_t kFramesCountedHoldoff = 20;

inline constexpr int16_t kWaveTypeNormal = 1;
inline constexpr int16_t kWaveTypeSlow = 3;

}  // namespace xsystem_detail
