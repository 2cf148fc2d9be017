/*
 * Exercises the ways the core takes channel samples out of the FPGA: a whole frame, a given
 * length, a stretch of memory, and a read into the core's own copy. Reads go on through one
 * stream, so tests that compare two reads seek back to the same start before each. Grounded
 * channels are filled from their settings, while scripted registers and injected faults produce
 * the waits that run out. Guard bytes behind the requested length show whether a read wrote too
 * far.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "acquisition/vertical/code_doubling.h"
#include "dso_core_rig.h"
#include "platform/fpga_registers.h"

namespace {

// Doubles the distance from the position, 2 * code - position, and clips to 0..255: 137 around 127
// gives 147, 200 gives 273 and so 255, 60 gives -7 and so 0.
TEST(CodeDoublingTest, SaturatesInsteadOfWrapping)
{
    struct Case {
        uint8_t code;
        int position;
        uint8_t expected;
    };
    const Case cases[] = {
        {137, 127, 147}, {117, 127, 107}, {127, 127, 127}, {200, 127, 255}, {60, 127, 0}, {255, 0, 255}, {10, 200, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DoubledCode(c.code, c.position), c.expected) << int{c.code} << " around " << c.position;
}

TEST(DsoCoreReadoutTest, GroundedChannelFillsItsPositionAndKeepsItsPendingBit)
{
    struct Case {
        uint16_t invertWord;
        int32_t position;
        bool memoryRead;  // the memory read ignores the invert
        uint8_t expected;
    };
    // Inverting mirrors the position to 255 - position, so 150 becomes 105, and the result is
    // clipped: 300 inverted is -45 and gives 0. Positions off the screen, such as -20 and 300, end
    // at 0 and 255.
    const Case cases[] = {
        {0, 150, false, 150}, {0x100, 150, false, 105}, {0x100, 150, true, 150},
        {0x100, 300, false, 0}, {0, -20, true, 0}, {0, 300, false, 255},
    };
    for (const Case& c : cases) {
        DsoCoreRig rig;
        VerticalSourceRecord vertical = rig.settings.Vertical(0);
        vertical.Set(vertical_record::kCoupling, kGroundCoupling);
        vertical.Set(vertical_record::kInvertWord, c.invertWord);
        vertical.Set(vertical_record::kPosition, c.position);
        SampleRequest post{.Flags = request_flag::kPostMask, .Mask = 1};
        ASSERT_EQ(rig.core.Request(&post), 0);
        // The fill value 7 is none of the expected codes, so an untouched byte can't pass for a
        // written one.
        std::vector<uint8_t> buffer(300, 7);
        const int result = c.memoryRead ? rig.core.ReadChMemory(0, buffer, 256, 0)
                                        : rig.core.ReadChFrameLen(0, buffer, 256);
        EXPECT_EQ(result, 256);
        EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + 256, c.expected), 256) << c.invertWord << " " << c.position;
        EXPECT_EQ(std::count(buffer.begin() + 256, buffer.end(), 7), 300 - 256) << "nothing past the length";
        // The bit posted above stays set after a grounded read, unlike after a read that timed out
        // waiting for the ready bit.
        EXPECT_EQ(rig.core.GetPendingMask() & 1, 1);
    }
}

TEST(DsoCoreReadoutTest, ReadyBitThatNeverComesEndsEachVariantWithinItsLimit)
{
    struct Case {
        const char* name;
        int64_t mostMs;
    };
    // Each limit is in simulated milliseconds. What a timeout returns differs as well: the frame
    // read gives 0, the copy read -1, and the other two the run status register.
    const Case cases[] = {{"frame", 2500}, {"length", 2500}, {"memory", 250}, {"copy", 500}};
    for (const Case& c : cases) {
        DsoCoreRig rig;
        rig.board.fpga.SetFault(FpgaFault::FifoStall);
        SampleRequest post{.Flags = request_flag::kPostMask, .Mask = 1};
        rig.core.Request(&post);
        std::vector<uint8_t> buffer(1024);
        const int64_t start = rig.NowMs();
        const std::string name = c.name;
        int result = 0;
        if (name == "frame")
            result = rig.core.ReadChFrame(0);
        else if (name == "length")
            result = rig.core.ReadChFrameLen(0, buffer, 1024);
        else if (name == "memory")
            result = rig.core.ReadChMemory(0, buffer, 1024, 0);
        else
            result = rig.core.ReadChToCopy(0, 1024);
        const int64_t took = rig.NowMs() - start;
        // The lower bound matters as much as the upper one: giving up early would drop a block
        // that arrives late but within the limit.
        EXPECT_GE(took, c.mostMs - 2) << name;
        EXPECT_LE(took, c.mostMs + 2) << name;
        if (name == "frame") {
            EXPECT_EQ(result, 0);
        } else if (name == "copy") {
            EXPECT_EQ(result, -1);
        } else {
            EXPECT_EQ(result, rig.board.bus.ReadRunStatus()) << name;
        }
        if (name != "copy") {
            EXPECT_EQ(rig.core.GetPendingMask() & 1, 0) << name << ": the pending bit is dropped";
        }
    }
}

TEST(DsoCoreReadoutTest, NoBlockAfterFiftyTriesLeavesTheDestination)
{
    auto script = std::make_unique<ScriptedStatus>();
    // Fixed answers, the same at each poll: the FIFO reports ready but its count does not grow, so
    // the reads run out of tries instead of timing out on the ready bit.
    script->values[fpga_reg::kFifoReady] = 1;
    script->values[fpga_reg::kFifoCount] = 31;  // less than a block
    DsoCoreRig rig(std::move(script));
    std::vector<uint8_t> buffer(512, 9);
    EXPECT_EQ(rig.core.ReadChFrameLen(0, buffer, 512), -1);
    EXPECT_EQ(rig.core.ReadChMemory(0, buffer, 512, 0), -1);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 9), 512);
    const size_t before = rig.Writes();
    // The copy read fails here without writing a single register.
    EXPECT_EQ(rig.core.ReadChToCopy(0, 512), -1);
    EXPECT_EQ(rig.Writes(), before);
}

TEST(DsoCoreReadoutTest, MemoryReadNeverWritesPastItsLengthAndPartsJoinWithoutAGap)
{
    DsoCoreRig rig;
    ASSERT_TRUE(rig.AcquireFrame());
    // One read of 20,480 bytes against two of 10,240 from the same start.
    std::vector<uint8_t> whole(20480);
    ASSERT_EQ(rig.core.SeekChMemoryAt(0, 0), 0);
    ASSERT_EQ(rig.core.ReadChMemory(0, whole, 20480, 0), 20480);
    std::vector<uint8_t> parts(20480);
    // Back to the same start; otherwise the parts would be compared with samples that lie behind
    // the whole read.
    ASSERT_EQ(rig.core.SeekChMemoryAt(0, 0), 0);
    ASSERT_EQ(rig.core.ReadChMemory(0, std::span(parts).first(10240), 10240, 0), 10240);
    // No seek before this one: the second part must carry on at byte 10,240, where the first
    // stopped.
    ASSERT_EQ(rig.core.ReadChMemory(0, std::span(parts).last(10240), 10240, 0), 10240);
    EXPECT_EQ(parts, whole);

    // A length that is no whole number of blocks: the tail block is cut at the length.
    std::vector<uint8_t> guarded(1000 + 64, 0xEE);
    ASSERT_EQ(rig.core.SeekChMemoryAt(0, 0), 0);
    ASSERT_EQ(rig.core.ReadChMemory(0, std::span(guarded).first(1000), 1000, 0), 1000);
    EXPECT_TRUE(std::equal(guarded.begin(), guarded.begin() + 1000, whole.begin()));
    EXPECT_EQ(std::count(guarded.begin() + 1000, guarded.end(), 0xEE), 64);
}

TEST(DsoCoreReadoutTest, SeekRefusesAStartOutsideTheReadStartRange)
{
    DsoCoreRig rig;
    EXPECT_EQ(rig.core.SeekChMemoryAt(0, 56'000'000), 0);
    // 2^31 and -2^31 - 1 are the first values outside a signed 32-bit number on either side.
    EXPECT_EQ(rig.core.SeekChMemoryAt(0, int64_t{1} << 31), -1);
    EXPECT_EQ(rig.core.SeekChMemoryAt(0, -(int64_t{1} << 31) - 1), -1);
}

TEST(DsoCoreReadoutTest, MostSensitiveScaleDoublesEverySampleAroundTheAcquiredPosition)
{
    DsoCoreRig rig;
    ASSERT_TRUE(rig.AcquireFrame());
    std::vector<uint8_t> plain(4096);
    std::vector<uint8_t> doubled(4096);
    rig.core.SeekChMemoryAt(0, 0);
    ASSERT_EQ(rig.core.ReadChFrameLen(0, plain, 4096), 4096);
    // The doubling goes by the acquired scale and position, not the shown ones: the shown position
    // is still 127, while a plain 120 must become 2 * 120 - 100 = 140.
    rig.settings.Vertical(0).Set(vertical_record::kAcqIndex, kDoubledScaleIndex);
    rig.settings.Vertical(0).Set(vertical_record::kAcqPosition, int32_t{100});
    rig.core.SeekChMemoryAt(0, 0);
    ASSERT_EQ(rig.core.ReadChFrameLen(0, doubled, 4096), 4096);
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(doubled[i], DoubledCode(plain[i], 100)) << i;
}

}  // namespace
