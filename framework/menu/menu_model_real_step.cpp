// Knob stepping of a time value held as a double: the step grows with the value's magnitude
// and with the knob's speed, and crossing zero or three decades snaps to a decade.

#include <bit>
#include <cmath>

#include "core/util/decade_math.h"
#include "framework/menu/menu_keys.h"
#include "framework/menu/menu_model.h"

namespace {

constexpr int kFastKnobCount = 25;  // from this count on the step is multiplied

struct RealStep {
    double unit;
    double factor;
};

RealStep RealStepFor(double value, int count)
{
    RealStep step{4e-9, 10.0};
    if (value >= 1e-6)
        step = {value < 0.001 ? 1.2e-8 : value < 1.0 ? 1.2e-5 : 0.012, 20.0};
    if (count < kFastKnobCount)
        step.factor = 1.0;
    return step;
}

// The decade of `value` in whole units.
double SnapToUnits(double decade, double unit)
{
    return std::trunc(decade / unit) * unit;
}

}  // namespace

double MenuModel::StepRealValue(KeyArg key, int32_t itemId)
{
    const MenuItemDef* item = FindItem(itemId);
    if (item == nullptr)
        return -1.0;
    const double old = std::bit_cast<double>(item->value);
    if (key.code == menu_key::kApply)
        return old;

    const RealStep step = RealStepFor(old, key.count);
    const double change = key.count * step.unit * step.factor;
    double value = old;
    if (key.code == menu_key::kSelectLeft) {
        value = old - change;
        if (value < 0)
            value = SnapToUnits(DecadeFloor(old), step.unit);
    } else if (key.code == menu_key::kSelectRight) {
        value = old + change;
        const double thousandFold = DecadeFloor(old * 1000);
        if (std::fabs(DecadeFloor(value) - thousandFold) <= 1e-9)
            value = SnapToUnits(thousandFold, step.unit);
    }
    SetItemValue(itemId, std::bit_cast<MenuValue>(value));
    return value;
}
