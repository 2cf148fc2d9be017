// The trigger holdoff item: its number keyboard, its fine-step mode and the knob steps.

#include <algorithm>
#include <bit>
#include <cmath>

#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "pages/horizontal/hori_page.h"

namespace {

namespace item = hori_item;
namespace act = hori_activity;

constexpr double kTickSeconds = 4e-9;
constexpr uint16_t kHoldoffSoftKey = menu_key::kSoftKey5;
constexpr int32_t kInvalidPrompt = 74;

// Results of the number keyboard.
constexpr int32_t kKeyboardMax = 22;
constexpr int32_t kKeyboardMin = 23;
constexpr int32_t kKeyboardDefault = 24;

constexpr uint64_t kTimeFormat = 0x20000;
constexpr uint64_t kStepRecord = uint64_t{1} << 36;
constexpr uint8_t kDecadeSteps = 0;

}  // namespace

// The limit is applied before the division, so the cast fits as long as kHoldoffMax stays below
// 2^32 ticks, about 17.18 s. Rounding matters because 4e-9 has no exact binary form: 1 us has to
// give 250 and not 249. NaN, infinity, zero and negative times give 0.
uint32_t HoldoffTicks(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return static_cast<uint32_t>(std::llround(std::min(seconds, kHoldoffMax) / kTickSeconds));
}

// The item holds the bits of a double, so a reader has to cast them back instead of converting the
// number. It is set before the sync, which takes its values from the menu.
void TaskForHori::ApplyHoldoff(double seconds)
{
    Menu().SetItemValue(item::kHoldoff, std::bit_cast<MenuValue>(seconds));
    services_.state.SyncMenuToRunInfo(task_id::kHorizontal);
    HwCommand command{};
    command.id = hw_cmd::kHorizontalWord;
    command.cells[0] = HoldoffTicks(seconds);
    services_.hwCmds.Execute(command);
}

void TaskForHori::CloseHoldoffKeyboard()
{
    activity_ &= ~act::kHoldoffKeyboard;
    LeaveDisplayWhenIdle();
}

void TaskForHori::ToggleFineStep()
{
    // Only the two swapped bits change; the item's other flags are carried over from this reading.
    const uint64_t flags = Menu().GetItemFlags(item::kHoldoff);
    if ((activity_ & act::kFineStep) == 0) {
        activity_ |= act::kFineStep;
        tools_.AddItemStep(holdoffStep_, task_id::kHorizontal, item::kHoldoff, kDecadeSteps, kScpiHoldoffMin,
                           kHoldoffMax, kTickSeconds);
        Menu().SetItemFlags(item::kHoldoff, (flags & ~kTimeFormat) | kStepRecord);
    } else {
        activity_ &= ~act::kFineStep;
        Menu().SetItemFlags(item::kHoldoff, (flags & ~kStepRecord) | kTimeFormat);
    }
}

// True means the key is used up and OnHoldoff has nothing to apply; false means value holds a new
// time. A result of 0 or less leaves the keyboard open for more keys.
bool TaskForHori::HoldoffKeyboardKey(KeyArg key, double& value)
{
    SysTools::BeginItemNumEntry(numEntryFlag_, Menu(), item::kHoldoff);
    activity_ &= ~act::kFineStep;
    holdoffKeyboard_.key = key.code;
    const int32_t result = SysTools::NumKeyboardKey(holdoffKeyboard_);
    if (result <= 0)
        return true;
    if (result == kKeyboardMax)
        value = kHoldoffMax;
    else if (result == kKeyboardMin || result == kKeyboardDefault)
        value = kHoldoffMin;
    else
        value = holdoffKeyboard_.value;
    CloseHoldoffKeyboard();
    // The keyboard is already closed at this point, also for a rejected entry. NaN fails this
    // comparison too and gets the prompt.
    if (value > 0)
        return false;
    services_.prompts.Show(kInvalidPrompt);
    return true;
}

// The soft key opens and closes the keyboard. Other keys go to the keyboard while it is open and
// otherwise step the value, except Apply, which writes the present value out again.
void TaskForHori::OnHoldoff(KeyArg key)
{
    if (key.code == kHoldoffSoftKey) {
        if ((activity_ & act::kHoldoffKeyboard) != 0) {
            CloseHoldoffKeyboard();
            return;
        }
        SysTools::BeginItemNumEntry(numEntryFlag_, Menu(), item::kHoldoff);
        activity_ &= ~act::kFineStep;
        SysTools::NumKeyboardOpen(holdoffKeyboard_, task_id::kHorizontal, item::kHoldoff);
        activity_ |= act::kHoldoffKeyboard;
        services_.tasks.AddDisplay(task_id::kHorizontal, 0, 0);
        return;
    }
    double value = HoldoffSeconds();
    if ((activity_ & act::kHoldoffKeyboard) != 0) {
        if (HoldoffKeyboardKey(key, value))
            return;
    } else if (key.code != menu_key::kApply) {
        // Select changes the mode first and then still goes on to the step call of the new mode.
        if (key.code == menu_key::kSelect)
            ToggleFineStep();
        if ((activity_ & act::kFineStep) != 0) {
            holdoffStep_.key = key.code;
            value = tools_.StepItemValue(holdoffStep_);
        } else {
            value = Menu().StepRealValue(key, item::kHoldoff);
        }
    }
    // This has to precede the clamp, which would hand NaN through unchanged. It also sends an
    // infinite value to the minimum and not to the maximum.
    if (!std::isfinite(value))
        value = kHoldoffMin;
    ApplyHoldoff(std::clamp(value, kHoldoffMin, kHoldoffMax));
}
