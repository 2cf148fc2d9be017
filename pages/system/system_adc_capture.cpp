// One raw ADC capture into the display raster, with the check the ADC phase matching relies on.

#include <algorithm>
#include <vector>

#include "core/fpga/fpga_bus.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "pages/system/raw_frame_check.h"
#include "pages/system/system_page.h"
#include "platform/clock.h"
#include "platform/fpga_registers.h"

namespace {

static_assert(kRawFrameBytes == kDisplayFrameBytes);
static_assert(kRawFrameBytes == kDisplayRasterColumns * kDisplayRasterRows);

// The display word that makes the FPGA draw raw samples without fading.
constexpr uint16_t kRawCaptureDisplay = 10;
constexpr int kStatePolls = 5000;
constexpr int64_t kPollMs = 1;

bool WaitForReadyState(FpgaBus& bus, Clock& clock)
{
    for (int poll = 0; poll < kStatePolls; ++poll) {
        const int state = bus.ReadReg(fpga_reg::kSystemState);
        if (state >= 0 && ((state >> 8) & 0xF) == fpga_reg::kStateReady)
            return true;
        clock.SleepFor(kPollMs);
    }
    return false;
}

}  // namespace

int16_t TaskForSystem::AdcCaptureTest()
{
    FpgaBus& bus = services_.bus;
    bus.WriteReg(fpga_reg::kPersistence, kRawCaptureDisplay);
    bus.ResetAcquire();
    services_.clock.SleepFor(kPollMs);
    if (!WaitForReadyState(bus, services_.clock))
        return -1;

    bus.WriteReg(fpga_reg::kFrameDump, 1);
    std::vector<uint8_t> frame(kRawFrameBytes);
    const int read = bus.ReadFrame(std::span<uint8_t, kDisplayFrameBytes>(frame.data(), kDisplayFrameBytes));
    std::ranges::copy(frame, DisplayRaster.begin());
    bus.WriteReg(fpga_reg::kHold, 1);
    services_.state.ClearSettledFlag();
    bus.WriteReg(fpga_reg::kFrameDump, 0);

    // A frame that did not arrive whole says nothing about the ADC.
    if (read != static_cast<int>(kRawFrameBytes))
        return -1;
    return RawFrameIsClean(std::span<const uint8_t, kRawFrameBytes>(frame.data(), kRawFrameBytes)) ? 1 : -1;
}
