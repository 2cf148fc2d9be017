/*
 * Turns time-base and position key codes into changes of the horizontal record. Each call builds a
 * HorizontalKnobAction that reads the run state once; one of its methods then tests its cases from
 * top to bottom and returns at the first that fits, so the order of the tests decides which rule
 * wins. A change is applied at once through Xsystem, left to the system key ring as a step, or
 * both: applied here and queued with step 0, so that the ring runs its branch with no further
 * step.
 */
#include "pages/system/system_page.h"

#include <algorithm>
#include <cstdint>

#include "acquisition/capture/dso_core.h"
#include "acquisition/capture/dso_settings.h"
#include "acquisition/horizontal/xsystem.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_table.h"
#include "pages/system/system_codes.h"
#include "platform/clock.h"

namespace {

namespace key = system_key;

// From this time/div index on the screen fills slowly, point by point.
constexpr int kSlowTimebase = 26;
// With auto sweep at or above this index a running position change is treated as auto mode.
constexpr int kPositionAutoTimebase = 23;
// The horizontal page's item that switches the zoom window.
constexpr uint16_t kZoomItem = 1;
constexpr uint64_t kFuncRollDisplay = 0x2;
// Far from the trigger the record is re-programmed at once instead of at the next pass.
constexpr double kFarOffsetSeconds = 0.8;
// The second acquisition needs a moment after its time/div index moved.
constexpr int64_t kMultiScopeSettleMs = 10;
// A queued position step grows by at most this many counts per post.
constexpr int kMaxCountsPerPost = 5;
// A key carries its count in 16 bits.
constexpr int32_t kMaxKeyCount = 0xFFFF;
// Key presses with larger counts move faster.
constexpr int kFastKeyCount = 10;
constexpr int kFastKeyFactor = 2;
constexpr int kFastZoomKeyCount = 11;
constexpr float kNarrowZoomWindowPx = 30.0f;
constexpr int kFastZoomKeyFactor = 10;
constexpr int kFastReferenceKeyCount = 15;

// One way of turning the time-base knob. Up (76, and 277 with no step) re-applies the zoom
// window with auto sweep and empties the ring once the time base is slow; down only steps.
struct TimebaseTurn {
    // Code put in the ring. 277 queues as 76, since the ring's time-base branch takes only 76 and
    // 77.
    int16_t queuedCode;
    int step;
    // 25 for up and 26 for down: a step up from 25 already lands on the slow index 26.
    int applyAtOnceFrom;  // auto sweep from this index: applied at once
    bool up;
};

constexpr TimebaseTurn TurnFor(int32_t code)
{
    switch (code) {
    case key::kTimebaseLeft:
        return {key::kTimebaseLeft, 1, kSlowTimebase - 1, true};
    case key::kTimebaseScpi:
        return {key::kTimebaseLeft, 0, kSlowTimebase - 1, true};
    default:
        return {key::kTimebaseRight, -1, kSlowTimebase, false};
    }
}

// What the knob reads on entry, and the horizontal record it acts on.
class HorizontalKnobAction {
public:
    // Fields are initialised in the order of their declarations: record_ needs multiScope_ and
    // reference_, and tb_ needs record_, so that order must stay. A negative count becomes 0.
    HorizontalKnobAction(TaskForSystem& page, int32_t count, uint32_t keyFlags)
        : page_(page),
          services_(page.Services()),
          state_(services_.state),
          x_(services_.horizontal),
          count_(std::clamp(count, 0, kMaxKeyCount)),
          fromKey_((keyFlags & 0xFF) == 0),
          src_(state_.GetActiveCh()),
          multiScope_(state_.IsMultiScope() != 0),
          reference_(!IsChannel(src_) && src_ != source_id::kMath),
          record_(multiScope_ || reference_ ? src_ : 0),
          tb_(multiScope_ ? x_.GetAcqTimebaseIndex(src_) : x_.GetTimebaseIndex(record_)),
          zoom_(state_.GetZoomMode()),
          status_(state_.GetRunStatus(0)),
          xy_(state_.GetTimeBaseMode()),
          sweep_(state_.GetTrigSweep()),
          functions_(state_.GetFuncActive()),
          rollOn_(state_.GetRollMode() != 0)
    {
    }

    void TurnTimebase(const TimebaseTurn& turn);
    void ToggleZoom();
    void MovePosition(int32_t code);
    void CentrePosition();

private:
    // The zoom window, not the main time base, takes the change.
    bool WindowTakesChange() const { return zoom_ != 0 && xy_ != 1; }
    void ApplyTimebase(int step)
    {
        if (WindowTakesChange())
            x_.ApplyWindowTimebase(record_, step);
        else
            x_.StepTimebase(record_, step);
    }
    void MoveView(int step)
    {
        if (WindowTakesChange())
            x_.ApplyZoomWindow(record_, step);
        else
            x_.ApplyTrigDelay(record_, step);
    }
    // The ring makes status the run status when it takes the event, just before it applies step.
    // Posting asserts that _SysMutex is held.
    void Queue(int32_t code, int16_t status, int step)
    {
        page_.PostSystemKeyEvent(static_cast<int16_t>(code), static_cast<int16_t>(record_),
                                 static_cast<int16_t>(step), status);
    }
    void SetStatus(int16_t status) { state_.SetRunStatus(0, status); }
    int PositionStepSize() const;

    TaskForSystem& page_;
    const AcquisitionServices& services_;
    SysRunState& state_;
    Xsystem& x_;
    const int32_t count_;
    const bool fromKey_;  // a key press, command or request rather than a turned knob
    const int src_;
    const bool multiScope_;
    const bool reference_;
    // Record 0 serves every source, except in multi-scope mode and for references, which use their
    // own.
    const int record_;
    const int tb_;
    const int16_t zoom_;
    // Run status on entry. SetStatus does not update it, so later tests and queued events still
    // see the old value.
    const int16_t status_;
    const int16_t xy_;
    const int16_t sweep_;
    const uint64_t functions_;
    const bool rollOn_;
};

void HorizontalKnobAction::TurnTimebase(const TimebaseTurn& turn)
{
    const int k = turn.step;
    services_.core.SetMathSyncFlag(1);
    services_.core.SetMathRedrawFlag(0);
    if (reference_) {
        x_.StepTimebase(src_, k);
        return;
    }
    if (state_.IsSingleSweepActive()) {
        SetStatus(run_status::kArmed);
        x_.StepTimebase(record_, k);
        return;
    }
    if (sweep_ == kSweepAuto && tb_ >= turn.applyAtOnceFrom) {
        if (!turn.up) {
            x_.StepTimebase(record_, k);
            return;
        }
        if (WindowTakesChange()) {
            x_.ApplyWindowTimebase(record_, k);
        } else {
            // The main step comes first; the zoom window is then re-applied with step 0 on the new
            // time base.
            x_.StepTimebase(record_, k);
            x_.ApplyWindowTimebase(record_, 0);
        }
        // Queued changes would re-apply a fast time base over the slow sweep.
        if (x_.GetTimebaseIndex(record_) >= kSlowTimebase)
            page_.InitSystemKeyEvents();
        return;
    }
    if (tb_ >= kSlowTimebase && sweep_ != kSweepAuto && status_ != run_status::kStop) {
        // The status is WAIT while the record changes and ARMED afterwards; the event carries step
        // 0 because the step is already made.
        SetStatus(run_status::kWait);
        ApplyTimebase(k);
        SetStatus(run_status::kArmed);
        Queue(turn.queuedCode, run_status::kArmed, 0);
        return;
    }
    if (status_ == run_status::kStop || status_ == run_status::kScan) {
        ApplyTimebase(k);
        return;
    }
    if (status_ == run_status::kReady || status_ == run_status::kWait) {
        SetStatus(run_status::kWait);
        ApplyTimebase(k);
        // The entry status goes into the event, so READY comes back when the ring runs; for both
        // statuses the ring skips its wait for the FPGA.
        Queue(turn.queuedCode, status_, 0);
        return;
    }
    if (x_.GetHorizOffset(record_) > kFarOffsetSeconds) {
        x_.StepTimebase(record_, k);
    } else if (zoom_ != 0) {
        // Nothing has moved yet: the ring makes the step. Time-base codes do not merge, so while
        // one is queued another of the same code adds nothing.
        Queue(turn.queuedCode, run_status::kArmed, k);
    } else if (multiScope_) {
        // Only the index moves here; the queued event then calls StepTimebase with step 0 if zoom
        // is still off.
        x_.StepTimebaseIndex(record_, k);
        Queue(turn.queuedCode, run_status::kArmed, 0);
        services_.clock.SleepFor(kMultiScopeSettleMs);
    } else {
        SetStatus(run_status::kWait);
        x_.StepTimebase(record_, k);
        SetStatus(run_status::kArmed);
        Queue(turn.queuedCode, run_status::kArmed, 0);
    }
}

// The switch itself is left to the horizontal page. The event queued after it carries the status
// read before the page was told; with function bit 0x2 set none is queued.
void HorizontalKnobAction::ToggleZoom()
{
    SendPageEvent(services_.tasks, task_id::kHorizontal, system_event::kItem, kZoomItem, 0);
    if ((functions_ & kFuncRollDisplay) != 0)
        return;
    // Applied in READY or WAIT it restarts the acquisition.
    Queue(key::kTimebasePush, status_, 0);
}

// A turned knob moves by its plain count. Without zoom a key count of 10 stays 10 and 11 becomes
// 22. With zoom a count of 11 becomes 110 if the window is under 30 pixels wide, and otherwise
// stays 11.
int HorizontalKnobAction::PositionStepSize() const
{
    if (!fromKey_)
        return count_;
    if (zoom_ != 0)
        return count_ >= kFastZoomKeyCount && x_.GetWindowWidthPx(record_) < kNarrowZoomWindowPx
                   ? kFastZoomKeyFactor * count_
                   : count_;
    return count_ > kFastKeyCount ? kFastKeyFactor * count_ : count_;
}

void HorizontalKnobAction::MovePosition(int32_t code)
{
    const int d = code == key::kPreTrigLeft ? -1 : 1;
    // Auto sweep from index 23 replaces a running status by AUTO, which has no case in the switch
    // below, so the move is queued rather than applied here.
    const int16_t s =
        tb_ >= kPositionAutoTimebase && sweep_ == kSweepAuto && status_ != run_status::kStop ? run_status::kAuto
                                                                                             : status_;
    if (reference_) {
        const int step = fromKey_ && count_ > kFastReferenceKeyCount ? kFastKeyFactor * count_ : count_;
        x_.ApplyTrigDelay(src_, d * step);
        return;
    }
    const int steps = PositionStepSize();
    if (zoom_ == 0 && sweep_ == kSweepAuto && tb_ >= kSlowTimebase) {
        x_.ApplyTrigDelay(record_, d * steps);
        return;
    }
    switch (s) {
    case run_status::kStop:
        MoveView(d * steps);
        return;
    case run_status::kArmed:
    case run_status::kReady:
    case run_status::kWait:
    case run_status::kTimeStamped:
        state_.SetRunStatus(record_, run_status::kWait);
        MoveView(d * steps);
        // The move is already made, so a time-base event with step 0 follows it. ARMED makes the
        // ring wait for the FPGA; the time-stamped status skips that wait and has the post record
        // its time.
        Queue(d < 0 ? key::kTimebaseLeft : key::kTimebaseRight,
              sweep_ == kSweepAuto ? run_status::kArmed : run_status::kTimeStamped, 0);
        return;
    case run_status::kScan:
        if (!rollOn_) {
            SetStatus(run_status::kStop);
            x_.ApplyTrigDelay(record_, d * steps);
            SetStatus(run_status::kArmed);
            Queue(code, run_status::kArmed, 0);
            return;
        }
        break;
    default:
        break;
    }
    // The cap holds per post, but the ring adds up the steps of a queued code: two left moves of 8
    // queue -5 each, -10 together.
    Queue(code, s, d * std::min(steps, kMaxCountsPerPost));
}

// The saved trigger position is used only for a stopped record with roll off and independent mode
// on.
void HorizontalKnobAction::CentrePosition()
{
    const bool restoreSaved = !rollOn_ && state_.GetIndependentMode() != 0;
    if (tb_ >= kSlowTimebase && sweep_ != kSweepAuto && status_ == run_status::kStop) {
        if (restoreSaved)
            x_.RestoreTrigPos();
        else
            x_.SetTrigPos(record_, horizontal_field::kCentreSample);
        x_.SetHorizOffset(record_, 0.0);
        x_.ApplyTrigDelay(record_, 0);
        return;
    }
    // Not armed, READY, stopped or time-stamped: set now, applied by the main loop.
    const bool acquiring = status_ != run_status::kArmed && status_ != run_status::kReady &&
                           status_ != run_status::kStop && status_ != run_status::kTimeStamped;
    if (IsChannel(src_) && acquiring) {
        if (zoom_ != 0) {
            x_.SetWindowPos(record_, 0);
        } else {
            x_.SetHorizOffset(record_, 0.0);
            x_.SetTrigPos(record_, horizontal_field::kCentreSample);
        }
        // Step 0 lets the ring apply the values just set, as a trigger delay or a zoom window.
        Queue(key::kPreTrigPush, run_status::kArmed, 0);
        return;
    }
    if (reference_) {
        x_.AlignRefPos(src_);
        x_.ApplyTrigDelay(src_, 0);
        return;
    }
    if (zoom_ != 0) {
        x_.SetWindowPos(record_, 0);
        x_.ApplyZoomWindow(record_, 0);
        return;
    }
    if (status_ == run_status::kStop) {
        if (restoreSaved) {
            x_.RestoreTrigPos();
            x_.RestoreSavedTrigPos(record_);
        } else {
            if (sweep_ == kSweepAuto && tb_ >= kSlowTimebase)
                x_.SetTrigPos(record_, horizontal_field::kCentreSample);
            x_.ResetTrigPos(record_);
        }
        x_.ApplyTrigDelay(record_, 0);
        return;
    }
    // Only a math source without zoom can get here in any other status, and it is left unchanged.
    if (status_ == run_status::kArmed || status_ == run_status::kReady || status_ == run_status::kTimeStamped) {
        state_.SetRunStatus(record_, run_status::kWait);
        x_.ResetTrigPos(record_);
        x_.SetTrigPos(record_, horizontal_field::kCentreSample);
        x_.SetAltTrigPos(record_, horizontal_field::kCentreSample);
        x_.ApplyTrigDelay(record_, 0);
        Queue(key::kPreTrigPush, run_status::kArmed, 0);
        x_.ApplyTrigDelay(record_, 0);
    }
}

}  // namespace

// The action object lives for one call, so each turn reads the state afresh. Callers must hold
// _SysMutex, as the ring calls assert it. With keyFlags 0, as HandleEvent passes, the count is
// taken as a key press and large position counts are multiplied.
void TaskForSystem::HorizontalKnob(int32_t code, int32_t count, uint32_t keyFlags)
{
    HorizontalKnobAction knob(*this, count, keyFlags);
    switch (code) {
    case key::kTimebaseLeft:
    case key::kTimebaseRight:
    case key::kTimebaseScpi:
        knob.TurnTimebase(TurnFor(code));
        break;
    case key::kTimebasePush:
        knob.ToggleZoom();
        break;
    case key::kPreTrigLeft:
    case key::kPreTrigRight:
        knob.MovePosition(code);
        break;
    case key::kPreTrigPush:
        knob.CentrePosition();
        break;
    default:
        break;
    }
}
