#pragma once
// The codes of a run as the system state keeps them: the run status of each acquisition, the
// trigger sweep and the acquisition mode.

#include <cstdint>

namespace run_status {
inline constexpr int16_t kArmed = 0;
inline constexpr int16_t kAuto = 1;
inline constexpr int16_t kTriged = 2;
inline constexpr int16_t kReady = 3;
inline constexpr int16_t kStop = 4;
inline constexpr int16_t kScan = 5;
inline constexpr int16_t kReset = 6;
inline constexpr int16_t kReplay = 7;
// While the time base is re-applied to the frame in memory, which stays on screen.
inline constexpr int16_t kWait = 8;
// A time-base change queued by the knob outside auto sweep; its event carries the time.
inline constexpr int16_t kTimeStamped = 9;
inline constexpr int16_t kLast = kTimeStamped;
}  // namespace run_status

// The system state's wave type: how the frames of the current time base reach the screen.
namespace wave_type {
inline constexpr int16_t kDirect = 2;  // every frame read whole
inline constexpr int16_t kSlow = 3;    // roll and scan: the record fills from the roll index
}  // namespace wave_type

// Trigger sweeps.
inline constexpr int16_t kSweepAuto = 0;
inline constexpr int16_t kSweepNormal = 1;
inline constexpr int16_t kSweepSingle = 2;

// Trigger types from this one up are the serial buses, whose deep memory holds decoder records.
inline constexpr int16_t kFirstBusTriggerType = 12;

// Acquisition modes, 0 to 3.
namespace acq_mode {
inline constexpr int16_t kNormal = 0;
inline constexpr int16_t kPeakDetect = 1;
inline constexpr int16_t kAverage = 3;
inline constexpr int16_t kLast = kAverage;
}  // namespace acq_mode
