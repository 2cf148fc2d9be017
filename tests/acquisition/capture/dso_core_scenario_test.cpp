// The acquisition core with the real vertical and horizontal systems and trigger control on
// the simulated board: the call sequence of a main-loop pass's acquisition step, and what the
// traces, requests and reads then hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/vertical/vertical_rig.h"
#include "core/fpga/fpga_bus.h"
#include "platform/fpga_registers.h"

namespace {

namespace sf = state_field;
namespace hf = horizontal_field;

// Timebases are passed as table indices, the form SetUpBoard stores in setting byte 42. The wave
// types below are the two values of the state word that the tests compare or force, and the first
// selects the branch Pass takes.
constexpr int kTimebase5ns = 5;
constexpr int kTimebase5us = 14;
constexpr int kTimebase100us = 18;
constexpr int kTimebase200us = 19;
constexpr int kTimebase100ms = 27;
constexpr int kWaveTypeFrames = 2;
constexpr int kWaveTypeSlow = 3;

using Trace = std::array<uint8_t, kTraceBytes>;

// Holds a board, the systems on it and the helpers that drive one acquisition pass. A test calls
// SetUpBoard first, changes signal or trigger after it, then runs Pass and looks at traces or
// requests. Time is simulated: nothing arrives unless the clock is advanced or a read sleeps on
// it.
class ScenarioTest : public ::testing::Test {
protected:
    // CH1 DC at 1 V/div, position 127, CH2 alike; edge trigger on CH1 rising at 1.5 V, auto.
    void SetUpBoard(int timebase, int ch1ScaleIndex = 12, int16_t depthCode = 0)
    {
        // The link has to exist before the loads below, since the resources hold only a pointer to
        // the fixture's own horizontal system.
        rig.resources.horizontal = &xsystem;
        rig.params.PutU8(62, static_cast<uint8_t>(ch1ScaleIndex));
        rig.params.PutU8(63, 12);
        rig.params.PutI16(66, 127);
        rig.params.PutI16(68, 127);
        rig.params.PutU8(93, 3);
        rig.params.PutU8(98, 3);
        rig.params.PutU8(123, 3);
        // The depth code is in the state before the settings are loaded and before the horizontal
        // system is set up for the timebase.
        rig.SetState(sf::kMemDepthCode, depthCode);
        rig.Load();
        rig.SetState(sf::kTrigType, int16_t{0});
        rig.SetState(sf::kTrigSourceCode, int16_t{0});
        rig.SetState(sf::kTrigSlope, uint16_t{0});
        // With 25 codes a division, 1.5 V is 37.5 codes and is given as 37. Above position 127
        // that is code 164, the threshold the trace checks use.
        rig.trigger.SetLevel(0, 1, 37);  // 1.5 V at 1 V/div
        rig.trigger.SetSweep(0);
        rig.trigger.Apply();
        rig.core.Init(&rig.board.bus, rig.info.get());
        rig.params.PutU8(42, static_cast<uint8_t>(timebase));
        rig.params.PutU32(46, 35'000'000);
        xsystem.LoadXsystem(&rig.resources, rig.info.get());
        rig.state.SetRunStatus(0, run_status::kAuto);
        rig.core.RequestAll();
    }

    // One pass: waits for the frame notice, then the acquisition step's calls, the raster
    // read, the latch of the frame's settings and ProcessFrame.
    bool Pass()
    {
        // Each turn lets the board move on by 1 ms. Without a notice within 3000 simulated ms the
        // pass returns false, so a silent board fails the caller's assertion instead of hanging.
        for (int ms = 0; ms < 3000 && rig.state.GetSettledFlag() == 0; ++ms)
            rig.board.clock.Advance(1);
        if (rig.state.GetSettledFlag() == 0)
            return false;
        // Cleared before the reads, so the next Pass waits for a notice of its own.
        rig.state.ClearSettledFlag();
        rig.core.IncFrameCount();
        // Both masks are taken once, before any read, so the two channels are judged by the same
        // state whatever the reads do to it.
        const uint16_t pending = rig.core.GetPendingMask();
        const uint16_t shown = rig.GetState(sf::kSourceOnMask);
        if (rig.GetState(sf::kWaveType) == kWaveTypeFrames) {
            for (int ch = 0; ch < 2; ++ch) {
                if (((shown >> ch) & 1) == 0)
                    continue;
                // In this mode the channel frame is read only when pending, while the display
                // frame below is read for a shown channel on each pass.
                if (((pending >> ch) & 1) != 0)
                    rig.core.ReadChFrame(ch);
                rig.core.ReadDisplayFrame(ch, 7000);
            }
        } else {
            // Here a channel must be both shown and pending, and no separate channel frame is
            // read.
            for (int ch = 0; ch < 2; ++ch)
                if (((shown >> ch) & 1) != 0 && ((pending >> ch) & 1) != 0)
                    rig.core.ReadDisplayFrame(ch, 7000);
            // The done mask, the math flags and the FFT input belong to this branch only. A test
            // that forces the frame wave type gets no FFT read from Pass.
            rig.core.ClearDoneMask();
            rig.core.SetMathSyncFlag(0);
            rig.core.SetMathRedrawFlag(1);
            rig.core.ReadFftInput();
        }
        // The consumer bits are reported one at a time in this order: 1 before the raster, 2 after
        // it, and 4 once the frame is processed.
        rig.core.SetConsumerBits(1);
        rig.core.SetReqFlags(0);
        // The dump register is set only around the raster read, and goes back to 0 before the
        // settings are latched.
        rig.board.bus.WriteReg(fpga_reg::kFrameDump, 1);
        rig.board.bus.ReadFrame(*raster);
        rig.core.SetConsumerBits(2);
        rig.board.bus.WriteReg(fpga_reg::kFrameDump, 0);
        // Both latches come before ProcessFrame, because the trace is built relative to the
        // settings the frame was taken with. A position changed later then shows as a shift from
        // the latched one.
        rig.vertical.LatchAcqSettings();
        xsystem.LatchAcqSettings(0);
        rig.core.SetNewFrame();
        rig.core.ProcessFrame();
        rig.core.SetConsumerBits(4);
        return true;
    }

    Trace TraceOf(int ch)
    {
        // EXPECT is used because ASSERT cannot leave a function that returns a value. After a
        // short copy the test goes on, with zeros wherever nothing was written.
        Trace trace{};
        EXPECT_EQ(rig.core.CopyTrace(ch, trace), static_cast<int>(kTraceBytes));
        return trace;
    }

    void SetCh1(SignalShape shape, double hz, double vpp, double offset, double glitchEvery = 0)
    {
        // Starts from the signal now set, so fields not named here keep their values. Glitches are
        // the exception: leaving out the last argument turns them back to 0.
        SimSignal signal = rig.board.signals.Get(SimInput::Ch1);
        signal.shape = shape;
        signal.frequency = hz;
        signal.amplitude = vpp;
        signal.offset = offset;
        signal.glitchEvery = glitchEvery;
        std::string error;
        // A failure here leaves only this helper, and the calling test runs on with the old
        // signal.
        ASSERT_TRUE(rig.board.signals.Set(SimInput::Ch1, signal, error)) << error;
    }

    // Must stay declared ahead of the horizontal system, whose initialiser takes the key from this
    // rig's board.
    VerticalRig rig;
    Xsystem xsystem{rig.board.key.Key()};
    std::unique_ptr<std::array<uint8_t, kDisplayFrameBytes>> raster =
        std::make_unique<std::array<uint8_t, kDisplayFrameBytes>>();
};

// Columns whose maximum changes between the square's two levels, and the first rising one
// from `from` on.
struct Levels {
    // Counts changes in both directions over the whole trace. The second field stays -1 when no
    // rising change is found, which fails a comparison with a column.
    int changes = 0;
    int risingFrom = -1;
};

// Where the samples rise through `level`, with a hysteresis so noise makes no extra edges.
std::vector<size_t> RisingEdges(std::span<const uint8_t> samples, int level, int hysteresis = 5)
{
    std::vector<size_t> edges;
    // Starts unarmed, so samples that begin above the level give no edge at index 0.
    bool armed = false;
    for (size_t i = 0; i < samples.size(); ++i) {
        // At level 164 with hysteresis 5, a sample must fall below 159 before the next one at 164
        // or more counts. Noise between 159 and 164 cannot arm a second edge.
        if (samples[i] < level - hysteresis)
            armed = true;
        else if (armed && samples[i] >= level) {
            edges.push_back(i);
            armed = false;
        }
    }
    return edges;
}

// The mean distance between the first and the last of the edges.
double MeanPeriod(const std::vector<size_t>& edges)
{
    // Needs at least two edges, which callers assert beforehand. Dividing the whole span by the
    // number of periods spreads the one-sample rounding at its ends over all of them.
    return static_cast<double>(edges.back() - edges.front()) / static_cast<double>(edges.size() - 1);
}

// Looks only at the maxima, the first half of the trace. The starting level is no change, and
// `from` limits the rising column but not the count.
Levels LevelsOf(const Trace& trace, int from)
{
    Levels levels;
    bool high = trace[0] > 164;
    for (int column = 1; column < static_cast<int>(kTraceColumns); ++column) {
        const bool now = trace[static_cast<size_t>(column)] > 164;
        if (now != high) {
            ++levels.changes;
            if (now && column >= from && levels.risingFrom < 0)
                levels.risingFrom = column;
        }
        high = now;
    }
    return levels;
}

// The square's levels are 127 and 202, 75 codes or 3 V apart at 1 V/div. Each column's maximum
// must lie within 3 codes of one of them, apart from the falling-edge sample explained below.
TEST_F(ScenarioTest, SquareTraceSitsOnItsTwoLevelsWithTheEdgeAtTheCentre)
{
    SetUpBoard(kTimebase200us);
    // Set after SetUpBoard, because loading the horizontal system leaves a wave type of its own,
    // as the roll test shows.
    rig.SetState(sf::kWaveType, int16_t{kWaveTypeFrames});
    ASSERT_TRUE(Pass());
    ASSERT_TRUE(Pass());
    const Trace trace = TraceOf(0);
    // The kept samples lie a whole number of them apart from the trigger, and the edges half
    // a period apart, so a falling edge is sampled right at the trigger level: the column it
    // opens shows that sample as its maximum.
    for (size_t column = 0; column < kTraceColumns; ++column) {
        const int top = trace[column];
        const bool onLevel = std::abs(top - 127) <= 3 || std::abs(top - 202) <= 3;
        // The sample at the trigger level is accepted only when the column before it was high, so
        // a stray middle code on a rising edge still fails.
        const bool fallingEdgeSample = column > 0 && std::abs(top - 165) <= 3 && trace[column - 1] > 164;
        ASSERT_TRUE(onLevel || fallingEdgeSample) << column << ": " << top;
    }
    EXPECT_GT(rig.core.GetFrameCount(), 0u);
    // The search starts at 340 to pass over earlier rising edges and land on the one at the
    // centre, 700 / 2 = 350.
    const Levels levels = LevelsOf(trace, 340);
    // With 2.8 periods across 700 columns, edges lie 125 columns apart. Around 350 they fall at
    // 100, 225, 350, 475 and 600, which makes five changes, and a sixth is tolerated.
    EXPECT_GE(levels.changes, 5);
    EXPECT_LE(levels.changes, 6);
    EXPECT_NEAR(levels.risingFrom, 350, 2);

    // Stopped, a new position moves the stored frame without a new read.
    rig.state.SetRunStatus(0, run_status::kStop);
    // 177 is 50 above the latched 127. The upper level goes to about 252, still below the top
    // code, so clamping does not disturb the exact comparison.
    rig.vertical.SetChPos(0, 177);
    rig.core.ProcessFrame();
    const Trace moved = TraceOf(0);
    for (size_t i = 0; i < kTraceBytes; ++i) {
        // A zero byte marks a column without a trace, and it does not move with the position.
        if (trace[i] != 0) {
            ASSERT_EQ(moved[i], trace[i] + 50) << i;
        }
    }
}

TEST_F(ScenarioTest, RequestsHandOutFramesTracesAndExtremeCodes)
{
    SetUpBoard(kTimebase200us);
    ASSERT_TRUE(Pass());
    std::vector<uint8_t> frame(7000);
    // Mask bit 0 selects CH1. The buffer receives a whole frame of raw samples, so its extremes
    // are the square's two levels.
    SampleRequest waves{.Flags = request_flag::kReadWaves, .Mask = 1, .Buf1 = frame.data(), .Len1 = 7000};
    ASSERT_EQ(rig.core.Request(&waves), 0);
    EXPECT_LE(std::abs(*std::ranges::max_element(frame) - 202), 3);
    EXPECT_LE(std::abs(*std::ranges::min_element(frame) - 127), 3);

    std::vector<uint8_t> trace(1400);
    // The extra flag turns the same request into the built trace of 1400 bytes, 700 maxima and 700
    // minima, and it must equal what CopyTrace gives.
    SampleRequest traces{.Flags = request_flag::kReadWaves | request_flag::kProcessedTrace,
                         .Mask = 1, .Buf1 = trace.data(), .Len1 = 1400};
    ASSERT_EQ(rig.core.Request(&traces), 0);
    const Trace built = TraceOf(0);
    EXPECT_TRUE(std::equal(trace.begin(), trace.end(), built.begin()));

    SampleRequest extremes{.Flags = request_flag::kExtremeCodes, .Mask = 1};
    ASSERT_EQ(rig.core.Request(&extremes), 0);
    // This request needs no buffer: the highest code comes back in the first array and the lowest
    // in the second, indexed by channel.
    EXPECT_NEAR(extremes.PeakA[0], 202, 3);
    EXPECT_NEAR(extremes.PeakB[0], 127, 3);

    // Posting a mask only marks CH2, bit 1, as pending. The unchanged write count proves that no
    // register was written for it.
    const size_t writes = rig.board.WriteCount();
    SampleRequest post{.Flags = request_flag::kPostMask, .Mask = 2};
    ASSERT_EQ(rig.core.Request(&post), 0);
    EXPECT_EQ(rig.board.WriteCount(), writes);
    EXPECT_EQ(rig.core.GetPendingMask() & 2, 2);
}

TEST_F(ScenarioTest, MostSensitiveScaleSaturatesItsDoubledSamples)
{
    struct Case {
        double vpp;
        bool saturates;
    };
    // At this scale 2 mV spans about 100 codes, so 10 mV would need 500, or 250 either side of
    // 127. That runs past both ends and has to stop at 0 and 255.
    for (const Case& c : {Case{0.010, true}, Case{0.002, false}}) {
        SetUpBoard(kTimebase200us, 2);
        SetCh1(SignalShape::Sine, 1000, c.vpp, 0.0);
        // SetUpBoard puts the level back to 1.5 V, which a signal of a few millivolts never
        // reaches, so it is lowered after each setup.
        rig.trigger.SetLevel(0, 1, 0);
        ASSERT_TRUE(Pass());
        std::vector<uint8_t> frame(7000);
        SampleRequest waves{.Flags = request_flag::kReadWaves, .Mask = 1, .Buf1 = frame.data(), .Len1 = 7000};
        ASSERT_EQ(rig.core.Request(&waves), 0);
        const auto [low, high] = std::ranges::minmax_element(frame);
        // A sum that wrapped would jump by most of the code range between neighbours, while this
        // slow sine moves by about one code a sample. The limit of 30 separates the two.
        int biggestStep = 0;
        for (size_t i = 1; i < frame.size(); ++i)
            biggestStep = std::max(biggestStep, std::abs(frame[i] - frame[i - 1]));
        if (c.saturates) {
            EXPECT_EQ(*high, 255);
            EXPECT_EQ(*low, 0);
            EXPECT_LT(biggestStep, 30) << "no wrapped codes";
        } else {
            EXPECT_NEAR(*high - *low, 100, 12);
            EXPECT_NEAR((*high + *low) / 2, 127, 6);
        }
    }
}

TEST_F(ScenarioTest, DeepRecordReadsInExactBuffersWithoutAGap)
{
    SetUpBoard(kTimebase200us, 12, 2);
    ASSERT_TRUE(Pass());
    // Stopped, so the record stays the same while it is read in several parts.
    rig.state.SetRunStatus(0, run_status::kStop);
    constexpr size_t kPart = 10240;
    std::vector<uint8_t> record;
    // The position is set once. Each read below continues where the one before ended, which is
    // what the test checks.
    ASSERT_EQ(rig.core.SeekChMemoryAt(0, 0), 0);
    // 70002 is 70000 samples plus two header bytes. Parts of 10240 reach it after seven reads,
    // 71680 bytes, and the surplus is cut off below.
    while (record.size() < 70002) {
        // Exactly sized, so a write past the part shows under AddressSanitizer.
        auto part = std::make_unique<std::array<uint8_t, kPart>>();
        ASSERT_EQ(rig.core.ReadChMemory(0, *part, kPart, 0), static_cast<int>(kPart));
        record.insert(record.end(), part->begin(), part->end());
    }
    record.erase(record.begin(), record.begin() + 2);  // the stream's header
    record.resize(70000);
    const std::vector<size_t> rising = RisingEdges(record, 164);
    ASSERT_GE(rising.size(), 2u);
    // A part lost or delivered twice would change one distance by 10240 samples, far beyond the
    // tolerance of 250.
    for (size_t i = 1; i < rising.size(); ++i)
        EXPECT_NEAR(static_cast<double>(rising[i] - rising[i - 1]), 25000.0, 250.0) << i;
}

TEST_F(ScenarioTest, RollIndexMovesInBlocksAndAFloodNeverWritesPastTheBuffer)
{
    SetUpBoard(kTimebase100ms);
    ASSERT_EQ(rig.GetState(sf::kWaveType), kWaveTypeSlow);
    uint32_t index = rig.core.GetRollIndex();
    bool moved = false;
    for (int pass = 0; pass < 1000; ++pass) {
        if (pass == 500)
            rig.board.fpga.SetFault(FpgaFault::RollFlood);
        rig.core.ReadRollData();
        const uint32_t now = rig.core.GetRollIndex();
        // The distance is taken around the 7000-byte ring, and 7000 is added first to keep the
        // unsigned subtraction from going below zero. From 6976 to 8 it is 8 + 7000 - 6976 = 32,
        // one block.
        ASSERT_EQ((now + 7000 - index) % 7000 % 32, 0u) << pass;
        moved = moved || now != index;
        index = now;
        rig.board.clock.Advance(10);
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(rig.core.GetRollWrapped(), 1);
    // Filled with 0xEE beforehand, so the 1192 zeros expected past the 7000 samples can only come
    // from the copy itself.
    std::vector<uint8_t> copy(8192, 0xEE);
    rig.core.CopyChCopy(0, copy, 8192);
    EXPECT_EQ(std::count(copy.begin() + 7000, copy.end(), 0), 8192 - 7000);
}

TEST_F(ScenarioTest, FaultsEndEachReadWithinItsLimit)
{
    SetUpBoard(kTimebase200us);
    ASSERT_TRUE(Pass());
    rig.board.fpga.SetFault(FpgaFault::FifoStall);
    // Limits are measured on the simulated clock, so they bound the waits inside the core and not
    // the running time of the test.
    int64_t start = rig.board.clock.NowMs();
    EXPECT_EQ(rig.core.ReadChFrame(0), 0);
    EXPECT_LE(rig.board.clock.NowMs() - start, 2500);
    rig.board.fpga.ClearFaults();

    rig.board.fpga.SetFault(FpgaFault::NoFrames);
    std::vector<uint8_t> frame(7000);
    SampleRequest waves{.Flags = request_flag::kReadWaves, .Mask = 1, .Buf1 = frame.data(), .Len1 = 7000};
    start = rig.board.clock.NowMs();
    EXPECT_EQ(rig.core.Request(&waves), -1);
    EXPECT_LE(rig.board.clock.NowMs() - start, 5000);
    // A failed request still reports the run status, the same value the bus reads from the board.
    EXPECT_EQ(waves.Status, static_cast<uint16_t>(rig.board.bus.ReadRunStatus()));
    rig.board.fpga.ClearFaults();

    // A full pass between the faults shows that the core takes frames again once they are cleared.
    ASSERT_TRUE(Pass());
    rig.board.fpga.SetFault(FpgaFault::DeepEndless);
    rig.core.SeekDeepMemory(5);
    start = rig.board.clock.NowMs();
    EXPECT_EQ(rig.core.ReadDeepMemory(), 0);
    EXPECT_LE(rig.board.clock.NowMs() - start, 2000);
    // Although the stream had no end, the copy delivers the full 10,240,000 bytes asked for.
    std::vector<uint8_t> deep(10'240'000);
    EXPECT_EQ(rig.core.CopyDeepMemory(0, deep), 10'240'000);
}

TEST_F(ScenarioTest, PassFailCountsPassesUntilGlitchesFail)
{
    SetUpBoard(kTimebase5us);
    SetCh1(SignalShape::Sine, 1000, 2.0, 0.0);
    rig.trigger.SetLevel(0, 1, 0);
    rig.trigger.SetSweep(1);
    rig.SetState(sf::kFuncActive, uint64_t{0x1000});
    ASSERT_TRUE(Pass());
    // This only asks for a mask with margins of 5 and 5. The next build makes it from the trace,
    // so a pass has to come before the comparison is enabled.
    ASSERT_EQ(rig.core.SetPassFailMask(0, 5, 5), 0);
    ASSERT_EQ(rig.core.SetPassFailSource(0), 0);
    ASSERT_TRUE(Pass());  // builds the mask
    ASSERT_EQ(rig.core.SetPassFailEnable(1), 0);
    uint16_t pass = 0;
    uint16_t fail = 0;
    for (int frame = 0; frame < 200; ++frame) {
        // Cleared before each pass, not once before the loop, so a hold set during one frame does
        // not carry over to the next.
        rig.core.SetPassFailHold(0);
        ASSERT_TRUE(Pass());
    }
    rig.core.GetPassFailCounts(&pass, &fail);
    EXPECT_EQ(fail, 0);
    EXPECT_GT(pass, 0);

    // The counters are not reset. Failures were 0 until here, so a count of 1 or more comes from
    // these glitched frames.
    SetCh1(SignalShape::Sine, 1000, 2.0, 0.0, 1);
    for (int frame = 0; frame < 20; ++frame) {
        rig.core.SetPassFailHold(0);
        ASSERT_TRUE(Pass());
    }
    rig.core.GetPassFailCounts(&pass, &fail);
    EXPECT_GE(fail, 1);
}

TEST_F(ScenarioTest, FftInputIsReadOnlyOnRequestAtTheDecimatedRate)
{
    SetUpBoard(kTimebase100us);
    SetCh1(SignalShape::Sine, 10000, 2.0, 0.0);
    rig.trigger.SetLevel(0, 1, 0);
    rig.SetState(sf::kMathType, int16_t{1});
    rig.core.SetFftLength(8192);
    // The frame in memory is one taken after the signal changed.
    ASSERT_TRUE(Pass());
    ASSERT_TRUE(Pass());
    // Set only after the passes, because Pass may call ReadFftInput itself and use up the request.
    // The read below puts the word back to 0.
    rig.SetState(sf::kFftWords.At(0), uint16_t{1});
    ASSERT_EQ(rig.core.ReadFftInput(), 0);
    EXPECT_EQ(rig.GetState(sf::kFftWords.At(0)), 0);
    std::vector<uint8_t> block(8192);
    double rate = 0;
    ASSERT_EQ(rig.core.GetFftInput(block, 8192, &rate), 8192);
    EXPECT_DOUBLE_EQ(rate, rig.core.CalcDecimatedRate());
    const auto [low, high] = std::ranges::minmax_element(block);
    // The midpoint of the extremes serves as level, so the check does not depend on the signal's
    // exact position.
    const std::vector<size_t> rising = RisingEdges(block, (*low + *high) / 2);
    ASSERT_GE(rising.size(), 3u);
    // At `rate` samples a second, one period of 10 kHz is rate / 10000 samples, and 1 % of that is
    // allowed.
    EXPECT_NEAR(MeanPeriod(rising), rate / 10000.0, rate / 10000.0 * 0.01);

    const size_t writes = rig.board.WriteCount();
    ASSERT_EQ(rig.core.ReadFftInput(), 0);
    EXPECT_EQ(rig.board.WriteCount(), writes) << "nothing is read without the request";
}

TEST_F(ScenarioTest, InterpolatedSineCrossesTheTriggerAtTheCentre)
{
    SetUpBoard(kTimebase5ns);
    // Centred on the trigger level, so the rising crossing is the trigger point.
    SetCh1(SignalShape::Sine, 10e6, 2.0, 1.5);
    // A triggered frame: the build searches the crossing only then.
    rig.state.SetRunStatus(0, run_status::kTriged);
    rig.SetState(sf::kWaveType, int16_t{kWaveTypeFrames});
    ASSERT_TRUE(Pass());
    ASSERT_TRUE(Pass());
    const Trace trace = TraceOf(0);
    // Zero would mean an empty column and 255 lies outside the trace's range, so each maximum and
    // minimum must hold a drawn code.
    for (size_t i = 0; i < kTraceBytes; ++i)
        ASSERT_TRUE(trace[i] >= 1 && trace[i] <= 254) << i << ": " << int{trace[i]};
    // Remains -1 when no rising crossing lies in columns 340 to 360, and the final comparison then
    // fails.
    int crossing = -1;
    for (int column = 340; column <= 360 && crossing < 0; ++column)
        if (trace[static_cast<size_t>(column - 1)] < 164 && trace[static_cast<size_t>(column)] >= 164)
            crossing = column;
    EXPECT_NEAR(crossing, 350, 2);
}
}  // namespace
