#pragma once
// The whole instrument started on the simulated board with the Math page registered, for its
// handlers: they run holding _SysMutex, as on the main loop and the SCPI worker.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "framework/draw/image_cache.h"
#include "framework/menu/menu_keys.h"
#include "framework/scpi/scpi_command_row.h"
#include "math/overlay/math_draw.h"
#include "math/page/math_page.h"
#include "support/instrument_rig.h"

class MathPageTest : public ::testing::Test {
protected:
    static constexpr KeyArg kApply{menu_key::kApply, 1, 0};

    template <typename Action>
    decltype(auto) Locked(Action&& action)
    {
        SysMutexLock lock(_SysMutex());
        return std::forward<Action>(action)();
    }

    MathPageTest()
    {
        EXPECT_EQ(rig_.startError, "");
        rig_.StartUp();
        const int32_t current = rig_.tasks.GetCurTaskId();
        TaskTableRow row{task_id::kMath, {}, &page_, nullptr};
        std::strncpy(row.name, "Math", sizeof(row.name) - 1);
        TaskMessage start{};
        start.code = task_code::kInitialise;
        Locked([&] { rig_.tasks.Register(row, start); });
        Locked([&] { rig_.tasks.SwitchTo(current); });
    }

    // Runs the handler of `pattern` with `parameter`, as the SCPI worker does.
    void Command(std::string_view pattern, const char* parameter)
    {
        for (const ScpiCommandRow* row = TaskForMath::ScpiTable(); row->handler != nullptr; ++row) {
            if (pattern == row->pattern) {
                const uint16_t index[2] = {1, 1};
                Locked([&] { row->handler(index, parameter); });
                return;
            }
        }
        ADD_FAILURE() << "no row " << pattern;
    }

    int16_t Prompt() { return rig_.prompts.GetId(); }
    uint32_t Value(int32_t itemId) { return page_.Menu().GetValueLow(itemId); }
    void SetValue(int32_t itemId, uint64_t value)
    {
        Locked([&] { page_.Menu().SetItemValue(itemId, value); });
    }

    InstrumentRig rig_;
    ImageCache pictures_;
    _math_draw draw_{pictures_, rig_.fonts, rig_.clock};
    TaskForMath page_{rig_.services, draw_};
};
