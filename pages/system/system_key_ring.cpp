/*
 * Queues knob changes and requests in a ring and applies them later in one pass.
 * PostSystemKeyEvent adds or merges an event; RunSystemKeyEvents has ProcessSystemKeyEvents empty
 * the ring, giving an event's status to the run state before the vertical, horizontal or FPGA call
 * it stands for. ringLast_ is -1 when the ring is empty, rises with each new slot and falls with
 * each event taken. The ring and its indexes need _SysMutex, which posting, clearing and
 * processing assert.
 */
#include <cassert>

#include "acquisition/capture/dso_core.h"
#include "acquisition/capture/dso_settings.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/source_ids.h"
#include "core/state/sys_mutex.h"
#include "core/state/sys_run_state.h"
#include "framework/tasks/page_event.h"
#include "pages/system/system_codes.h"
#include "pages/system/system_page.h"
#include "platform/clock.h"

namespace {

namespace key = system_key;

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kUsPerMs = 1000;

// Position knobs add up their steps; any other code keeps only its first queued event.
bool MergesSteps(int16_t code)
{
    return code == key::kPositionLeft || code == key::kPositionRight || code == key::kPreTrigLeft ||
           code == key::kPreTrigRight;
}

// Events applied while a frame is held or on hold need no wait for the FPGA.
bool AppliedOnHold(int16_t status)
{
    return status == run_status::kReady || status == run_status::kWait || status == run_status::kTimeStamped;
}

bool InRange(int16_t code, uint16_t first, uint16_t last) { return code >= first && code <= last; }

}  // namespace

// Drops the queued events unapplied; HorizontalKnob uses this when the time base turns slow under
// auto sweep.
void TaskForSystem::InitSystemKeyEvents()
{
    assert(_SysMutex().HeldByCurrentThread());
    ring_.fill(SystemKeyEvent{});
    ringWrite_ = 0;
    ringRead_ = 0;
    ringLast_ = -1;
    timedLast_ = -1;
}

// A full ring drops the event. Merged and dropped posts leave lastPostTimeMs_ alone.
void TaskForSystem::PostSystemKeyEvent(int16_t code, int16_t source, int16_t step, int16_t status)
{
    assert(_SysMutex().HeldByCurrentThread());
    if (QueuedEvents() >= kSystemRingSlots)
        return;
    // An offset event names its channel in source, which the search does not compare, so each one
    // gets its own slot.
    if (code != key::kOffsetDac) {
        for (int i = 0; i < QueuedEvents(); ++i) {
            SystemKeyEvent& queued = ring_[static_cast<size_t>((ringRead_ + i) % kSystemRingSlots)];
            if (queued.code != code)
                continue;
            // A queued -5 and a new -5 become -10; the first event's source and status stay.
            if (MergesSteps(code))
                queued.step = static_cast<int16_t>(queued.step + step);
            return;
        }
    }
    const int64_t nowMs = services_.clock.NowMs();
    SystemKeyEvent& slot = ring_[static_cast<size_t>(ringWrite_)];
    slot = SystemKeyEvent{code, source, step, status, 0, 0};
    // A clock of 12345 ms is kept as 12 s and 345000 us.
    if (status == run_status::kTimeStamped) {
        slot.seconds = static_cast<uint32_t>(nowMs / kMsPerSecond);
        slot.microseconds = static_cast<uint32_t>(nowMs % kMsPerSecond * kUsPerMs);
    }
    ringWrite_ = (ringWrite_ + 1) % kSystemRingSlots;
    ++ringLast_;
    lastPostTimeMs_ = nowMs;
}

// A negative result, from an empty ring or a pass that ends with an offset correction, asks for no
// redraw and keeps the new-frame mark.
int32_t TaskForSystem::RunSystemKeyEvents()
{
    const int32_t result = ProcessSystemKeyEvents();
    if (result >= 0) {
        services_.state.RequestRedraw();
        services_.core.ClearNewFrame();
    }
    return result;
}

int32_t TaskForSystem::ProcessSystemKeyEvents()
{
    assert(_SysMutex().HeldByCurrentThread());
    if (ringLast_ < 0)
        return -1;
    SysRunState& state = services_.state;
    Xsystem& horizontal = services_.horizontal;
    // Read before the loop, because the events' own statuses overwrite it; the trigger-level
    // branch needs the status from before the pass.
    const int16_t runStatus = state.GetRunStatus(0);
    const int32_t last = ringLast_;
    const int16_t zoom = state.GetZoomMode();
    const int16_t acqMode = state.GetAcqMode();
    const int16_t timeBaseMode = state.GetTimeBaseMode();
    const int16_t sweep = state.GetTrigSweep();
    bool scaleChanged = false;

    while (ringLast_ >= 0) {
        SystemKeyEvent& slot = ring_[static_cast<size_t>(ringRead_)];
        const SystemKeyEvent ev = slot;
        slot.code = key::kFreeSlot;
        ringRead_ = (ringRead_ + 1) % kSystemRingSlots;
        --ringLast_;
        // The poster's status takes effect before the change is applied. An offset correction must
        // leave the run status as it is.
        if (ev.code != key::kFreeSlot && ev.code != key::kOffsetDac)
            state.SetRunStatus(0, ev.status);

        if (InRange(ev.code, key::kVoltsLeft, key::kVoltsRight)) {
            services_.vertical.StepChScale(ev.source, ev.step);
            NotifyChannelPage(ev.source);
            if (!AppliedOnHold(ev.status))
                services_.bus.WaitStateReady();
            if (sweep != kSweepAuto)
                state.SetRunStatus(0, run_status::kReady);
            scaleChanged = true;
        } else if (InRange(ev.code, key::kPositionLeft, key::kPositionPush)) {
            services_.vertical.AdjustChPos(ev.source, ev.step);
            NotifyChannelPage(ev.source);
        } else if (InRange(ev.code, key::kPreTrigLeft, key::kPreTrigPush)) {
            // Step 0 is normal here: the knob has already set the position and only needs it
            // applied.
            if (zoom == 0)
                horizontal.ApplyTrigDelay(ev.source, ev.step);
            else
                horizontal.ApplyZoomWindow(ev.source, ev.step);
            services_.bus.ResetAcquire();
        } else if (InRange(ev.code, key::kTimebaseLeft, key::kTimebaseRight)) {
            if (zoom == 0) {
                horizontal.StepTimebase(ev.source, ev.step);
                if (timeBaseMode != 0)
                    horizontal.ApplyWindowTimebase(ev.source, ev.step);
            } else {
                horizontal.ApplyWindowTimebase(ev.source, ev.step);
                if (acqMode == acq_mode::kAverage)
                    horizontal.StepTimebase(ev.source, 0);
            }
            if (!AppliedOnHold(ev.status))
                services_.bus.WaitStateReady();
            scaleChanged = true;
        } else if (ev.code == key::kTimebasePush) {
            if (ev.status == run_status::kReady || ev.status == run_status::kWait)
                services_.bus.ResetAcquire();
        } else if (InRange(ev.code, key::kTrigLevelLeft, key::kTrigLevelPush)) {
            if (runStatus != run_status::kStop)
                services_.bus.ResetAcquire();
        } else if (ev.code == key::kOffsetDac) {
            // The temperature thread stored the correction before posting; the DAC takes it.
            services_.vertical.ApplyOffsetDac(ev.source);
            // A lone correction ends the pass here, with no redraw.
            if (ringLast_ < 0)
                return -1;
        }
    }

    const int16_t sweepNow = state.GetTrigSweep();
    // With an on mask of 3 and a fetch mask of 2 only channel 1's copy is cleared, and the fetch
    // mask then goes to 0. Under normal and single sweep this block leaves copies and mask alone.
    if (scaleChanged && sweepNow != kSweepNormal && sweepNow != kSweepSingle) {
        DsoCore& core = services_.core;
        const uint16_t onMask = state.GetSourceOnMask();
        const uint32_t fetchMask = core.GetQueryFetchMask();
        for (int ch = 0; ch < kInputChannels; ++ch) {
            const uint32_t bit = 1u << ch;
            if ((onMask & bit) != 0 && (fetchMask & bit) != 0) {
                core.ClearChCopy(ch);
                state.SetAwaitFreshFrame(1);
            }
        }
        core.SetQueryFetchMask(0);
        SendPageEvent(services_.tasks, task_id::kMeasure, system_event::kRefresh, 0, 0);
    }
    // The number of events at entry less one: a single event returns 0.
    return last;
}

int32_t TaskForSystem::RunSystemTimedEvents() { return -1; }
