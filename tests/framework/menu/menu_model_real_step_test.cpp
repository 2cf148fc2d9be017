// Knob steps of a real-valued (time) item.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "core/store/param_store.h"
#include "menu_rig.h"

namespace {

// Checks how codes 84 (up) and 83 (down) move a double that a menu item holds as raw bits. One
// test walks a table: it sets the item, steps it once, then compares the returned value, the
// item's bits and the copy in the parameter store, which must agree. The other covers code 255,
// which returns the value and leaves the store alone.
class StepRealValueTest : public MenuRig {
protected:
    StepRealValueTest()
    {
        // The mirror into the store goes by this type; GetF64 below needs all eight bytes there.
        item_.storageType = menu_storage::kF64;
        item_.paramId = kParam;
    }

    static constexpr uint16_t kParam = 300;
    static constexpr int32_t kItem = 4;
    MenuItemDef& item_ = Item(kItem);
};

TEST_F(StepRealValueTest, StepsScaleWithMagnitudeAndSpeedAndSnapToDecades)
{
    struct Case {
        const char* what;
        double value;
        uint16_t code;
        uint16_t count;
        double after;
    };
    // Count 30 up from 2 ms adds 30 * 20 * 12 us = 7.2 ms, giving 9.2 ms. Count 25 down from 50 ns
    // would pass 0, so it lands on the 10 ns decade cut to whole 4 ns units: 2 * 4 = 8 ns.
    const Case cases[] = {
        {"below 1 us: 4 ns units", 5e-7, 84, 1, 5.04e-7},
        {"count 24 moves by single units", 5e-7, 84, 24, 5.96e-7},
        {"count 25 moves by ten units", 5e-7, 84, 25, 1.5e-6},
        {"below 1 ms: 12 ns units", 2e-6, 83, 1, 2e-6 - 1.2e-8},
        {"below 1 s: 12 us units", 0.5, 83, 1, 0.499988},
        {"from 1 s: 12 ms units, twenty at speed", 2.0, 84, 100, 26.0},
        {"fast from 1 ms", 2e-3, 84, 30, 9.2e-3},
        {"below 0 snaps to the old decade in whole units", 5e-8, 83, 25, 8e-9},
        {"reaching the thousandfold decade snaps to it in whole units", 2e-6, 84, 5000, 83333 * 1.2e-8},
        {"short of the thousandfold decade", 2e-6, 84, 4000, 9.62e-4},
        {"another key stores the value unchanged", 0.25, 50, 30, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        item_.value = std::bit_cast<MenuValue>(c.value);
        const double result = menu_.StepRealValue({c.code, c.count, kKeyFromKnob}, kItem);
        EXPECT_NEAR(result, c.after, std::fabs(c.after) * 1e-12);
        EXPECT_EQ(item_.value, std::bit_cast<MenuValue>(result));
        EXPECT_EQ(params_->GetF64(kParam), result);
    }
}

TEST_F(StepRealValueTest, Code255OnlyReadsTheValue)
{
    // The store starts with a value unlike the item's, so that a write would show.
    params_->PutF64(kParam, 9.0);
    item_.value = std::bit_cast<MenuValue>(3e-6);
    EXPECT_EQ(menu_.StepRealValue({255, 30, 0}, kItem), 3e-6);
    EXPECT_EQ(params_->GetF64(kParam), 9.0);
}

}  // namespace
