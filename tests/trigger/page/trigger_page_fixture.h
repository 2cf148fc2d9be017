#pragma once
// The whole instrument started on the simulated board with its real Trigger page, for the
// page's handlers: they run holding _SysMutex, as on the main loop and the SCPI worker.

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "acquisition/trigger/trigger_fields.h"
#include "framework/menu/menu_keys.h"
#include "support/instrument_rig.h"
#include "trigger/page/trigger_page.h"

inline constexpr KeyArg kNoKey{menu_key::kApply, 1, 0};

// The Type items of the main and the parameter pages.
inline std::vector<int32_t> AllTypeItems()
{
    std::vector<int32_t> items;
    for (const std::span<const int16_t> list : {std::span<const int16_t>(kMainTypeItems), std::span<const int16_t>(kParaTypeItems)}) {
        for (const int16_t id : list) {
            if (id >= 0)
                items.push_back(id);
        }
    }
    return items;
}

class TriggerPageTest : public ::testing::Test {
protected:
    TriggerPageTest()
    {
        EXPECT_EQ(rig_.startError, "");
        rig_.StartUp();
    }

    template <typename Action>
    decltype(auto) Locked(Action&& action)
    {
        SysMutexLock lock(_SysMutex());
        return std::forward<Action>(action)();
    }

    TaskForTrigger& Page() { return rig_.trigPage; }
    MenuModel& Menu() { return rig_.trigPage.Menu(); }
    uint32_t Value(int32_t itemId) { return Menu().GetValueLow(itemId); }
    void Set(int32_t itemId, uint64_t value)
    {
        Locked([&] { Menu().SetItemValue(itemId, value); });
    }
    void SetSeconds(int32_t itemId, double seconds)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &seconds, sizeof(bits));
        Set(itemId, bits);
    }
    double Seconds(int32_t itemId)
    {
        const uint64_t bits = Menu().GetItemValue(itemId);
        double seconds = 0;
        std::memcpy(&seconds, &bits, sizeof(seconds));
        return seconds;
    }
    // The type into every Type item, then the type's page handler as after a key.
    void Choose(int type)
    {
        Locked([&] {
            Menu().SetItemValue(trigger_item::kType, static_cast<uint64_t>(type));
            Menu().SetPage(0);
            Page().TriggerTypeSelect(kNoKey);
            Page().TriggerDispatch(kNoKey);
        });
    }
    void Apply()
    {
        Locked([&] { Page().TriggerApply(); });
    }
    template <LeScalar T>
    T Field(LeField<T> field)
    {
        return ReadField(*rig_.info, field);
    }
    size_t WritesTo(uint16_t reg)
    {
        size_t count = 0;
        for (const FpgaWrite& write : rig_.board.SimFpga().Writes())
            count += write.reg == reg ? 1 : 0;
        return count;
    }

    InstrumentRig rig_;
};
