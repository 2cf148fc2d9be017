#pragma once
// The whole instrument started on the simulated board with the Horizontal and Acquire pages
// registered, for their handlers: they run holding _SysMutex, as on the main loop and the SCPI
// worker.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "framework/scpi/scpi_command_row.h"
#include "pages/acquire/acquire_page.h"
#include "pages/horizontal/hori_page.h"
#include "support/instrument_rig.h"

class HoriAcquireTest : public ::testing::Test {
protected:
    // `boardJson`: the simulated board's board.json, none when empty.
    explicit HoriAcquireTest(const std::string& boardJson = {}) : rig_(boardJson)
    {
        EXPECT_EQ(rig_.startError, "");
        rig_.StartUp();
        Register(task_id::kAcquire, acquire_);
        Register(task_id::kHorizontal, hori_);
    }

    template <typename Action>
    decltype(auto) Locked(Action&& action)
    {
        SysMutexLock lock(_SysMutex());
        return std::forward<Action>(action)();
    }

    // `page` takes the place of page `id` under `name`; the current page stays current.
    void Register(int32_t id, task& page, const char* name = "Page")
    {
        const int32_t current = rig_.tasks.GetCurTaskId();
        TaskTableRow row{id, {}, &page, nullptr};
        std::strncpy(row.name, name, sizeof(row.name) - 1);
        TaskMessage start{};
        start.code = task_code::kInitialise;
        Locked([&] { rig_.tasks.Register(row, start); });
        Locked([&] { rig_.tasks.SwitchTo(current); });
    }

    // Runs the handler of `pattern` in `table` with `parameter`, as the SCPI worker does.
    void Command(const ScpiCommandRow* table, std::string_view pattern, const char* parameter)
    {
        for (const ScpiCommandRow* row = table; row->handler != nullptr; ++row) {
            if (pattern == row->pattern) {
                const uint16_t index[2] = {1, 1};
                Locked([&] { row->handler(index, parameter); });
                return;
            }
        }
        ADD_FAILURE() << "no row " << pattern;
    }

    int16_t Prompt() { return rig_.prompts.GetId(); }

    uint32_t Value(task& page, int32_t itemId) { return page.Menu().GetValueLow(itemId); }
    void SetValue(task& page, int32_t itemId, uint64_t value)
    {
        Locked([&] { page.Menu().SetItemValue(itemId, value); });
    }

    InstrumentRig rig_;
    TaskForAcquire acquire_{rig_.services};
    TaskForHori hori_{rig_.services, rig_.system, rig_.tools, rig_.board.Runner()};
};
