// The volts/div and vertical position knobs of the selected source. While an acquisition runs
// at a fast time base the hardware change waits in the ring for a safe point of the main loop;
// stopped, slow or in special modes it is applied at once.

#include "acquisition/capture/dso_core.h"
#include "acquisition/capture/dso_settings.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/vertical_tables.h"
#include "acquisition/vertical/ysystem.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "framework/tasks/page_event.h"
#include "pages/system/system_codes.h"
#include "pages/system/system_page.h"

namespace {

namespace key = system_key;
namespace sf = state_field;

// Time/div indexes: below the first a running acquisition defers its changes to the ring;
// from the second on an auto sweep rolls.
constexpr int kFirstSlowTimebase = 23;
constexpr int kFirstRollTimebase = 26;
// The channel page toggles coarse/fine on this event.
constexpr uint16_t kVernierToggleEvent = 2;
// Trigger couplings whose level does not follow the trace.
constexpr int16_t kCouplingAc = 1;
constexpr int16_t kCouplingLfReject = 3;

int32_t ChannelPage(int source) { return source == source_id::kCh1 ? task_id::kCh1 : task_id::kCh2; }

// What the knob decisions read on entry.
struct KnobContext {
    int source;
    int timebase;
    int16_t sweep;
    int16_t multiScope;
    int16_t status;
    bool rollIndependent;
};

KnobContext ReadContext(const AcquisitionServices& s)
{
    KnobContext c{};
    c.source = s.state.GetActiveCh();
    c.multiScope = s.state.GetMultiScope();
    const int record = c.multiScope == 1 || !IsChannel(c.source) ? c.source : 0;
    c.timebase = s.horizontal.GetTimebaseIndex(record);
    c.sweep = s.state.GetTrigSweep();
    c.status = s.state.GetRunStatus(0);
    c.rollIndependent = s.state.GetIndependentMode() != 0 && s.state.GetRollMode() != 0;
    return c;
}

bool StoppedOrScanning(int16_t status) { return status == run_status::kStop || status == run_status::kScan; }

// The two sources of the trigger types that compare two inputs.
bool UsesTwoSources(int16_t type)
{
    switch (type) {
    case 6:
    case 8:
    case 9:
    case 11:
    case 13:
    case 14:
        return true;
    default:
        return false;
    }
}

bool FeedsTrigger(const AcquisitionServices& s, int ch)
{
    if (s.trigger.GetSource() == ch)
        return true;
    if (!UsesTwoSources(s.state.GetTrigType()))
        return false;
    return Load(s.runInfo.bytes, sf::kTrigFirstSource) == ch || Load(s.runInfo.bytes, sf::kTrigSecondSource) == ch;
}

// Position push on CH1/CH2: the trace back to the centre, the trigger level keeping its place
// on the trace when the channel feeds the trigger.
void CentreChannel(TaskForSystem& page, const AcquisitionServices& s, const KnobContext& c)
{
    const int ch = c.source;
    const int keptTrigSource = s.trigger.GetSource();
    const int16_t coupling = s.state.GetTrigCoupling();
    const bool levelFollows = FeedsTrigger(s, ch) && coupling != kCouplingAc && coupling != kCouplingLfReject;
    if (levelFollows) {
        s.trigger.SetSource(ch);
        s.trigger.StepLevel(kCentrePosition - s.vertical.GetChPos(ch));
    }

    const auto source = static_cast<int16_t>(ch);
    if (StoppedOrScanning(c.status)) {
        s.vertical.SetChPos(ch, kCentrePosition);
        s.vertical.AdjustChPos(ch, 0);
    } else if (c.status == run_status::kReady || c.status == run_status::kWait) {
        s.state.SetRunStatus(0, run_status::kWait);
        s.vertical.SetChPos(ch, kCentrePosition);
        s.vertical.AdjustChPos(ch, 0);
        s.state.SetRunStatus(0, run_status::kReady);
        page.PostSystemKeyEvent(key::kPositionPush, source, 0, run_status::kReady);
        page.PostSystemKeyEvent(key::kTimebaseLeft, source, 0, run_status::kReady);
    } else {
        s.state.SetRunStatus(0, run_status::kWait);
        s.vertical.SetChPos(ch, kCentrePosition);
        s.state.SetRunStatus(0, run_status::kArmed);
        page.PostSystemKeyEvent(key::kPositionPush, source, 0, run_status::kArmed);
    }

    if (levelFollows)
        s.trigger.SetSource(keptTrigSource);
}

}  // namespace

void TaskForSystem::VerticalKnob(int32_t code, int32_t count)
{
    const AcquisitionServices& s = services_;
    const KnobContext c = ReadContext(s);
    const auto source = static_cast<int16_t>(c.source);
    const auto keyCode = static_cast<int16_t>(code);
    const auto setStatus = [&s](int16_t status) { s.state.SetRunStatus(0, status); };

    if (c.status != run_status::kStop && c.rollIndependent)
        s.core.ResetScanCount();

    switch (code) {
    case key::kVoltsLeft:
    case key::kVoltsRight: {
        // One scale step per event whatever the count.
        const int step = count == 0 ? 0 : code == key::kVoltsLeft ? 1 : -1;
        if (c.source > 1 || c.rollIndependent || StoppedOrScanning(c.status)) {
            s.vertical.StepChScale(c.source, step);
        } else if (c.status == run_status::kReady) {
            setStatus(run_status::kWait);
            s.vertical.StepChScale(c.source, step);
            setStatus(run_status::kReady);
            PostSystemKeyEvent(keyCode, source, 0, run_status::kArmed);
            PostSystemKeyEvent(key::kTimebaseLeft, source, 0, run_status::kReady);
        } else if (c.timebase < kFirstSlowTimebase) {
            PostSystemKeyEvent(keyCode, source, static_cast<int16_t>(step), run_status::kArmed);
        } else {
            setStatus(run_status::kStop);
            s.vertical.StepChScale(c.source, step);
            setStatus(run_status::kArmed);
            PostSystemKeyEvent(keyCode, source, 0, run_status::kArmed);
        }
        break;
    }
    case key::kVoltsPush:
        if (IsChannel(c.source))
            SendPageEvent(s.tasks, ChannelPage(c.source), system_event::kItem, kVernierToggleEvent, 0);
        break;
    case key::kPositionLeft:
    case key::kPositionRight: {
        const int step = code == key::kPositionRight ? count : -count;
        if (c.multiScope == 1) {
            s.vertical.AdjustChPos(c.source, step);
            NotifyChannelPage(c.source);
        } else if (StoppedOrScanning(c.status) || c.source > 1 ||
                   (c.timebase >= kFirstRollTimebase && c.sweep == kSweepAuto)) {
            s.vertical.AdjustChPos(c.source, step);
        } else if (c.timebase < kFirstSlowTimebase) {
            if (c.status == run_status::kReady || c.status == run_status::kWait ||
                c.status == run_status::kTimeStamped) {
                setStatus(run_status::kWait);
                s.vertical.AdjustChPos(c.source, step);
                setStatus(run_status::kReady);
                PostSystemKeyEvent(keyCode, source, 0, run_status::kReady);
                PostSystemKeyEvent(key::kTimebaseLeft, source, 0, run_status::kReady);
            } else {
                PostSystemKeyEvent(keyCode, source, static_cast<int16_t>(step), run_status::kArmed);
            }
        } else {
            setStatus(run_status::kWait);
            s.vertical.AdjustChPos(c.source, step);
            PostSystemKeyEvent(keyCode, source, 0, run_status::kArmed);
        }
        break;
    }
    case key::kPositionPush:
        if (!IsChannel(c.source)) {
            s.vertical.SetChPos(c.source, kCentrePosition);
            break;
        }
        CentreChannel(*this, s, c);
        break;
    default:
        break;
    }

    if (c.source == source_id::kMath)
        SendPageEvent(s.tasks, task_id::kMath, system_event::kRefresh, 0, 0);
    s.state.ClearTrigLevelActive();
}
