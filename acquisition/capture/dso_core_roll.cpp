// Slow time bases: the roll display writes the points the FPGA hands out into a circular
// 7000-point buffer, the scan display sweeps them over 3500 points and starts again.

#include <algorithm>

#include "acquisition/capture/dso_core.h"
#include "acquisition/capture/dso_settings.h"
#include "core/fpga/fpga_bus.h"
#include "platform/fpga_registers.h"

namespace {

constexpr uint32_t kRollPoints = 7000;
constexpr uint32_t kScanPoints = 3500;
// Fewer points than this stay in the FPGA for the next pass.
constexpr int kFewestPoints = 33;
// Each roll or scan sample stands for a tenth of a column.
constexpr double kRollPointsPerColumn = 10.0;

// The points waiting, in whole blocks.
int WholeBlocks(int waiting) { return waiting < kFewestPoints ? 0 : waiting / 32 * 32; }

}  // namespace

void DsoCore::FillGroundedChannel(int ch, std::span<uint8_t> codes)
{
    const DsoSettings settings = Settings();
    if (settings.Vertical(ch).Get(vertical_record::kCoupling) == kGroundCoupling)
        std::ranges::fill(codes, settings.GroundCode(ch, true));
}

void DsoCore::ReadRollBlock(int ch, size_t count)
{
    const std::span<uint8_t> roll = CopySlot(ch).first(kRollPoints);
    const size_t first = std::min<size_t>(count, kRollPoints - rollIndex_);
    if (first == count) {
        const std::span<uint8_t> block = roll.subspan(rollIndex_, count);
        bus_->ReadChannelBlock(ch, block, false);
        FillGroundedChannel(ch, block);
        return;
    }
    // The block crosses the buffer end: its head goes at the index, its tail at the start.
    const std::span<uint8_t> block = std::span<uint8_t>(buffers_->staging).first(count);
    bus_->ReadChannelBlock(ch, block, false);
    FillGroundedChannel(ch, block);
    std::copy_n(block.begin(), first, roll.begin() + rollIndex_);
    std::copy(block.begin() + static_cast<std::ptrdiff_t>(first), block.end(), roll.begin());
}

int DsoCore::ReadRollData()
{
    if (!Bound())
        return 0;
    // At most one buffer's worth a pass; the FPGA keeps the rest.
    const int count = std::min(WholeBlocks(static_cast<int16_t>(bus_->ReadReg(fpga_reg::kRollPoints))),
                               static_cast<int>(kRollPoints) / 32 * 32);
    if (count == 0)
        return 0;
    const uint32_t end = rollIndex_ + static_cast<uint32_t>(count);
    for (int ch = 0; ch < static_cast<int>(kDsoChannelCount); ++ch) {
        ReadRollBlock(ch, static_cast<size_t>(count));
        NoteFrameHeld(ch, true);
    }
    if (end > kRollPoints) {
        rollWrapped_ = 1;
        rollIndex_ = end - kRollPoints;
    } else {
        rollIndex_ = end;
    }
    bus_->ReadReg(fpga_reg::kRollPoints);
    Settings().SetHorizontal(0, horizontal_field::kPointsPerColumn, kRollPointsPerColumn);
    newFrame_ = 1;
    return count;
}

int DsoCore::ReadScanData()
{
    if (!Bound() || bus_->ReadReg(fpga_reg::kScanReady) == 0)
        return 0;
    if (scanCount_ > kScanPoints)
        scanCount_ = 0;
    int count = WholeBlocks(static_cast<int16_t>(bus_->ReadReg(fpga_reg::kRollPoints)));
    if (count == 0)
        return 0;
    // A sweep ends just past 3500 points (the two bytes of a header's room); what lies
    // beyond stays in the FPGA. Its first read also carries the two header bytes.
    const bool sweepStart = scanCount_ == 0;
    const auto header = static_cast<int>(sweepStart ? kStreamHeaderBytes : 0);
    count = std::min(count, static_cast<int>(kScanPoints - scanCount_ + kStreamHeaderBytes));
    for (int ch = 0; ch < static_cast<int>(kDsoChannelCount); ++ch) {
        bus_->ReadChannelBlock(ch, CopySlot(ch).subspan(scanCount_, static_cast<size_t>(count)), sweepStart);
        NoteFrameHeld(ch, true);
    }
    scanCount_ += static_cast<uint32_t>(count - header);
    if (scanCount_ >= kScanPoints)
        bus_->ResetAcquire();
    Settings().SetHorizontal(0, horizontal_field::kPointsPerColumn, kRollPointsPerColumn);
    newFrame_ = 1;
    return count;
}

void DsoCore::SetRollIndex(uint32_t index) { rollIndex_ = std::min(index, kRollPoints); }
void DsoCore::LatchRollIndex() { rollStopIndex_ = rollIndex_; }
int DsoCore::IsScanFull() const { return scanCount_ > kScanPoints - 1 ? 1 : 0; }
void DsoCore::ResetScanCount() { scanCount_ = 0; }
