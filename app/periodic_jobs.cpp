/*
 * Decides from optional time stamps which jobs a pass owes, while delayed bus writes are flushed
 * on every call. Each job is stamped after its work, so the time it took does not count towards
 * the next period.
 */
#include "app/periodic_jobs.h"

#include "core/fpga/fpga_bus.h"
#include "core/panel/front_panel.h"
#include "core/state/sys_run_state.h"
#include "framework/scpi/scpi.h"
#include "platform/clock.h"
#include "platform/fpga_registers.h"
#include "remote/usb_device_state.h"

namespace {

constexpr int64_t kStatusPeriodMs = 300;
constexpr int64_t kClockPeriodMs = 1000;
constexpr int64_t kLockPeriodMs = 3000;

}  // namespace

bool PeriodicJobs::Due(const std::optional<int64_t>& stamp, int64_t now, int64_t periodMs)
{
    // The comparison is strict: with a period of 300, an age of 300 ms is not due but 301 is.
    return !stamp || now - *stamp > periodMs;
}

void PeriodicJobs::RunPeriodicJobs()
{
    SysRunState& state = *r_.state;
    Clock& clock = *r_.clock;
    const int64_t now = clock.NowMs();
    // A key in this pass postpones the status poll until the keys pause.
    if (state.IsUiBusy())
        statusStamp_ = now;
    if (Due(statusStamp_, now, kStatusPeriodMs)) {
        PollTriggerStatus();
        if (r_.bus->ReadReg(fpga_reg::kFrameDone) == 1)
            state.SetSettledFlag();
        statusStamp_ = clock.NowMs();
    }
    if (Due(clockStamp_, now, kClockPeriodMs)) {
        state.StampClock();
        clockStamp_ = clock.NowMs();
    }
    r_.bus->FlushCoalesced();
    // Unlike Due, this includes the limit: exactly 3000 ms is enough.
    if (!lockStamp_ || now - *lockStamp_ >= kLockPeriodMs) {
        if (r_.engine->GetLockOwner() == kScpiLockOwnerUsb && r_.usbDeviceState->load() == usb_device_state::kOpened) {
            r_.panel->UnlockAllKeys();
            r_.engine->SetLockOwner(kScpiLockOwnerNone);
        }
        lockStamp_ = clock.NowMs();
    }
}
