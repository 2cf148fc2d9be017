#pragma once
// The stages of self-calibration around its searches: the instrument set up for the run, the
// pop-up, and the settings put back however the run ended.

#include <cstdint>

struct AcquisitionServices;
struct SelfCaliUtility;

// Active-function bit of a running self-calibration.
inline constexpr uint64_t kSelfCaliRunning = 0x80;

// Both channels on at the largest volts/div step.
void SwitchOnBothChannels(const AcquisitionServices& services);
// Edge trigger on auto at 1 us/div, both channels DC, bandwidth-limited, in volts; the
// memory-depth code the run found, to be put back.
int16_t SetUpSelfCali(const AcquisitionServices& services);
// The pop-up over the screen, without its progress bar.
void DrawSelfCaliPopup(const AcquisitionServices& services, const SelfCaliUtility& utility);
void ResetSelfCaliProgress(const AcquisitionServices& services);
void AdvanceSelfCaliProgress(const AcquisitionServices& services, int steps);
void FillSelfCaliProgress(const AcquisitionServices& services);
// Both channels at volts/div index `index`, applied.
void ApplyBothChannelsIndex(const AcquisitionServices& services, int index);
// What every run ends with, however it ended.
void RestoreAfterSelfCali(const AcquisitionServices& services, const SelfCaliUtility& utility, int16_t memDepth);
// The trigger coupling of the run information, as the front-end word takes it.
void StoreTriggerCoupling(const AcquisitionServices& services, int16_t coupling);
