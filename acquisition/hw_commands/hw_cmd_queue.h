#pragma once
// The hardware-command dispatcher: numbered hardware changes that the pages hand over, each
// run at once on the caller's thread by the handler of its id. The handlers call the vertical
// and horizontal systems, the trigger control, the FPGA bus and the screen drawer in the order
// a change needs. A queue of records with post and drain is offered as well.
//
// Locks: none of its own. Callers hold _SysMutex (main loop, SCPI jobs); the queue operations
// need their caller to be the only thread touching the queue.

#include <array>
#include <cstdint>

#include "acquisition/hw_commands/hw_command.h"
#include "core/state/sys_run_info.h"

class Clock;
class FpgaBus;
class FpgaSequences;
class SysRunState;
class TriggerCtrl;
class Xsystem;
class Ysystem;
class keo_draw;

// What every handler reaches, as the composition root binds it.
struct HwCmdResources {
    Ysystem* vertical = nullptr;
    Xsystem* horizontal = nullptr;
    TriggerCtrl* trigger = nullptr;
    SysRunState* state = nullptr;
    FpgaBus* bus = nullptr;
    FpgaSequences* sequences = nullptr;
    keo_draw* drawer = nullptr;
    Clock* clock = nullptr;  // the 50 ms settle wait of the zoom command
};

// The object a handler runs on: the resources and the run-information record.
struct HwCmdContext {
    const HwCmdResources* resources = nullptr;
    _SysRunInfo* runInfo = nullptr;
};

class HwCmdQueue {
public:
    static constexpr int kCapacity = 50;
    static constexpr uint32_t kHandlerSlots = 20;

    HwCmdQueue() = default;
    HwCmdQueue(const HwCmdQueue&) = delete;
    HwCmdQueue& operator=(const HwCmdQueue&) = delete;

    // -1 when either pointer is null or the table lacks an object; else 0. The table is
    // copied; the record must outlive the dispatcher's use.
    int Bind(const HwCmdResources* resources, _SysRunInfo* runInfo);
    // -1 above id 49 and before Bind; ids 20..49 do nothing; else the handler's result.
    int Execute(const HwCommand& command);

    // Offered, not used by the program. Post: -1 above id 19; a full queue is drained first.
    int Post(const HwCommand& command);
    // -1 when nothing waits; records posted meanwhile run in the same drain.
    int Drain();
    void Clear();
    // Runs handler `id` on the given context; -1 above id 19 or for an incomplete context.
    static int ExecuteOn(const HwCmdContext* context, uint32_t id, const HwCommand& command);

    int Waiting() const { return last_ + 1; }

    // The handlers, one per slot (slots 8, 18 and 19 have none and report 0).
    static int OnChannelOnOff(const HwCmdContext& ctx, const HwCommand& command);
    static int OnChannelRefresh(const HwCmdContext& ctx, const HwCommand& command);
    static int OnCoupling(const HwCmdContext& ctx, const HwCommand& command);
    static int OnBwLimit(const HwCmdContext& ctx, const HwCommand& command);
    static int OnVernier(const HwCmdContext& ctx, const HwCommand& command);
    static int OnProbe(const HwCmdContext& ctx, const HwCommand& command);
    static int OnInvert(const HwCmdContext& ctx, const HwCommand& command);
    static int OnUnit(const HwCmdContext& ctx, const HwCommand& command);
    static int OnAcquireType(const HwCmdContext& ctx, const HwCommand& command);
    static int OnZoom(const HwCmdContext& ctx, const HwCommand& command);
    static int OnHorizontalWord(const HwCmdContext& ctx, const HwCommand& command);
    static int OnKeepWindow(const HwCmdContext& ctx, const HwCommand& command);
    static int OnReg118(const HwCmdContext& ctx, const HwCommand& command);
    static int OnXyMode(const HwCmdContext& ctx, const HwCommand& command);
    static int OnRefreshMode(const HwCmdContext& ctx, const HwCommand& command);
    static int OnResetTraces(const HwCmdContext& ctx, const HwCommand& command);
    static int OnTriggerApply(const HwCmdContext& ctx, const HwCommand& command);

    // Restarting an acquisition: the settled flag first, so no stale frame is read.
    static void Restart(const HwCmdContext& ctx);

private:
    static int RunHandler(const HwCmdContext& ctx, uint32_t id, const HwCommand& command);

    int last_ = -1;
    std::array<HwCommand, kCapacity> records_{};
    HwCmdResources resources_{};
    HwCmdContext context_{};
};
