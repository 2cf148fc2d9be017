#pragma once
// The fixed numbers of self-calibration: the three screen levels the offset DAC is searched
// for, how the search steps, and the pause the trigger comparator needs after each DAC step.

#include <array>
#include <cstdint>

#include "core/state/volts_codes.h"

inline constexpr int CaliMidTarget = kCentrePosition;
inline constexpr int CaliUpDelta = 75;
inline constexpr int CaliDownDelta = 75;
inline constexpr int DacCoarseThreshold = 10;
inline constexpr int DacCoarseStep = 10;
inline constexpr int DacFineStep = 1;
inline constexpr int TrigStepDelayUs = 5000;

namespace self_cali {

inline constexpr int kUpTarget = CaliMidTarget + CaliUpDelta;
inline constexpr int kDownTarget = CaliMidTarget - CaliDownDelta;

// Volts/div indices: the search starts at the largest step and ends at the lowest one.
inline constexpr int kFirstIndex = 16;
inline constexpr int kLowestIndex = 3;
inline constexpr int kLowestIndexFactory = 6;
// The input check looks for a signal from this index up.
inline constexpr int kFirstCheckedIndex = 8;
inline constexpr int kSignalSwing = 50;
inline constexpr int64_t kInputCheckMs = 11000;
inline constexpr int kCheckTimebaseIndex = 25;

// The offset search: register 804 every 10 ms, 2000 polls at most; a noisy level can swing
// around its target for ever, so one search gives up after 500 passes (coarse steps cross
// the DAC's range in 410).
inline constexpr int kFramePolls = 2000;
inline constexpr int64_t kFramePollMs = 10;
inline constexpr int kMaxSearchPasses = 500;

// The trigger comparator search.
inline constexpr int kTriggerSearchSteps = 4096;
inline constexpr int kTriggerOvershoot = 100;
inline constexpr int kTriggerTries = 3;
inline constexpr uint16_t kTriggerStartCode = 1350;
inline constexpr int16_t kTriggerUpWord = 75;
inline constexpr int16_t kTriggerDownWord = -75;

// Keys and results.
inline constexpr uint8_t kF2Key = 34;
inline constexpr int kCancelled = -2;
inline constexpr int kFailed = -1;
inline constexpr int kDacBeyondRange = -2;

// Prompts.
inline constexpr int32_t kPromptSignalPresent = 172;
inline constexpr int32_t kPromptFailed = 93;
inline constexpr int32_t kPromptSuccess = 94;
inline constexpr int32_t kPromptCancelled = 95;

// After a failure the prompt is shown again every second until a key comes, 10 s at most.
inline constexpr int64_t kFailurePromptMs = 1000;
inline constexpr int64_t kFailureKeyPollMs = 50;
inline constexpr int64_t kFailureWaitMs = 10000;

// The volts/div names of the log, indexed like the volts/div table.
inline constexpr std::array<const char*, 20> kVoltsDivNames = {
    "100uV", "200uV", "500uV", "1mV",  "2mV", "5mV", "10mV", "20mV", "50mV", "100mV",
    "200mV", "500mV", "1.0V",  "2.0V", "5.0V", "10V", "20V",  "50V",  "100V", "200V",
};

}  // namespace self_cali
