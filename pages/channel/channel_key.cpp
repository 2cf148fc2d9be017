// The channel key, the tail every page-handler code runs, the probe watcher, and the plain
// list items of the main page with its navigation items.

#include <cmath>

#include "acquisition/horizontal/xsystem.h"
#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "pages/channel/channel_codes.h"
#include "pages/channel/channel_menu.h"
#include "pages/channel/channel_page.h"
#include "pages/system/system_page.h"
#include "platform/fpga_registers.h"

namespace {

namespace ci = channel_item;

// An absolute tolerance, so rounding noise in the ratio does not count as a probe change.
constexpr double kRatioChange = 1e-8;
// With seven items to a menu page, item 7 lies on page 1.
constexpr int32_t kOffsetMenuPage = ci::kBias / kItemsPerMenuPage;

// Relies on the knob codes forming one unbroken range from kSelectLeft up to kSelect.
bool IsKnobCode(uint16_t code) { return code >= menu_key::kSelectLeft && code <= menu_key::kSelect; }

// Whatever is not CH1 maps to the CH2 page, so callers check IsChannel first.
int32_t ChannelPageOf(int source) { return source == source_id::kCh1 ? task_id::kCh1 : task_id::kCh2; }

}  // namespace

void TaskForChannel::OnPageKey(KeyArg key)
{
    if (key.code == layout_.key) {
        // ChannelKey ends in CommonTail itself, so returning here keeps the tail from running
        // twice.
        ChannelKey();
        return;
    }
    CommonTail(key);
}

// If the other source is active, the key turns this channel on. If this channel is active but its
// page was not in front, it only brings the page up. If the page was in front already, it switches
// the channel off. The early returns for help and for XY leave without CommonTail.
void TaskForChannel::ChannelKey()
{
    const AcquisitionServices& s = services_;
    SysRunState& state = s.state;
    const uint64_t functions = state.GetFuncActive();
    if ((functions & function_flag::kHelp) != 0) {
        SendHelpRequest(s.tasks, scratch_, layout_.key);
        return;
    }
    const bool xyMode = state.GetTimeBaseMode() == kTimeBaseModeXy;
    if ((functions & function_flag::kXY) != 0 && !xyMode) {
        Prompt(channel_prompt::kXyDisabled);
        return;
    }
    // Read before ShowTask brings this page up, because the switch-off below depends on which page
    // was there before the key.
    const int32_t previous = s.tasks.GetPrevTaskId();
    s.tasks.ShowTask(layout_.taskId, 0);

    const int other = 1 - Ch();
    bool switchedOff = false;
    if (state.GetActiveCh() != Ch()) {
        Hw(hw_cmd::kChannelOnOff, 1);
    } else {
        // XY needs both channels, so the active one cannot be switched off in that mode.
        if (xyMode) {
            Prompt(channel_prompt::kXyDisabled);
            return;
        }
        if (previous == layout_.taskId) {
            CloseOverlay();
            Hw(hw_cmd::kChannelOnOff, 0);
            HideLabelKeyboard();
            switchedOff = true;
            // Read after the switch-off command, to follow whatever source is active then. A
            // source that is not a channel would be taken for CH2 by ChannelPageOf, hence the
            // IsChannel test.
            const int selected = state.GetActiveCh();
            if (((state.GetSourceOnMask() >> other) & 1u) != 0 && IsChannel(selected))
                s.tasks.ShowTask(ChannelPageOf(selected), 0);
        }
    }

    const bool otherOn = ((state.GetSourceOnMask() >> other) & 1u) != 0;
    if (state.IsMultiScope() != 0) {
        // Trigger and scales follow a channel that is still on: switching CH1 off while CH2 is on
        // gives 1. If the other channel is off too, this channel is kept.
        const int c = switchedOff && otherOn ? other : Ch();
        s.trigger.SetSource(c);
        s.trigger.StepLevel(0);
        s.vertical.StepChScale(c, 0);
        s.horizontal.StepTimebase(c, 0);
    } else if (state.GetRunStatus(0) == run_status::kReady) {
        if (((state.GetSourceOnMask() >> Ch()) & 1u) != 0)
            s.vertical.StepChScale(Ch(), 0);
        // The time-base calls run with the status at Wait. READY has to be back before CommonTail,
        // which tests for it to choose between the system page and the hardware refresh.
        state.SetRunStatus(0, run_status::kWait);
        s.horizontal.StepTimebase(0, 0);
        s.horizontal.ApplyWindowTimebase(0, 0);
        state.SetRunStatus(0, run_status::kReady);
    } else {
        s.bus.WriteReg(fpga_reg::kAcquisitionSelect, static_cast<uint16_t>(Ch()));
        s.horizontal.StepTimebase(0, 0);
        s.horizontal.ApplyWindowTimebase(0, 0);
    }
    CommonTail(KeyArg{layout_.key, 1, 0});
}

// In READY the change goes to the system page as a key event. Otherwise the hardware is refreshed,
// except for the apply key, the menu key and the knob codes. The probe watcher runs in either
// case.
void TaskForChannel::CommonTail(KeyArg key)
{
    SysRunState& state = services_.state;
    if (Menu().GetPage() == kOffsetMenuPage)
        state.SetFKnobActive(1);
    if (state.GetRunStatus(0) == run_status::kReady)
        system_.PostSystemKeyEvent(kReadyRefreshKey, 0, 0, 0);
    else if (key.code != menu_key::kApply && key.code != menu_key::kMenu && !IsKnobCode(key.code))
        Hw(hw_cmd::kChannelRefresh, 0);
    ProbeWatcher();
}

void TaskForChannel::ProbeWatcher()
{
    const int code = services_.vertical.GetChProbe(Ch());
    const double ratio = services_.vertical.GetProbeRatio(Ch());
    const bool changed = code != lastProbeCode_ || std::fabs(ratio - lastProbeRatio_) > kRatioChange;
    // Both values are stored before the math test, so a change is reported once at most. One that
    // happens while the math trace is off is not reported later.
    lastProbeCode_ = code;
    lastProbeRatio_ = ratio;
    if (changed && (services_.state.GetSourceOnMask() & kMathOnBit) != 0)
        SendPageEvent(services_.tasks, scratch_, task_id::kMath, channel_event::kItem, channel_event::kMathRescale, 0);
}

void TaskForChannel::OnCoupling(KeyArg key)
{
    const auto value = static_cast<int>(Menu().ApplyKey(key, ci::kCoupling));
    Hw(hw_cmd::kCoupling, value);
    // The event carries the channel number, as both channel pages send to the same Utility page.
    SendPageEvent(services_.tasks, scratch_, task_id::kUtility, channel_event::kUtilityRefresh,
                  channel_event::kUtilityCoupling, static_cast<uint64_t>(Ch()));
}

void TaskForChannel::OnBwLimit(KeyArg key) { Hw(hw_cmd::kBwLimit, static_cast<int>(Menu().ApplyKey(key, ci::kBwLimit))); }

void TaskForChannel::OnVernier(KeyArg key) { Hw(hw_cmd::kVernier, static_cast<int>(Menu().ApplyKey(key, ci::kVernier))); }

void TaskForChannel::OnInvert(KeyArg key)
{
    const auto value = static_cast<int>(Menu().ApplyKey(key, ci::kInvert));
    Hw(hw_cmd::kInvert, value);
    const int16_t status = services_.state.GetRunStatus(0);
    // Samples already captured have the old polarity, so this channel's copy is cleared and a new
    // one requested. The mask has one bit per channel: CH2 gives 1 << 1, which is 2. An unchanged
    // value, READY and Scan skip this.
    if (value != lastInvert_ && status != run_status::kReady && status != run_status::kScan) {
        services_.core.ClearChCopy(Ch());
        services_.state.SetAwaitFreshFrame(1);
        request_ = SampleRequest{};
        request_.Flags = request_flag::kPostMask;
        request_.Mask = static_cast<uint16_t>(1u << Ch());
        services_.core.Request(&request_);
    }
    // Stored even when the request was skipped, so a change made in READY does not cause a clear
    // at a later key.
    lastInvert_ = value;
}

void TaskForChannel::OnProbeSet(KeyArg key)
{
    // Applying the menu again must not move the user to another page, so the navigation handlers
    // ignore the apply key.
    if (key.code == menu_key::kApply)
        return;
    const bool current = CurrentProbeChosen() && ItemValue(layout_.items.currentProbeType) == kCurrentProbe;
    // SetPage takes an item number, so the page index is multiplied back. The voltage page is 14 /
    // 7 * 7 = 14, and the current probe page is 5 * 7 = 35 on CH1 and 3 * 7 = 21 on CH2.
    Menu().SetPage((current ? layout_.pages.currentProbe : ci::kVoltProbeType / kItemsPerMenuPage) *
                   kItemsPerMenuPage);
}

void TaskForChannel::OnLabelSet(KeyArg key)
{
    if (key.code != menu_key::kApply)
        Menu().SetPage(layout_.pages.label * kItemsPerMenuPage);
}

void TaskForChannel::OnNext(KeyArg key)
{
    // kBias is the first item of its page, so it can be passed as it is.
    if (key.code != menu_key::kApply)
        Menu().SetPage(ci::kBias);
}

void TaskForChannel::OnBack(KeyArg key)
{
    if (key.code == menu_key::kApply)
        return;
    // The number keyboard serves an item of the page being left, so it closes before the page
    // changes.
    CloseNumberKeyboard();
    Menu().SetPage(0);
}
