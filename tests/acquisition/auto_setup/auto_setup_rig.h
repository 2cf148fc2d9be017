/*
 * Assembles a simulated instrument for auto set-up tests, from the board up to the context handed
 * to the code under test. Construction opens the parameter bus, starts the core and fills the
 * resource table with pointers to the members. Load then stores the settings, loads trigger,
 * vertical and horizontal from the same resources and completes the context. Load overwrites the
 * parameters it stores, so a test that wants other values for those sets them afterwards.
 */
#pragma once
// Auto set-up's objects on the simulated board, wired as the start-up wires them, with both
// channels on at 1 V/div and a context over them. Status registers can be scripted ahead of
// the acquisition engine.

#include <memory>

#include "acquisition/auto_setup/auto_setup_context.h"
#include "acquisition/capture/dso_core_rig.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "acquisition/services/acquisition_services.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/sem_lock.h"
#include "core/panel/front_panel.h"
#include "framework/draw/keo_draw.h"
#include "framework/tasks/task_manager.h"
#include "support/board_rig.h"

// Must stay where it was built: the resources, the services and the context refer to its own
// members.
class AutoSetupRig {
public:
    // Makes the script first, so that the private constructor can bind status to it before the
    // board rig takes it over.
    AutoSetupRig() : AutoSetupRig(std::make_unique<ScriptedStatus>()) {}

    // Both channels on at 1 V/div, centred, CH1 the trigger source, time base 1 ms/div.
    void Load()
    {
        // Each scale takes one byte and each position two, hence the different steps: scales go to
        // 62 and 63, positions to 66 and 68.
        for (int ch = 0; ch < 2; ++ch) {
            rig.params.PutU8(static_cast<uint16_t>(62 + ch), 12);
            rig.params.PutI16(static_cast<uint16_t>(66 + 2 * ch), 127);
        }
        rig.params.PutU8(93, 3);
        rig.params.PutU8(98, 3);
        rig.params.PutU8(123, 3);
        rig.params.PutU8(42, 12);
        rig.params.PutU32(46, 35'000'000);
        // The parameters above have to be in place before the three systems load.
        trigger.Load(rig.cali->Bytes(), &resources, rig.info.get());
        vertical.LoadYsystem(rig.cali->Bytes(), &resources, rig.info.get());
        horizontal.LoadXsystem(&resources, rig.info.get());
        for (int ch = 0; ch < 2; ++ch)
            vertical.SetChOnOff(ch, 1);
        // Until both pointers are set, AutoSetup refuses the context with -1.
        ctx.Res = &services;
        ctx.RunInfo = rig.info.get();
    }

    // Has to stay ahead of rig: members are initialised in the order of declaration, and rig
    // empties the pointer that this is bound from.
    ScriptedStatus& status;
    // The members below take its key, clock and parameters, so it is built before them and
    // destroyed after them.
    BoardRig rig;
    Ysystem vertical{rig.board.key.Key()};
    Xsystem horizontal{rig.board.key.Key()};
    TriggerCtrl trigger{rig.board.key.Key()};
    SemLock menuLock{rig.board.key.Key()};
    TaskManager tasks{menuLock, rig.params};
    keo_draw drawer{rig.board.key.Key()};
    FrontPanel panel{rig.board.clock};
    HwCmdQueue hwCmds;
    AcquisitionResources resources;
    AcquisitionServices services{rig.board.clock, tasks,          rig.state, *rig.info,  vertical, horizontal,
                                 trigger,         rig.core,       rig.board.bus, rig.board.seq, panel, rig.prompts,
                                 rig.params,      drawer,         hwCmds,    *rig.cali};
    AutoSetupContext ctx;

private:
    explicit AutoSetupRig(std::unique_ptr<ScriptedStatus> script) : status(*script), rig(std::move(script))
    {
        std::filesystem::create_directories(rig.Root() / "sim");
        rig.params.OpenBus();
        rig.core.Init(&rig.board.bus, rig.info.get());
        // The vertical system and the core each fill two entries, so a change made through one is
        // seen through the other.
        resources = {.vertical = &vertical,
                     .verticalRefresh = &vertical,
                     .horizontal = &horizontal,
                     .trigger = &trigger,
                     .state = &rig.state,
                     .core = &rig.core,
                     .dsoCore = &rig.core,
                     .bus = &rig.board.bus,
                     .sequences = &rig.board.seq,
                     .params = &rig.params,
                     .prompts = &rig.prompts,
                     .panel = &panel,
                     .clock = &rig.board.clock};
    }
};
