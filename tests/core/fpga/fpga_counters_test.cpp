// The frequency counters: the read-out of the periodic job and the fresh measurement of auto
// set-up, against the virtual FPGA's reciprocal counters and against scripted counter
// registers.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>

#include "platform/fpga_registers.h"
#include "support/fpga_sequences_rig.h"

namespace {

using Frequencies = std::array<double, kCounterChannels>;
using Statuses = std::array<uint16_t, kCounterChannels>;

// Holds the outcome of one call. Read replaces the zeros with sentinels before the call, so a zero
// seen by a test was written by the sequence.
struct Reading {
    int result = 0;
    Frequencies freq{};
    Statuses status{};
};

// Selects the entry point, so a table or loop can run the same checks over several. The tests use
// the Alt pair for MultiScope, and those refuse channel 2 where ReadCounters accepts it.
enum class Call { Counters, CountersAlt, Measure, MeasureAlt };

Reading Read(FpgaSequences& seq, Call call, int mode, int channel)
{
    Reading reading;
    // The sentinels tell an untouched entry from a written one: a frequency of -1 or a status of
    // 0x1234 after the call means the sequence left that channel alone, whereas 0 in either is a
    // real answer.
    reading.freq.fill(-1);
    reading.status.fill(0x1234);
    switch (call) {
    case Call::Counters:
        reading.result = seq.ReadCounters(mode, channel, reading.freq, reading.status);
        break;
    case Call::CountersAlt:
        reading.result = seq.ReadCountersAlt(mode, channel, reading.freq, reading.status);
        break;
    case Call::Measure:
        reading.result = seq.MeasureChannels(mode, channel, reading.freq, reading.status);
        break;
    case Call::MeasureAlt:
        reading.result = seq.MeasureChannelsAlt(mode, channel, reading.freq, reading.status);
        break;
    }
    return reading;
}

// The periodic read-out once a second, as long as it takes to give a reading: its latches
// bound the gates, so the first after a field write only opens one, and a period timed over
// more periods than a second holds is missed and the gate code steps down.
Reading ReadUntilReady(FpgaSequencesRig& rig, int channel, int& reads)
{
    Reading reading;
    // On success reads holds the number of calls made, the first unready one included. If eight
    // calls give nothing, the loop ends with reads at 9 and the last unready reading is returned,
    // so a test comparing the count fails instead of hanging.
    for (reads = 1; reads <= 8; ++reads) {
        reading = Read(rig.seq, Call::Counters, 0, channel);
        // A refusal also ends the loop, so the caller sees the nonzero result. The channel indexes
        // the array directly and must therefore be a valid one.
        if (reading.result != 0 || reading.status[static_cast<size_t>(channel)] == 0)
            break;
        // The clock is virtual. A full 1000 ms is needed because a read-out less than a second
        // after the previous one is refused, and the same step gives the gate its length.
        rig.clock.Advance(1000);
    }
    return reading;
}

TEST(FpgaCountersTest, ReadOutFollowsTheSignalAndStepsTheGateCode)
{
    struct Case {
        const char* what;
        int channel;
        SimInput input;
        SignalShape shape;
        double hz;
        int startGate;
        double freq;
        uint16_t gateAfter;
        // Counts every read-out. With no miss it is 2: one opens the gate, the next reads it. A
        // miss adds two, since stepping the code restarts the gate: 8 Hz from code 3 opens, misses
        // and steps to 2, opens again, then reads 8 Hz and leaves code 1.
        int reads;
    };
    const Case cases[] = {
        {"1 kHz is counted", 0, SimInput::Ch1, SignalShape::Square, 1000, 3, 1000, 3, 2},
        {"2 periods over 250,000,000 ticks", 0, SimInput::Ch1, SignalShape::Sine, 2, 0, 2, 0, 2},
        {"a silent input", 0, SimInput::Ch1, SignalShape::Off, 1000, 3, 0, 0, 2},
        {"DC is silent", 1, SimInput::Ch2, SignalShape::Dc, 1000, 3, 0, 0, 2},
        {"50 Hz timed at gate 0 steps up to 3", 1, SimInput::Ch2, SignalShape::Sine, 50, 0, 50, 3, 2},
        // 25 periods of 8 Hz outlast a second: missed at 3, then timed at 2.
        {"8 Hz from gate 3 ends on 1", 0, SimInput::Ch1, SignalShape::Square, 8, 3, 8, 1, 4},
        {"20 Hz timed at gate 1 steps up to 2", 0, SimInput::Ch1, SignalShape::Square, 20, 1, 20, 2, 2},
        {"5.5 Hz from gate 2 ends on 0", 0, SimInput::Ch1, SignalShape::Triangle, 5.5, 2, 5.5, 0, 4},
        {"12 kHz on EXT counts on the 10 MHz reference", 5, SimInput::Ext, SignalShape::Square, 12000, 3, 12000, 3, 2},
        {"the missing input 2", 2, SimInput::Ch1, SignalShape::Square, 1000, 3, 0, 0, 2},
    };
    for (const Case& c : cases) {
        // A new rig for each row keeps gate codes, miss counts and the once-a-second limit from
        // carrying over.
        FpgaSequencesRig rig;
        rig.SetSignal(c.input, c.shape, c.hz);
        rig.seq.SetChannelField(c.channel, kCounterFieldGateCode, c.startGate);
        int reads = 0;
        const Reading reading = ReadUntilReady(rig, c.channel, reads);
        ASSERT_EQ(reading.result, 0) << c.what;
        EXPECT_EQ(reads, c.reads) << c.what;
        const auto ch = static_cast<size_t>(c.channel);
        // The tolerance is one part in a million, 0.012 Hz at 12 kHz. For the silent rows it
        // becomes 0, so those must read exactly 0.
        EXPECT_NEAR(reading.freq[ch], c.freq, c.freq * 1e-6) << c.what;
        EXPECT_EQ(reading.status[ch], 0) << c.what;
        EXPECT_EQ(rig.seq.GateCode(c.channel), c.gateAfter) << c.what;
        // The counter itself was given the new gate code.
        const char* counter = c.channel >= 4 ? "counter2_value" : "counter1_value";
        // Channels 4 and 5 sit on the second counter and the lower ones on the first. The state
        // text gives the code in decimal.
        EXPECT_EQ(rig.State(counter), std::to_string(c.gateAfter)) << c.what;
        // Reading one channel must not disturb the others, so their sentinel has to survive the
        // last read-out.
        for (size_t other = 0; other < kCounterChannels; ++other) {
            if (other == ch)
                continue;
            EXPECT_EQ(reading.status[other], 0x1234) << c.what << ": channel " << other;
        }
    }
}

TEST(FpgaCountersTest, TheFirstReadAfterAFieldWriteHasNoCount)
{
    FpgaSequencesRig rig;
    rig.seq.SetChannelField(0, kCounterFieldGateCode, 3);
    const Reading first = Read(rig.seq, Call::Counters, 0, 0);
    EXPECT_EQ(first.status[0], kCounterNotReady);
    EXPECT_EQ(first.freq[0], -1);
    // Finding no result yet is not a miss: neither the frequency nor the miss count changes. Only
    // a count that arrives without its period is counted, as the scripted rows show.
    EXPECT_EQ(rig.seq.MissCount(0), 0);
}

TEST(FpgaCountersTest, AcLineIsTimedOnTheSlowTick)
{
    FpgaSequencesRig rig;
    rig.bus.WriteReg(fpga_reg::kTriggerSource, 4);  // the trigger comparator on the AC line
    // Starting from code 0 makes the step visible: 50 Hz moves it to 3, the same step as for 50 Hz
    // on CH2 in the table above.
    rig.seq.SetChannelField(4, kCounterFieldGateCode, 0);
    int reads = 0;
    const Reading reading = ReadUntilReady(rig, 4, reads);
    EXPECT_EQ(reads, 2);
    EXPECT_DOUBLE_EQ(reading.freq[4], 50.0);
    EXPECT_EQ(rig.seq.GateCode(4), 3);
    EXPECT_EQ(rig.seq.GateCode(5), 3);  // one field serves both
}

TEST(FpgaCountersTest, ASecondReadWithinOneSecondIsRefused)
{
    FpgaSequencesRig rig;
    ASSERT_EQ(Read(rig.seq, Call::Counters, 1, 0).result, 0);

    // 999 ms is the last whole millisecond that is still refused; the single millisecond added
    // further down completes the second.
    rig.clock.Advance(999);
    const size_t before = rig.WriteCount();
    // Both read-outs share one time limit, so the Alt call is refused although only ReadCounters
    // has run.
    for (const Call call : {Call::Counters, Call::CountersAlt}) {
        const Reading refused = Read(rig.seq, call, 1, 0);
        EXPECT_EQ(refused.result, -1);
        // A refusal marks all channels not ready but leaves the frequencies as they were. A caller
        // must check the result or the status before using a frequency.
        for (const uint16_t status : refused.status)
            EXPECT_EQ(status, kCounterNotReady);
        EXPECT_EQ(refused.freq[0], -1);
    }
    // Refused calls write no register. A latch here would cut short the gate that is still
    // running.
    EXPECT_EQ(rig.WriteCount(), before);

    rig.clock.Advance(1);
    const size_t latch = rig.WriteCount();
    // This read is accepted 1000 ms after the first one, which shows that the refusals in between
    // did not restart the second.
    EXPECT_EQ(Read(rig.seq, Call::Counters, 1, 0).result, 0);
    const RegWrites writes = rig.WritesSince(latch);
    // Must be fatal, because the next line builds a range from the first three writes. Only those
    // three are compared: the latch on register 58 comes before whatever else the read-out writes.
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(RegWrites(writes.begin(), writes.begin() + 3), (RegWrites{{58, 0}, {58, 255}, {58, 0}}));
}

TEST(FpgaCountersTest, BadChannelsAreRefusedWithoutARead)
{
    FpgaSequencesRig rig;
    // 6 is just past channel 5, the highest one the tests read. Channel 2 is refused only by the
    // Alt calls; the plain read-out accepts it and reports 0 Hz.
    for (const auto& [call, channel] : {std::pair{Call::Counters, 6}, std::pair{Call::Counters, -1},
                                        std::pair{Call::CountersAlt, 2}, std::pair{Call::Measure, 6},
                                        std::pair{Call::MeasureAlt, 2}}) {
        const size_t before = rig.WriteCount();
        EXPECT_EQ(Read(rig.seq, call, 0, channel).result, -1) << channel;
        EXPECT_EQ(rig.WriteCount(), before);
    }
    // The refusals did not use up the second.
    EXPECT_EQ(Read(rig.seq, Call::Counters, 0, 0).result, 0);
}

// Counter registers as a test sets them, for results the simulated counters never give.
class ScriptedCounters final : public FpgaDecoder {
public:
    explicit ScriptedCounters(std::map<uint16_t, uint16_t> registers) : registers_(std::move(registers)) {}
    // Writes are ignored, so latches and field writes cannot change the scripted results, and the
    // first read-out already finds them.
    void OnWrite(const FpgaRegisterFile&, uint16_t, uint16_t) override {}
    std::optional<uint16_t> ReadStatus(const FpgaRegisterFile&, uint16_t reg) override
    {
        const auto found = registers_.find(reg);
        // A register left out of the script reads as 0, given as a real value and not as an empty
        // optional. Rows therefore list only the registers that matter to them.
        return found == registers_.end() ? std::optional<uint16_t>(0) : found->second;
    }
    void AppendState(const FpgaRegisterFile&, std::vector<std::string>&) const override {}

private:
    std::map<uint16_t, uint16_t> registers_;
};

TEST(FpgaCountersTest, ReadOutOfScriptedResults)
{
    // Bits of register 0x312. The count bit decides whether there is a result at all: with the
    // period bit alone the channel stays not ready.
    constexpr uint16_t kPeriodReady = 0x1, kCountReady = 0x2;
    struct Case {
        const char* what;
        Call call;
        std::map<uint16_t, uint16_t> registers;
        int startGate;
        double freq;
        uint16_t status;
        // A miss lowers the code by one and stops at 0: 2 becomes 1, 3 becomes 2, and 0 stays 0
        // while the miss is still counted. A zero period drops 2 straight to 0.
        uint16_t gateAfter;
        uint16_t misses;
    };
    // Each 32-bit result is split over two registers, low half first: 0x86A0 and 0x0001 make
    // 100,000, and 0xB280 with 0x0EE6 makes 250,000,000. In the last row the answer is 12 although
    // the count is 3, so it comes from the period. Without a period a count of 100 is a miss,
    // while 900 is taken as the frequency.
    const Case cases[] = {
        {"no count result", Call::Counters, {{0x312, kPeriodReady}}, 2, -1, kCounterNotReady, 2, 0},
        {"a count without a period", Call::Counters, {{0x312, kCountReady}, {0x326, 100}}, 2, 0, kCounterMissed, 1,
         1},
        {"a count without a period at gate 0", Call::Counters, {{0x312, kCountReady}, {0x326, 100}}, 0, 0,
         kCounterMissed, 0, 1},
        {"the same in MultiScope", Call::CountersAlt, {{0x312, kCountReady}, {0x326, 100}}, 3, 0, kCounterMissedAlt,
         2, 1},
        {"a zero reference gives the count alone", Call::Counters, {{0x312, kCountReady}, {0x326, 900}}, 1, 900, 0,
         1, 0},
        {"a zero period", Call::Counters, {{0x312, kCountReady | kPeriodReady}, {0x326, 10}}, 2, 0, 0, 0, 0},
        {"both halves of the count", Call::Counters,
         {{0x312, kCountReady}, {0x326, 0x86A0}, {0x328, 0x0001}, {0x32A, 0xB280}, {0x32C, 0x0EE6}}, 3, 100000, 0, 3,
         0},
        {"both halves of the period", Call::Counters,
         {{0x312, kCountReady | kPeriodReady}, {0x326, 3}, {0x32E, 0xB280}, {0x330, 0x0EE6}}, 2, 12, 0, 2, 0},
    };
    for (const Case& c : cases) {
        FpgaSequencesRig rig(std::make_unique<ScriptedCounters>(c.registers));
        // The start code has to go in by the path that the tested read-out uses: a strobed pair
        // for MultiScope, a channel field otherwise.
        if (c.call == Call::CountersAlt)
            rig.seq.WriteStrobedPair(0, kCounterFieldGateCode, static_cast<uint16_t>(c.startGate));
        else
            rig.seq.SetChannelField(0, kCounterFieldGateCode, c.startGate);
        const Reading reading = Read(rig.seq, c.call, 0, 0);
        ASSERT_EQ(reading.result, 0) << c.what;
        EXPECT_DOUBLE_EQ(reading.freq[0], c.freq) << c.what;
        EXPECT_EQ(reading.status[0], c.status) << c.what;
        EXPECT_EQ(rig.seq.GateCode(0), c.gateAfter) << c.what;
        EXPECT_EQ(rig.seq.MissCount(0), c.misses) << c.what;
    }
}

TEST(FpgaCountersTest, MultiScopeReadOutServesOneChannelAtATime)
{
    FpgaSequencesRig rig;
    // The order matters: the pair written last decides which channel the first read-out finds on
    // the counter, here CH2.
    rig.seq.WriteStrobedPair(0, kCounterFieldGateCode, 3);
    rig.seq.WriteStrobedPair(1, kCounterFieldGateCode, 3);
    // The first latch opens the gate.
    EXPECT_EQ(Read(rig.seq, Call::CountersAlt, 1, 0).status[1], kCounterNotReady);
    rig.clock.Advance(1000);
    const size_t first = rig.WriteCount();
    const Reading reading = Read(rig.seq, Call::CountersAlt, 1, 0);
    ASSERT_EQ(reading.result, 0);
    // The counter was last given CH2.
    EXPECT_EQ(reading.status[0], kCounterNotReady);
    EXPECT_EQ(reading.status[1], 0);
    EXPECT_DOUBLE_EQ(reading.freq[1], 1000.0);
    // The MultiScope latch raises register 58 to 3, where the plain read-out uses 255. After it
    // come field 2 and gate code 3, written back through the second pair only, which restarts the
    // gate for CH2.
    RegWrites expected = {{58, 0}, {58, 3}, {58, 0}};
    Append(expected, {{286, 2}, {288, 3}, {114, 1}, {114, 0}, {114, 1}});
    EXPECT_EQ(rig.WritesSince(first), expected);
}

TEST(FpgaCountersTest, FreshMeasurementTakesTheReferenceAboveOneHundredHertz)
{
    FpgaSequencesRig rig;
    rig.SetSignal(SimInput::Ch2, SignalShape::Sine, 5000);
    const Reading reading = Read(rig.seq, Call::Measure, 1, 0);
    ASSERT_EQ(reading.result, 0);
    // The reference ran 0.186 ticks off a round 12,500,000, so 1000 Hz reads as about
    // 1000.0000149. The comparison allows only a few units in the last place, and a result without
    // this factor would fail.
    EXPECT_DOUBLE_EQ(reading.freq[0], 1000 * 12500000.186 / 12500000);
    EXPECT_DOUBLE_EQ(reading.freq[1], 5000 * 12500000.186 / 12500000);
    EXPECT_EQ(reading.status[0], 0);
    EXPECT_EQ(reading.status[1], 0);
    // Both channels are left on gate code 3.
    EXPECT_EQ(rig.seq.GateCode(0), 3);
    EXPECT_EQ(rig.seq.GateCode(1), 3);
    // The last field write went to channel 1, field 2, so channel 0 had been dealt with before it.
    EXPECT_EQ(rig.State("counter1_channel"), "1");
    EXPECT_EQ(rig.State("counter1_field"), "2");
}

TEST(FpgaCountersTest, FreshMeasurementGivesUpAfterOneSecondWithoutAResult)
{
    // An empty script makes every register read 0, so neither ready bit ever appears and the
    // measurement has to end by its time limit.
    FpgaSequencesRig rig(std::make_unique<ScriptedCounters>(std::map<uint16_t, uint16_t>{}));
    const int64_t start = rig.clock.NowMs();
    const Reading reading = Read(rig.seq, Call::Measure, 0, 3);
    // Running out of time is not an error: the result is 0 and the frequency is set to 0, and only
    // the status tells that nothing was measured. The gate code still ends at 3.
    ASSERT_EQ(reading.result, 0);
    EXPECT_EQ(rig.clock.NowMs() - start, 1000);
    EXPECT_EQ(reading.freq[3], 0);
    EXPECT_EQ(reading.status[3], kCounterNotReady);
    EXPECT_EQ(rig.seq.GateCode(3), 3);
}

TEST(FpgaCountersTest, MultiScopeFreshMeasurementUsesTheStrobedPairs)
{
    FpgaSequencesRig rig;
    rig.SetSignal(SimInput::Ch2, SignalShape::Square, 50);
    const size_t first = rig.WriteCount();
    const Reading reading = Read(rig.seq, Call::MeasureAlt, 0, 1);
    ASSERT_EQ(reading.result, 0);
    EXPECT_DOUBLE_EQ(reading.freq[1], 50.0);
    // The whole log is these ten writes: field 0 is set to 0, then field 2 to gate code 3, both
    // through the second pair. Register 58 is not touched, so unlike the read-out this path needs
    // no latch.
    RegWrites expected = {{286, 0}, {288, 0}, {114, 1}, {114, 0}, {114, 1}};
    Append(expected, {{286, 2}, {288, 3}, {114, 1}, {114, 0}, {114, 1}});
    EXPECT_EQ(rig.WritesSince(first), expected);
}

}  // namespace
