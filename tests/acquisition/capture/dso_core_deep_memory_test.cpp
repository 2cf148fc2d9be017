/*
 * Checks the read-out of deep memory: seek, read, then copy. A scripted status feeds chosen FIFO
 * counts and end codes to show how a stream ends and when the buffer is zeroed, and a board fault
 * supplies a stream without end. A frame has to be acquired before the seek. The length is judged
 * through CopyDeepMemory, which returns how many bytes the last read left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dso_core_rig.h"
#include "platform/fpga_registers.h"

namespace {

// What the last read-out left, as CopyDeepMemory hands it out.
std::vector<uint8_t> DeepBytes(DsoCore& core)
{
    std::vector<uint8_t> bytes(10'240'000);
    // A refused copy returns -1, which would become a huge size when cast, so it is raised to 0
    // first.
    bytes.resize(static_cast<size_t>(std::max(core.CopyDeepMemory(0, bytes), 0)));
    return bytes;
}

TEST(DsoCoreDeepMemoryTest, EndCodeAfterAnEmptyCountLeavesAZeroedBuffer)
{
    struct Case {
        const char* name;
        std::deque<uint16_t> counts;
        uint32_t length;
        bool zeroed;
    };
    // A count of 31 acts as empty just like 0, while 32 delivers data. Zeroing depends on the end
    // code coming directly after an empty count; when 32 more bytes arrive in between, the data is
    // kept and the length is 64 + 32 = 96.
    const Case cases[] = {
        {"end after data", {64, 0xFFFF}, 64, false},
        {"end after an empty count", {64, 0, 0xFFFF}, 64, true},
        {"other end code after an empty count", {96, 31, 0xFFE0}, 96, true},
        {"more data after an empty count", {64, 0, 32, 0xFFFF}, 96, false},
    };
    for (const Case& c : cases) {
        auto script = std::make_unique<ScriptedStatus>();
        script->values[fpga_reg::kFifoReady] = 1;
        script->queues[fpga_reg::kFifoCount] = c.counts;
        script->values[fpga_reg::kFifoCount] = 0xFFFF;
        DsoCoreRig rig(std::move(script));
        ASSERT_TRUE(rig.AcquireFrame());
        // Taken before the seek, so the register checks below see writes of this read-out and none
        // from the acquisition.
        const size_t first = rig.Writes();
        rig.core.SeekDeepMemory(5);
        EXPECT_EQ(rig.LastWrite(first, 176), 5);
        EXPECT_EQ(rig.LastWrite(first, fpga_reg::kHold), 1) << "held for the read";
        EXPECT_EQ(rig.core.ReadDeepMemory(), 0);
        EXPECT_EQ(rig.LastWrite(first, fpga_reg::kHold), 0) << c.name << ": released after it";
        const std::vector<uint8_t> bytes = DeepBytes(rig.core);
        EXPECT_EQ(bytes.size(), c.length) << c.name;
        EXPECT_EQ(std::ranges::all_of(bytes, [](uint8_t b) { return b == 0; }), c.zeroed) << c.name;
    }
}

TEST(DsoCoreDeepMemoryTest, EndlessStreamStopsAtTheBufferAndAQuietOneAfterTwoSeconds)
{
    DsoCoreRig rig;
    ASSERT_TRUE(rig.AcquireFrame());
    rig.SetRunStatus(run_status::kStop);
    rig.board.fpga.SetFault(FpgaFault::DeepEndless);
    rig.core.SeekDeepMemory(5);
    int64_t start = rig.NowMs();
    EXPECT_EQ(rig.core.ReadDeepMemory(), 0);
    // The full buffer must end the read, not the two-second timeout that the quiet stream meets
    // below.
    EXPECT_LE(rig.NowMs() - start, 2000);
    EXPECT_EQ(DeepBytes(rig.core).size(), 10'240'000u);

    // With both ready flags at 0 nothing arrives, so the read waits out its timeout; 2 ms are
    // allowed for the last poll.
    rig.status.values[fpga_reg::kFifoReady] = 0;
    rig.status.values[fpga_reg::kDecodeReady] = 0;
    start = rig.NowMs();
    EXPECT_EQ(rig.core.ReadDeepMemory(), 0);
    EXPECT_GE(rig.NowMs() - start, 2000);
    EXPECT_LE(rig.NowMs() - start, 2002);
    EXPECT_EQ(DeepBytes(rig.core).size(), 10'240'000u) << "what was read stays";
}

TEST(DsoCoreDeepMemoryTest, CopyRefusesOtherChannelsAndEmptyDestinations)
{
    DsoCoreRig rig;
    std::vector<uint8_t> bytes(16);
    EXPECT_EQ(rig.core.CopyDeepMemory(2, bytes), -1);
    EXPECT_EQ(rig.core.CopyDeepMemory(0, {}), -1);
    // The second channel is valid, and before any read-out it holds 0 bytes, which is not an
    // error.
    EXPECT_EQ(rig.core.CopyDeepMemory(1, bytes), 0);
}

}  // namespace
