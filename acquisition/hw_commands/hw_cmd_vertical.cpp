// Commands 0 to 7: the vertical settings of one source.

#include "acquisition/horizontal/xsystem.h"
#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"

namespace {

constexpr int kOnMaskBits = 16;

// True only when the request would flip the source's bit. With mask 0x0005, source 2 is on: on = 0
// gives true and on = 1 gives false. A source outside the mask, or an on value other than 0 and 1,
// counts as no change.
bool OnMaskBitChanges(uint16_t mask, int source, int on)
{
    if (source < 0 || source >= kOnMaskBits)
        return false;
    const bool shown = (mask >> source & 1u) != 0;
    return (on == 1 && !shown) || (on == 0 && shown);
}

}  // namespace

int HwCmdQueue::OnChannelOnOff(const HwCmdContext& ctx, const HwCommand& command)
{
    const HwCmdResources& r = *ctx.resources;
    const int source = command.A();
    const int on = command.B();
    // Worked out before SetChOnOff, because afterwards the mask could already hold the new state
    // and no change would be seen.
    const bool changes = OnMaskBitChanges(r.state->GetSourceOnMask(), source, on);
    r.vertical->SetChOnOff(source, on);
    r.bus->NoOp();
    // The drawn traces survive a change only in the ready state on a single scope; otherwise a
    // real change resets the wave buffer.
    const bool keepTraces = r.state->GetRunStatus(0) == run_status::kReady && !r.state->IsMultiScope();
    if (changes && !keepTraces)
        r.drawer->ResetWaveBuffer();
    return 0;
}

// Applies the channel's scale with a step of 0, then reloads the front-end word. In ready or stop
// the position is adjusted as well and no acquisition is started; in other states the reload sits
// between a start and a stop of the acquisition.
int HwCmdQueue::OnChannelRefresh(const HwCmdContext& ctx, const HwCommand& command)
{
    const HwCmdResources& r = *ctx.resources;
    const int source = command.A();
    r.vertical->StepChScale(source, 0);
    const int16_t status = r.state->GetRunStatus(0);
    if (status == run_status::kReady || status == run_status::kStop) {
        r.vertical->AdjustChPos(source, 0);
        r.sequences->LoadFrontEndWord(ctx.runInfo);
        return 0;
    }
    r.bus->StartAcquire();
    r.sequences->LoadFrontEndWord(ctx.runInfo);
    // Cleared after the front end has changed and before the stop, so a flag set by a frame taken
    // with the old settings is not left standing.
    r.state->ClearSettledFlag();
    r.bus->StopAcquire();
    // The time base is applied again in scan status, or when independent mode is on together with
    // roll mode 1. It uses the status read before the start and stop above.
    if (status == run_status::kScan || (r.state->GetIndependentMode() != 0 && r.state->GetRollMode() == 1))
        r.horizontal->StepTimebase(0, 0);
    return 0;
}

// This handler and the ones below pass the source from cell 0 and the value from cell 2 straight
// on. They check neither, so the vertical system's result is what the caller of the command gets.
int HwCmdQueue::OnCoupling(const HwCmdContext& ctx, const HwCommand& command)
{
    return ctx.resources->vertical->SetChCoupling(command.A(), command.B());
}

int HwCmdQueue::OnBwLimit(const HwCmdContext& ctx, const HwCommand& command)
{
    return ctx.resources->vertical->SetChBwLimit(command.A(), command.B());
}

int HwCmdQueue::OnVernier(const HwCmdContext& ctx, const HwCommand& command)
{
    return ctx.resources->vertical->SetChVernier(command.A(), command.B());
}

int HwCmdQueue::OnProbe(const HwCmdContext& ctx, const HwCommand& command)
{
    return ctx.resources->vertical->SetChProbe(command.A(), command.B());
}

int HwCmdQueue::OnInvert(const HwCmdContext& ctx, const HwCommand& command)
{
    return ctx.resources->vertical->SetChInvert(command.A(), command.B());
}

int HwCmdQueue::OnUnit(const HwCmdContext& ctx, const HwCommand& command)
{
    return ctx.resources->vertical->SetChUnit(command.A(), command.B());
}
