/*
 * Counts frames by polling the FPGA run status, resets the roll state and the frame buffers when
 * roll read-out is chosen, and clears deep memory together with a counter step that tells readers
 * to copy it again.
 */
#include "acquisition/capture/dso_core.h"

#include "acquisition/capture/dso_settings.h"
#include "core/fpga/fpga_bus.h"

void DsoCore::SetNewFrame() { newFrame_ = 1; }

uint32_t DsoCore::GetFrameCount() const { return frameCount_; }

uint32_t DsoCore::IncFrameCount()
{
    if (!Bound())
        return frameCount_;
    const int16_t status = Settings().RunStatus();
    if (status == run_status::kStop || status == run_status::kScan)
        return frameCount_;
    // The run-status word holds a field per acquisition (bits 0..2 for the first), AUTO 1 or
    // TRIGED 2; a failed read (-1) counts nothing.
    const int fpgaStatus = bus_->ReadRunStatus();
    // Only the first acquisition's field decides: status 0x0A gives 0x0A & 7 = 2 and counts a
    // frame, 0x08 gives 0 and counts none.
    const int field = fpgaStatus < 0 ? 0 : fpgaStatus & 0x7;
    if (field == 1 || field == 2)
        ++frameCount_;
    return frameCount_;
}

int DsoCore::SetReadoutMode(int mode)
{
    // Going back to normal keeps the roll index, wrap flag and buffers; choosing roll clears them,
    // even when roll is already on.
    if (mode == 2) {
        readoutMode_ = 2;
        return 0;
    }
    if (mode != 3)
        return -1;
    readoutMode_ = 3;
    rollIndex_ = 0;
    scanCount_ = 0;
    rollWrapped_ = 0;
    for (SampleBlock& copy : buffers_->copyBuf)
        copy.fill(0);
    for (TraceBlock& trace : buffers_->traceBuf)
        trace.fill(0);
    return 0;
}

uint32_t DsoCore::GetRollIndex() const { return rollIndex_; }
uint32_t DsoCore::GetRollStopIndex() const { return rollStopIndex_; }
int16_t DsoCore::GetRollWrapped() const { return rollWrapped_; }
uint32_t DsoCore::GetScanCount() const { return scanCount_; }

void DsoCore::ClearDeepMemory()
{
    buffers_->deepBuf.fill(0);
    ++deepReadCount_;
}
