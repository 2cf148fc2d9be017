/*
 * Follows roll and scan points from the scripted count register into the core's copy buffer. Roll
 * reads write at a running index that returns to 0 after 7000 and sets a flag when it does; scan
 * reads count up through one sweep and start over once it is full. Both take fewer points than the
 * register offers when the count does not fit the block size.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dso_core_rig.h"
#include "platform/fpga_registers.h"

namespace {

// Differs from the zeros of an unwritten buffer, so the bytes a read touched can be told apart.
constexpr uint8_t kGroundCode = 200;

// CH1 grounded, so every point a roll read writes shows as the ground code.
std::unique_ptr<DsoCoreRig> GroundedRollRig(std::deque<uint16_t> counts)
{
    auto script = std::make_unique<ScriptedStatus>();
    // Queued counts are answered first, one per register read; after them the fixed 0 says that no
    // points are waiting.
    script->queues[fpga_reg::kRollPoints] = std::move(counts);
    script->values[fpga_reg::kRollPoints] = 0;
    auto rig = std::make_unique<DsoCoreRig>(std::move(script));
    VerticalSourceRecord vertical = rig->settings.Vertical(0);
    vertical.Set(vertical_record::kCoupling, kGroundCoupling);
    vertical.Set(vertical_record::kPosition, int32_t{kGroundCode});
    return rig;
}

std::vector<uint8_t> CopyBuffer(DsoCore& core)
{
    // Longer than the 7000 points of a record, so bytes written behind its end become visible.
    std::vector<uint8_t> copy(8192);
    core.CopyChCopy(0, copy, 8192);
    return copy;
}

TEST(DsoCoreRollTest, BlockCrossingTheEndIsSplitAndSetsTheWrapFlag)
{
    // Each read takes the count, then 784 once more.
    auto rig = GroundedRollRig({100, 0, 32, 100, 0});
    // Of 100 points 96 are taken, which moves the index to 6996. The third read puts 4 points at
    // the end and the other 92 at the start, so the index becomes 92.
    rig->core.SetRollIndex(6900);
    EXPECT_EQ(rig->core.ReadRollData(), 96);
    EXPECT_EQ(rig->core.GetRollIndex(), 6996u);
    EXPECT_EQ(rig->core.GetRollWrapped(), 0);
    EXPECT_EQ(rig->core.ReadRollData(), 0) << "32 points stay in the FPGA";
    EXPECT_EQ(rig->core.GetRollIndex(), 6996u);
    EXPECT_EQ(rig->core.ReadRollData(), 96);
    EXPECT_EQ(rig->core.GetRollIndex(), 92u);
    EXPECT_EQ(rig->core.GetRollWrapped(), 1);
    const std::vector<uint8_t> copy = CopyBuffer(rig->core);
    for (size_t i = 0; i < copy.size(); ++i) {
        const bool written = i < 92 || (i >= 6900 && i < 7000);
        ASSERT_EQ(copy[i], written ? kGroundCode : 0) << i;
    }
    EXPECT_DOUBLE_EQ(rig->settings.Horizontal(0, horizontal_field::kPointsPerColumn), 10.0);
}

TEST(DsoCoreRollTest, FloodIsReadOneBufferAtATimeAndNeverPastIt)
{
    auto rig = GroundedRollRig({});
    rig->board.fpga.SetFault(FpgaFault::RollFlood);
    rig->core.SetRollIndex(5000);
    for (int pass = 0; pass < 5; ++pass) {
        const uint32_t before = rig->core.GetRollIndex();
        const int count = rig->core.ReadRollData();
        EXPECT_EQ(count, 6976);
        // 7000 is added first because the index is unsigned: each pass moves it by 6976, which is
        // 24 back around the ring, and a plain difference would go below zero.
        EXPECT_EQ((rig->core.GetRollIndex() + 7000 - before) % 7000, 6976u % 7000);
    }
    EXPECT_EQ(rig->core.GetRollWrapped(), 1);
    const std::vector<uint8_t> copy = CopyBuffer(rig->core);
    EXPECT_EQ(std::count(copy.begin() + 7000, copy.end(), 0), 8192 - 7000);
}

TEST(DsoCoreRollTest, ScanDropsTheHeaderAtSweepStartAndRestartsAfter3500)
{
    auto script = std::make_unique<ScriptedStatus>();
    script->values[fpga_reg::kScanReady] = 3;
    script->values[fpga_reg::kRollPoints] = 1000;
    DsoCoreRig rig(std::move(script));
    std::vector<uint32_t> counts;
    size_t first = rig.Writes();
    // The bound of 10 ends the loop even if the sweep is not reported full.
    while (rig.core.IsScanFull() == 0 && counts.size() < 10) {
        rig.core.ReadScanData();
        counts.push_back(rig.core.GetScanCount());
    }
    // A register count of 1000 gives reads of 992. The first of a sweep loses 2 to the header and
    // counts 990, the next two reach 1982 and 2974, and the last takes only 528 to pass 3500.
    const std::vector<uint32_t> expected = {990, 1982, 2974, 3502};
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(rig.LastWrite(first, 0), 0) << "the sweep restarts";
    EXPECT_EQ(rig.core.ReadScanData(), 992);
    EXPECT_EQ(rig.core.GetScanCount(), 990u) << "a new sweep";

    // With the ready bits at 0 nothing is read, although the count register still reports 1000
    // points.
    rig.status.values[fpga_reg::kScanReady] = 0;
    EXPECT_EQ(rig.core.ReadScanData(), 0);
}

}  // namespace
