// Time-outs on the monotonic clock, and the coarse and fine knob steps of numeric items.

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "core/text/unit_scaling.h"
#include "core/util/decade_math.h"
#include "framework/menu/menu_keys.h"
#include "framework/menu/menu_model.h"
#include "framework/menu/sys_tools.h"
#include "framework/tasks/page_menus.h"
#include "platform/clock.h"

namespace {

// Absolute slack in step comparisons, so that a small rounding error from multiplying or dividing
// by ten does not count as passing a limit.
constexpr double kStepTolerance = 1e-15;

// Whether `elapsedMs` reaches `seconds` whole seconds or, with seconds 0, passes
// `microseconds`. False for two zero limits.
bool LimitPassed(int64_t elapsedMs, int32_t seconds, int32_t microseconds)
{
    // Seconds take precedence: when both limits are set, the microseconds are ignored.
    if (seconds != 0)
        return elapsedMs >= int64_t{seconds} * 1000;
    // Strictly greater, because the clock counts whole milliseconds: 500 us passes at 1 ms, and
    // 2000 us only at 3 ms.
    if (microseconds != 0)
        return elapsedMs * 1000 > microseconds;
    return false;
}

// The power of ten at or below the value's mantissa in its time unit (s, ms, us, ns, ps),
// back in seconds: 2e-9 gives 1e-9, 1.0 gives 1.
double TimeDecade(double seconds)
{
    ScaledValue scaled;
    ScaleTimeUnit(scaled, seconds);
    return static_cast<double>(PowerOfTenBelow(scaled.value)) * DownPrefixScale(scaled.code & 0xFF);
}

}  // namespace

// The stamp moves only when the limit has passed, so repeated calls act as a periodic timer. It
// restarts from `nowMs` and does not make up lateness: with a stamp of 0 and a limit of 1 s, a
// call at 1300 ms makes the next one due at 2300 ms.
int32_t SysTools::TimeoutElapsed(int64_t& stampMs, int64_t nowMs, int32_t seconds, int32_t microseconds)
{
    if (!LimitPassed(nowMs - stampMs, seconds, microseconds))
        return 0;
    stampMs = nowMs;
    return 1;
}

int32_t SysTools::BusyWait(int32_t seconds, int32_t microseconds)
{
    if (seconds < 0 || microseconds < 0)
        return -1;
    // LimitPassed is false for two zero limits, so without this return the loop below would not
    // end.
    if (seconds == 0 && microseconds == 0)
        return 0;
    const int64_t start = clock_.NowMs();
    // Whole milliseconds: just past the microseconds, or exactly the seconds.
    const int64_t needMs = seconds != 0 ? int64_t{seconds} * 1000 : int64_t{microseconds} / 1000 + 1;
    // The clock is read again after each sleep, so a sleep that ends early is followed by one for
    // the remainder. For 1500 us needMs is 2, the first whole millisecond that passes the limit.
    for (int64_t elapsed = 0; !LimitPassed(elapsed, seconds, microseconds); elapsed = clock_.NowMs() - start)
        clock_.SleepFor(std::max<int64_t>(needMs - elapsed, 1));
    return 0;
}

MenuModel* SysTools::MenuOf(uint32_t taskId) const
{
    // Ids past the signed range wrap to negative ones, which name no page either.
    return menus_.MenuOfPage(static_cast<int32_t>(taskId));
}

void SysTools::AddItemStep(ItemStep& record, uint32_t taskId, int16_t itemId, uint8_t mode, double minimum,
                           double maximum, double baseStep)
{
    record = ItemStep{};
    record.valid = 1;
    record.taskId = taskId;
    record.itemId = itemId;
    record.mode = mode;
    record.minimum = minimum;
    record.maximum = maximum;
    record.baseStep = baseStep;
    // Only mode 0 works with decades; in other modes the three steps keep their ItemStep defaults.
    // The menu value carries the bits of a double, hence the bit_cast, and a task without a menu
    // counts as value 0.
    if (mode == 0) {
        const MenuModel* menu = MenuOf(taskId);
        const double value = menu ? std::bit_cast<double>(menu->GetItemValue(itemId)) : 0.0;
        record.largestStep = TimeDecade(maximum);
        record.smallestStep = TimeDecade(baseStep);
        record.currentStep = TimeDecade(value);
    }
    // The map holds only the address, so the caller's record must stay in place as long as it can
    // be looked up. The key is the item id alone: adding the same id for another task replaces the
    // entry.
    steps_[itemId] = &record;
}

uint32_t SysTools::FindItemStep(int16_t itemId, ItemStep*& record) const
{
    const auto found = steps_.find(itemId);
    record = found != steps_.end() ? found->second : nullptr;
    // The id is compared again because the record belongs to the caller and may have been refilled
    // since it was added.
    return record != nullptr && record->itemId == itemId ? record->valid : 0;
}

// Left and right choose the step, and the select keys apply it to the menu value. Below the
// smallest decade the record turns `fine`, where the select keys divide or multiply by ten instead
// of subtracting or adding. The result is NaN when the task has no menu or the menu lacks the
// item.
double SysTools::StepItemValue(ItemStep& record)
{
    MenuModel* menu = MenuOf(record.taskId);
    if (menu == nullptr || menu->FindItem(record.itemId) == nullptr)
        return std::numeric_limits<double>::quiet_NaN();
    double value = std::bit_cast<double>(menu->GetItemValue(record.itemId));
    // A step below the base step is raised to it, so adding or subtracting moves by at least
    // baseStep.
    const double step = record.currentStep > record.baseStep + kStepTolerance ? record.currentStep : record.baseStep;
    switch (record.key) {
    case menu_key::kLeft:
        // Leaving fine mode uses up the key press: the step stays at the smallest decade and grows
        // only with the next press.
        if (record.fine == 0)
            record.currentStep *= 10;
        if (record.currentStep > record.largestStep + kStepTolerance)
            record.currentStep = record.largestStep;
        record.fine = 0;
        break;
    case menu_key::kRight:
        record.currentStep /= 10;
        // With a smallest step of 1e-9, pressing right at 1e-9 gives 1e-10, which turns on fine
        // mode and puts the step back to 1e-9.
        record.fine = record.currentStep < record.smallestStep - kStepTolerance ? 1 : 0;
        if (record.fine != 0)
            record.currentStep = record.smallestStep;
        break;
    case menu_key::kSelectLeft:
        value = record.fine != 0 ? value / 10 : value - step;
        break;
    case menu_key::kSelectRight:
        value = record.fine != 0 ? value * 10 : value + step;
        break;
    default:
        break;
    }
    // The maximum is applied last and wins if the limits cross. The write below happens for every
    // key, so even a change of step pulls an out-of-range value back inside.
    value = std::min(std::max(value, record.minimum), record.maximum);
    menu->SetItemValue(record.itemId, std::bit_cast<MenuValue>(value));
    return value;
}

void SysTools::BeginItemNumEntry(uint8_t& flag, MenuModel& menu, int32_t itemId)
{
    // Cleared before the lookup, so the flag is reset even when the item does not exist.
    flag = 0;
    if (menu.FindItem(itemId) == nullptr)
        return;
    // Number entry and knob stepping exclude each other here; the item's other flags are kept.
    menu.SetItemFlags(itemId, (menu.GetItemFlags(itemId) | menu_flag::kNumberEntry) & ~menu_flag::kKnobStepping);
}
