// Commands 13 to 17: display type, XY, persistence, trace reset and the trigger.

#include "acquisition/horizontal/xsystem.h"
#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/vertical_tables.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/persistence_codes.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "platform/fpga_registers.h"

namespace {

// Sources that XY mode switches off: the two references and the math trace.
constexpr int kXyHiddenSources[] = {6, 7, 3};

void ClearZoomWindowFlag(const HwCmdContext& ctx)
{
    Store(std::span<uint8_t>(ctx.runInfo->bytes), state_field::kZoomOn, int16_t{0});
}

// Prepares channels 0 and 1 for XY: the other listed sources go off, then both channels are
// centred, switched on and have their scale applied with a step of 0. OnXyMode writes the XY
// register itself only after this returns.
void EnterXy(const HwCmdContext& ctx)
{
    const HwCmdResources& r = *ctx.resources;
    for (const int source : kXyHiddenSources)
        r.vertical->SetChOnOff(source, 0);
    for (int ch = 0; ch <= 1; ++ch) {
        r.vertical->SetChAcqPos(ch, kCentrePosition);
        r.vertical->SetChPos(ch, kCentrePosition);
        r.vertical->SetChOnOff(ch, 1);
        r.vertical->StepChScale(ch, 0);
    }
    r.state->SetActiveCh(0);
    r.bus->ResetAcquire();
    r.horizontal->SetZoom(1);
    // Comes after SetZoom(1), so the stored flag ends at 0 whatever that call left in it, while
    // the shared zoom/XY register is set to 1 below.
    ClearZoomWindowFlag(ctx);
    r.bus->WriteReg(fpga_reg::kZoomOrXy, 1);
}

}  // namespace

// Accepts 0 or 1 and writes it unchanged. When stopped, the time base is also applied with a step
// of 0; in the other run states the register write is all that happens.
int HwCmdQueue::OnReg118(const HwCmdContext& ctx, const HwCommand& command)
{
    const int type = command.A();
    if (type != 0 && type != 1)
        return -1;
    const HwCmdResources& r = *ctx.resources;
    r.bus->WriteReg(fpga_reg::kDisplayFormat, static_cast<uint16_t>(type));
    if (r.state->GetRunStatus(0) == run_status::kStop)
        r.horizontal->StepTimebase(0, 0);
    return 0;
}

int HwCmdQueue::OnXyMode(const HwCmdContext& ctx, const HwCommand& command)
{
    const int on = command.A();
    if (on != 0 && on != 1)
        return -1;
    const HwCmdResources& r = *ctx.resources;
    if (on == 1) {
        EnterXy(ctx);
    } else {
        // Zoom and XY share this register, so leaving XY clears it only if the zoom mode reads 0.
        // The test is made before the window flag is cleared.
        if (r.state->GetZoomMode() == 0)
            r.bus->WriteReg(fpga_reg::kZoomOrXy, 0);
        ClearZoomWindowFlag(ctx);
    }
    r.bus->WriteReg(fpga_reg::kXyMode, static_cast<uint16_t>(on));
    // The wave buffer is cleared on entering and on leaving, so points drawn in the previous
    // format do not stay in it.
    r.drawer->ClearWaveBuffer();
    if (r.state->GetRunStatus(0) != run_status::kStop)
        Restart(ctx);
    return 0;
}

// One setting ends up in three places: the run-information record, the persistence register and
// part of the sweep register. A mode outside the persistence range returns -1 with all three
// untouched.
int HwCmdQueue::OnRefreshMode(const HwCmdContext& ctx, const HwCommand& command)
{
    const int mode = command.A();
    if (mode < persistence::kMinimum || mode > persistence::kLast)
        return -1;
    const HwCmdResources& r = *ctx.resources;
    const auto setting = static_cast<int16_t>(mode);
    // The setting itself, not the register value: the sweep writers test it for "DSO".
    Store(std::span<uint8_t>(ctx.runInfo->bytes), state_field::kDisplayItem5, setting);
    r.bus->WriteReg(fpga_reg::kPersistence, persistence::RegisterValue(setting));
    // The sweep register is written whole, so bit 0 is rebuilt from the current trigger sweep and
    // combined with the bits the persistence setting needs; writing either part alone would drop
    // the other.
    const auto sweep = static_cast<uint16_t>((r.state->GetTrigSweep() & 1) | persistence::SweepBits(setting));
    r.bus->WriteReg(fpga_reg::kSweep, sweep);
    return 0;
}

int HwCmdQueue::OnResetTraces(const HwCmdContext& ctx, const HwCommand&)
{
    ctx.resources->drawer->ResetWaveBuffer();
    return 0;
}

// The command's cells are ignored: the trigger control applies the settings it can already reach,
// and its result becomes the command's.
int HwCmdQueue::OnTriggerApply(const HwCmdContext& ctx, const HwCommand&)
{
    return ctx.resources->trigger->Apply();
}
