// Commands 9 to 12: acquisition type, zoom, the holdoff word and the window position.

#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "platform/clock.h"
#include "platform/fpga_registers.h"

namespace {

// Also the largest type accepted, so the range check and the averaging branch below share this one
// bound.
constexpr int kAverageType = 3;
// The transient status while the time base is re-applied after leaving zoom.
constexpr int64_t kZoomSettleMs = 50;

}  // namespace

// The type's code goes to the mode register, the time base is applied with a step of 0, and the
// acquisition restarts unless it is stopped. A bad source or type returns -1 before any register
// is written.
int HwCmdQueue::OnAcquireType(const HwCmdContext& ctx, const HwCommand& command)
{
    const HwCmdResources& r = *ctx.resources;
    const int source = command.A();
    const int type = command.B();
    if (!IsChannel(source) || type < 0 || type > kAverageType)
        return -1;
    // One bit per type: 0 gives 0, while 1, 2 and 3 give 2, 4 and 8.
    const auto code = static_cast<uint16_t>(type == 0 ? 0 : 1u << type);
    // The count is in its register before the mode code that selects this type is written.
    if (type == kAverageType) {
        int16_t count = 0;
        r.state->GetAvgCount(&count);
        r.bus->WriteReg(fpga_reg::kAverageCount, static_cast<uint16_t>(count));
    }
    if (r.state->IsMultiScope()) {
        // The select register is written first in each pass, so that the mode code after it goes
        // to that acquisition. Both get the same type; the command's source only has to pass the
        // check above.
        for (int acq = 0; acq <= 1; ++acq) {
            r.bus->WriteReg(fpga_reg::kAcquisitionSelect, static_cast<uint16_t>(acq));
            r.bus->WriteReg(fpga_reg::kAcquisitionMode, code);
            r.horizontal->StepTimebase(acq, 0);
        }
    } else {
        r.bus->WriteReg(fpga_reg::kAcquisitionMode, code);
        r.horizontal->StepTimebase(source, 0);
    }
    if (r.state->GetRunStatus(0) != run_status::kStop)
        Restart(ctx);
    // With zoom on, the window scale is worked out again from the main and window time-base
    // indexes. Unlike the restart above, this also runs when stopped.
    if (r.state->GetZoomMode() == 1) {
        r.horizontal->ComputeWindowScale(r.horizontal->GetTimebaseIndex(0), r.horizontal->GetWindowTimebaseIndex(0));
        r.horizontal->ApplyWindowTimebase(0, 0);
        r.bus->ResetAcquire();
        r.state->ClearSettledFlag();
    }
    return 0;
}

// The return value is SetZoom's alone, and a failure there does not skip the later steps.
int HwCmdQueue::OnZoom(const HwCmdContext& ctx, const HwCommand& command)
{
    const HwCmdResources& r = *ctx.resources;
    const int result = r.horizontal->SetZoom(command.A());
    // Read after SetZoom and kept in a local, because the run status is overwritten further down
    // while the branches still depend on this value.
    const int16_t status = r.state->GetRunStatus(0);
    if (status != run_status::kStop) {
        r.state->ClearSettledFlag();
        r.drawer->ResetWaveBuffer();
        r.bus->ResetAcquire();
        if (status == run_status::kReady) {
            r.clock->SleepFor(kZoomSettleMs);
            r.state->SetRunStatus(0, run_status::kReady);
            if (r.state->GetZoomMode() != 0) {
                r.horizontal->ApplyZoomWindow(0, 0);
            } else {
                // The status is kWait just while StepTimebase runs, then goes back to kReady.
                r.state->SetRunStatus(0, run_status::kWait);
                r.horizontal->StepTimebase(0, 0);
                r.state->SetRunStatus(0, run_status::kReady);
            }
        }
    }
    r.state->RequestRedraw();
    return result;
}

// Takes the whole cell, since A() would cut it to 16 signed bits. A word of 0x00012345 is stored
// zero-extended to 64 bits, then written as 0x2345 to the low register and 0x0001 to the high one.
int HwCmdQueue::OnHorizontalWord(const HwCmdContext& ctx, const HwCommand& command)
{
    const uint32_t word = command.Word();
    Store(std::span<uint8_t>(ctx.runInfo->bytes), InHorizontalRecord(0, horizontal_field::kHoldoffTicks), uint64_t{word});
    ctx.resources->bus->WriteReg(fpga_reg::kHoldoffLow, static_cast<uint16_t>(word & 0xFFFFu));
    ctx.resources->bus->WriteReg(fpga_reg::kHoldoffHigh, static_cast<uint16_t>(word >> 16));
    return 0;
}

int HwCmdQueue::OnKeepWindow(const HwCmdContext& ctx, const HwCommand& command)
{
    return ctx.resources->horizontal->KeepWindowInRecord(command.A());
}
