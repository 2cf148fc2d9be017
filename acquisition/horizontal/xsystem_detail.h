#pragma once
// Names shared by the horizontal system's source files: source checks and parameter ids.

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
