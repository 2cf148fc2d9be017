#pragma once
// Self-calibration: for every volts/div step of both channels, the offset-DAC codes that put
// the trace at three known levels; at the largest step also the EXT trigger DAC's centres.
// Runs to its end on the main thread, holding _SysMutex, with a progress pop-up; F2 cancels.

#include <cstdint>
#include <functional>

struct AcquisitionServices;

// What the page that starts the run gives it: the pop-up's texts (empty until it has some)
// and how its own pop-ups are closed at the end.
struct SelfCaliUtility {
    const char16_t* title = u"";
    const char16_t* message = u"";
    std::function<void()> clearPopups;
};

// The key code and count that started the run do not change what it does.
void SelfCali_Sure(const AcquisitionServices& services, const SelfCaliUtility& utility, int32_t keyCode,
                   int32_t count);

// The trigger DAC calibration of one source (0 CH1, 1 CH2, 2 EXT) at one volts/div index:
// 0, or -1 when the comparator never flipped in three tries.
int TrigCali(const AcquisitionServices& services, int src, int scaleIndex, int field);
