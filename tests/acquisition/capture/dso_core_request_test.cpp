/*
 * Drives sample requests through the core in each run state. A running request forces one frame
 * and then restores the sweep register; a halted one latches the memory again without restarting
 * acquisition. The flags choose what is returned and the mask which channels, and the results are
 * copied into the caller's buffers up to their lengths. The mean, midpoint and min/max calls are
 * checked with grounded channels, whose values are known exactly. Time limits run on the simulated
 * clock.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "dso_core_rig.h"
#include "platform/fpga_registers.h"

namespace {

TEST(DsoCoreRequestTest, RunningRequestRestoresTheSweepRegisterAsTheTriggerControlWritesIt)
{
    struct Case {
        int16_t sweep;
        int16_t persistence;  // 11 keeps every frame
        int restored;
    };
    // Bit 0 of the restored value follows the sweep and bit 1 is set by persistence 11, so 1 with
    // 11 gives 3. Sweep 2 restores 3 whatever the persistence is, although its first write is (2 &
    // 1) | 2 = 2.
    const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 11, 2}, {1, 11, 3}, {2, 0, 3}, {2, 11, 3}};
    for (const Case& c : cases) {
        auto script = std::make_unique<ScriptedStatus>();
        // The frame-done bit is answered as set from the start, so the request goes straight on to
        // restoring the register.
        script->values[fpga_reg::kFrameDone] = 1;
        DsoCoreRig rig(std::move(script));
        rig.settings.SetState(state_field::kTrigSweep, c.sweep);
        rig.settings.SetState(state_field::kDisplayItem5, c.persistence);
        SampleRequest extremes{.Flags = request_flag::kExtremeCodes, .Mask = 2};
        const size_t first = rig.Writes();
        ASSERT_EQ(rig.core.Request(&extremes), 0);
        const RegWrites writes = rig.board.WritesSince(first);
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.front(), (RegWrite{fpga_reg::kSweep, (c.sweep & 1) | 2})) << "one frame first";
        EXPECT_EQ(rig.LastWrite(first, fpga_reg::kSweep), c.restored) << c.sweep << " " << c.persistence;
    }
}

TEST(DsoCoreRequestTest, FrameThatNeverComesTimesOutAfterFiveSeconds)
{
    DsoCoreRig rig;
    rig.board.fpga.SetFault(FpgaFault::NoFrames);
    std::vector<uint8_t> frame(7000, 5);
    SampleRequest waves{.Flags = request_flag::kReadWaves, .Mask = 1, .Buf1 = frame.data(), .Len1 = 7000};
    const int64_t start = rig.NowMs();
    EXPECT_EQ(rig.core.Request(&waves), -1);
    EXPECT_NEAR(rig.NowMs() - start, 5000, 2);
    // The status word is filled in on a timeout too, so the caller can still see the run state.
    EXPECT_EQ(waves.Status, static_cast<uint16_t>(rig.board.bus.ReadRunStatus()));
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 5), 7000) << "nothing copied";
}

TEST(DsoCoreRequestTest, HaltedRequestPulsesTheReadLatchAndWaitsForTheIdleState)
{
    struct Case {
        int16_t status;
        bool holds;
    };
    // READY needs a write of 1 to register 128 ahead of the latch pulse; STOP gets the pulse
    // alone.
    for (const Case& c : {Case{run_status::kReady, true}, Case{run_status::kStop, false}}) {
        DsoCoreRig rig;
        // The frame has to be in memory before the fault is set, as no new one arrives afterwards.
        ASSERT_TRUE(rig.AcquireFrame());
        rig.SetRunStatus(c.status);
        rig.board.fpga.SetFault(FpgaFault::NoFrames);  // the state never turns idle
        std::vector<uint8_t> frame(7000);
        SampleRequest waves{.Flags = request_flag::kReadWaves, .Mask = 1, .Buf1 = frame.data(), .Len1 = 7000};
        const size_t first = rig.Writes();
        const int64_t start = rig.NowMs();
        // An idle state that fails to come is no error for a halted request: it waits about five
        // seconds and still returns the stored frame with 0.
        EXPECT_EQ(rig.core.Request(&waves), 0);
        EXPECT_NEAR(rig.NowMs() - start, 5001, 2);
        const RegWrites writes = rig.board.WritesSince(first);
        const RegWrites pulse = c.holds ? RegWrites{{128, 1}, {122, 1}, {122, 0}} : RegWrites{{122, 1}, {122, 0}};
        ASSERT_GE(writes.size(), pulse.size());
        EXPECT_EQ(RegWrites(writes.begin(), writes.begin() + static_cast<std::ptrdiff_t>(pulse.size())), pulse);
        EXPECT_EQ(std::count(writes.begin(), writes.end(), RegWrite{0, 1}), 0) << "no restart while halted";
    }
}

TEST(DsoCoreRequestTest, RequestCopiesAtMostWhatTheBuffersHold)
{
    DsoCoreRig rig;
    ASSERT_TRUE(rig.AcquireFrame());
    rig.SetRunStatus(run_status::kStop);
    // Lengths beyond a frame or a trace are cut to them; the guard bytes stay.
    std::vector<uint8_t> frame(7000 + 64, 0xEE);
    std::vector<uint8_t> trace(1400 + 64, 0xEE);
    // CH1 asks for 9000 bytes and is cut to the 7000 of a frame, while CH2 gets only the 1400 its
    // buffer holds.
    SampleRequest waves{.Flags = request_flag::kReadWaves, .Mask = 3, .Buf1 = frame.data(), .Buf2 = trace.data(),
                        .Len1 = 9000, .Len2 = 1400};
    ASSERT_EQ(rig.core.Request(&waves), 0);
    EXPECT_EQ(std::count(frame.begin() + 7000, frame.end(), 0xEE), 64);
    SampleRequest traces{.Flags = request_flag::kReadWaves | request_flag::kProcessedTrace, .Mask = 1,
                         .Buf1 = trace.data(), .Len1 = 5000};
    ASSERT_EQ(rig.core.Request(&traces), 0);
    // The guard behind the trace buffer was not refilled between the requests, so this count
    // covers the CH2 copy above as well as the 5000 bytes cut to 1400 here.
    EXPECT_EQ(std::count(trace.begin() + 1400, trace.end(), 0xEE), 64);
}

TEST(DsoCoreRequestTest, GroundedChannelsGiveTheirPositionsAsMeansMidpointsAndClipCodes)
{
    struct Case {
        int32_t ch1;
        int32_t ch2;
        int clip;
    };
    // The clip code covers both channels together: 5 is too low and gives 1, 252 is too high and
    // gives 2, and with one of each the high side wins.
    const Case cases[] = {{100, 150, 0}, {5, 150, 1}, {100, 252, 2}, {5, 252, 2}};
    for (const Case& c : cases) {
        DsoCoreRig rig;
        for (int ch = 0; ch < 2; ++ch) {
            VerticalSourceRecord vertical = rig.settings.Vertical(ch);
            vertical.Set(vertical_record::kCoupling, kGroundCoupling);
            vertical.Set(vertical_record::kPosition, ch == 0 ? c.ch1 : c.ch2);
        }
        // The start value of -1 is no expected mean, so an entry left unwritten would show.
        std::array<int32_t, 2> means{-1, -1};
        EXPECT_EQ(rig.core.AcquireChMeans(means), c.clip);
        EXPECT_EQ(means, (std::array<int32_t, 2>{c.ch1, c.ch2}));
        std::array<int32_t, 2> mids{};
        EXPECT_EQ(rig.core.MeasureChMidpoints(mids), c.clip);
        EXPECT_EQ(mids, (std::array<int32_t, 2>{c.ch1, c.ch2}));
    }
}

TEST(DsoCoreRequestTest, MinMaxGivesUpAfter2000PollsWithoutAFrame)
{
    DsoCoreRig rig;
    rig.board.fpga.SetFault(FpgaFault::NoFrames);
    std::array<int32_t, 2> low{};
    std::array<int32_t, 2> high{};
    const int64_t start = rig.NowMs();
    EXPECT_EQ(rig.core.AcquireMinMax(low, high), -1);
    // 2000 polls in 20,000 ms make 10 ms for each poll.
    EXPECT_NEAR(rig.NowMs() - start, 20000, 20);

    // The same core must work again after giving up. Grounded channels have equal extremes, so low
    // and high are both the position.
    rig.board.fpga.ClearFaults();
    for (int ch = 0; ch < 2; ++ch) {
        VerticalSourceRecord vertical = rig.settings.Vertical(ch);
        vertical.Set(vertical_record::kCoupling, kGroundCoupling);
        vertical.Set(vertical_record::kPosition, int32_t{90 + ch});
    }
    EXPECT_EQ(rig.core.AcquireMinMax(low, high), 0);
    EXPECT_EQ(low, (std::array<int32_t, 2>{90, 91}));
    EXPECT_EQ(high, (std::array<int32_t, 2>{90, 91}));
}

}  // namespace
