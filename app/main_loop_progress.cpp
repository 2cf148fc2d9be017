#include "app/main_loop_progress.h"

#include <cassert>
#include <cstdio>

#include "core/panel/front_panel.h"
#include "core/state/sys_mutex.h"
#include "framework/tasks/sys_mutex_wait.h"

namespace {

// An auto set-up or a self-calibration step is over in seconds; this leaves the transport's
// own cap room to send the answer.
constexpr int64_t kHandledKeysCapMs = 30000;
constexpr uint64_t kPassesAfterTheLastKey = 2;

void ReportGivingUp(const char* what)
{
    std::printf("*OPC?: the main loop has not %s within %lld ms\n", what, static_cast<long long>(kHandledKeysCapMs));
    std::fflush(stdout);
}

}  // namespace

void MainLoopProgress::WaitForKeysHandled(const FrontPanel& panel, Clock& clock) const
{
    assert(_SysMutex().HeldByCurrentThread());
    const uint64_t queued = panel.KeyEventsQueued();
    if (!WaitWithoutSysMutex(clock, [&] { return panel.KeyEventsTaken() >= queued; }, kHandledKeysCapMs)) {
        ReportGivingUp("taken the keys posted before");
        return;
    }
    const uint64_t target = passesEnded_ + kPassesAfterTheLastKey;
    if (!WaitWithoutSysMutex(clock, [&] { return passesEnded_ >= target; }, kHandledKeysCapMs))
        ReportGivingUp("ended its passes");
}
