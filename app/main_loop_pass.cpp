/*
 * Runs the instrument's main loop, one pass at a time under the system mutex. An active self-test
 * or a refused key ends a pass early; otherwise the pass takes one of three ways: reading a slow
 * time base, dropping a stopped scan or running the normal acquisition step. Page hooks, drawing
 * and periodic jobs follow in each of these cases. The run status kept in MainLoopState carries
 * over to the next pass, where it decides whether a scan may be dropped.
 */
#include "app/main_loop_pass.h"

#include <mutex>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/vertical/ysystem.h"
#include "app/acquisition_step.h"
#include "app/key_routing.h"
#include "core/state/sys_mutex.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "framework/tasks/task_manager.h"
#include "platform/clock.h"
#include "remote/utility_tick.h"

namespace {

constexpr int16_t kSweptWaveType = 1;
constexpr int kConsumerPassBits = 4;

bool SelfTestActive(const SysRunState& state)
{
    return state.GetKeyTestMode() != 0 || state.GetLedTestMode() != 0 || state.GetScreenTestMode() != 0;
}

// Pass step 5: slow time bases read their points as they come; true when it ran.
bool ReadSlowTimebase(const Instrument& parts)
{
    SysRunState& state = parts.state;
    if (state.GetWaveType() != wave_type::kSlow || state.GetRunStatus(0) == run_status::kStop)
        return false;
    // Roll mode 0 selects ReadRollData and any other value ReadScanData.
    if (state.GetRollMode() == 0)
        parts.core.ReadRollData();
    else
        parts.core.ReadScanData();
    state.RequestRedraw();
    parts.vertical.LatchAcqSettings();
    parts.horizontal.LatchAcqSettings(kRecord0);
    return true;
}

// Pass step 6: a full scan buffer of a stopped independent roll is dropped; true when it was.
bool DropStoppedScan(const Instrument& parts, int16_t lastRunStatus)
{
    SysRunState& state = parts.state;
    // The status comes from an earlier pass, not from the current state, so the stop must already
    // have been recorded before the buffer is reset.
    if (lastRunStatus != run_status::kStop || state.GetIndependentMode() == 0 || state.GetRollMode() == 0 ||
        parts.core.IsScanFull() == 0 || state.GetWaveType() != kSweptWaveType)
        return false;
    parts.drawer.ResetWaveBuffer();
    return true;
}

void RunPageHooksAndDraw(const Instrument& parts, const MainLoopServices& services)
{
    parts.core.ProcessFrame();
    if (services.checkUDiskNotice)
        services.checkUDiskNotice();
    NotifyUtilityTick(parts.tasks);
    parts.tasks.RunDataProcess();
    if (parts.state.IsCymometerOn() && services.readCymometer)
        services.readCymometer();
    parts.core.SetConsumerBits(kConsumerPassBits);
    parts.drawer.DrawScreen();
    if (services.runPeriodicJobs)
        services.runPeriodicJobs();
    // Cleared last because RunPeriodicJobs reads this flag to postpone its status poll; clearing
    // it sooner would hide a key routed in this pass.
    parts.state.ClearUiBusy();
}

PassEnd RunPassSteps(const Instrument& parts, MainLoopState& loop, const MainLoopServices& services)
{
    if (SelfTestActive(parts.state)) {
        if (services.runTestScreens)
            services.runTestScreens();
        return PassEnd::SelfTest;
    }
    CurrentKeyEvent key;
    if (RouteOneKey(parts, loop.keyBuffer, key) == KeyStep::Locked)
        return PassEnd::KeyLocked;
    // Called without a key too: the code is then 0.
    parts.core.TrackKnobTurn(key.code);

    // The order matters: the scan test is skipped once slow points were read, and acquisition runs
    // only when both return false. In the other two cases lastRunStatus keeps its old value.
    if (!ReadSlowTimebase(parts) && !DropStoppedScan(parts, loop.lastRunStatus)) {
        const uint16_t pending = parts.core.GetPendingMask();
        loop.lastRunStatus = parts.state.GetRunStatus(0);
        // With the settled flag at 0, the stored run status taken above stands; otherwise the
        // acquisition step's result replaces it.
        if (parts.state.GetSettledFlag() != 0)
            loop.lastRunStatus = RunAcquisitionStep(parts, services, pending);
    }
    RunPageHooksAndDraw(parts, services);
    return PassEnd::Done;
}

}  // namespace

PassEnd RunMainLoopPass(const Instrument& parts, MainLoopState& loop, const MainLoopServices& services)
{
    // The SCPI jobs that set the test flags hold the lock too.
    const std::lock_guard lock(_SysMutex());
    const PassEnd end = RunPassSteps(parts, loop, services);
    // Still under the mutex, which guards the pass counter behind this callback, and reached after
    // self-test and locked-key passes as well.
    if (services.passEnded)
        services.passEnded();
    return end;
}

void RunMainLoop(const Instrument& parts, const MainLoopServices& services)
{
    MainLoopState loop;
    for (;;) {
        switch (RunMainLoopPass(parts, loop, services)) {
        case PassEnd::Done:
            // The pass released the mutex on returning, so other threads can take it during this
            // sleep.
            parts.clock.SleepFor(kPassSleepMs);
            break;
        case PassEnd::KeyLocked:
            break;
        case PassEnd::SelfTest:
            parts.clock.SleepFor(kSelfTestSleepMs);
            break;
        }
    }
}
