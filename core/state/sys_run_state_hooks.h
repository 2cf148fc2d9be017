#pragma once
// The calls the system state makes into subsystems above the core. The composition root wires
// them; an empty hook does nothing (a getter hook left empty falls back as its comment says).

#include <cstdint>
#include <functional>

struct SysRunStateHooks {
    // Init, in the order it runs them.
    std::function<void()> reloadCaliData;
    std::function<void()> loadTriggerCtrl;
    std::function<void()> bindHwCmdQueue;
    std::function<void()> loadYsystem;
    std::function<void()> loadXsystem;
    std::function<void()> updatePanelLeds;
    std::function<void()> initDsoCore;
    // Re-applies the time base of record 0 with this stored trigger position, the trigger
    // delay and the trigger level.
    std::function<void(int64_t trigPos)> restoreTimebase;

    // Vertical position of a source and the position its frame in memory was taken at.
    std::function<int32_t(int source)> getChPos;
    std::function<void(int source, int32_t position)> setChAcqPos;

    // Shows a status prompt by its number.
    std::function<void(int prompt)> showPrompt;

    // The trigger control's source; empty: the stored source code.
    std::function<int16_t()> getTrigSource;
};
