// Period and frequency from the period group and the width sums, the counter fallback, the
// widths and duty cycles and the pulse count.

#include <gtest/gtest.h>

#include "measure/engine/measure_bank.h"
#include "measure/engine/measure_runs.h"
#include "measure/engine/measure_time_items.h"
#include "measure_fakes.h"

namespace {

// Checks the time items on synthetic records whose edges lie at known samples, so that the
// expected values follow from counting. Most tests put a record into the bench, run MeasureChannel
// and read the display bank. The period test instead sets the edge group and width sums itself and
// calls MeasurePeriod alone, since a full run would derive them from a record. The counter test
// needs two runs on one engine, because the fallback relies on a swing remembered from the first.
constexpr int k500usPerDiv = 20;  // 10 us a pixel: Ts = 1 us at 10 samples a pixel

// The reference points into the bench's engine, so it must not outlive the bench, and a later run
// changes what it shows.
const MeasureSlot& Ch(const EngineBench& bench, ChannelIndex ch, int id)
{
    return bench.engine->Of(ch).displayBank[static_cast<size_t>(id)];
}

TEST(MeasureTimeItemsTest, A1kHzSquareAt1us)
{
    EngineBench bench;
    bench.acq.timebase = k500usPerDiv;
    // 7000 samples with a period of 1000, high for 500 and first rising at sample 500. At 1 us a
    // sample that is 1 ms, or 1 kHz, at 50 % duty.
    bench.Record(ChannelIndex::kCh1) = Square(7000, 1000, 500, 500);
    MeasureChannel(*bench.engine, ChannelIndex::kCh1);
    EXPECT_FLOAT_EQ(Ch(bench, ChannelIndex::kCh1, item::kPeriod).value, 1e-3f);
    EXPECT_FLOAT_EQ(Ch(bench, ChannelIndex::kCh1, item::kFreq).value, 1e3f);
    EXPECT_FLOAT_EQ(Ch(bench, ChannelIndex::kCh1, item::kPduty).value, 50.0f);
    EXPECT_FLOAT_EQ(Ch(bench, ChannelIndex::kCh1, item::kNduty).value, 50.0f);
    EXPECT_EQ(Ch(bench, ChannelIndex::kCh1, item::kFreq).scaled.code, 513);
    EXPECT_EQ(Ch(bench, ChannelIndex::kCh1, item::kPeriod).scaled.code, 257);
}

// The period group spans 1000 samples; the widths average to a period of `average`.
void SetPeriodState(EngineBench& bench, float average)
{
    MeasureEngine& engine = *bench.engine;
    MeasureChannelState& ch1 = engine.Of(ChannelIndex::kCh1);
    ch1.scale.secondsPerSample = 1e-6f;
    // Rise to rise is 4000 - 3000 = 1000 samples, 1 ms at the 1 us set above.
    ch1.group.records = {EdgeRecord{kRising, 3000}, EdgeRecord{kFalling, 3500}, EdgeRecord{kRising, 4000}};
    // The high and low widths each average to half the wanted period. For 1004 the sums are 1506
    // over 3 and 1004 over 2, so 502 + 502 = 1004. The unequal counts expose a division by the
    // wrong one.
    engine.levels.highWidthSum = 3 * average / 2;
    engine.levels.highWidthCount = 3;
    engine.levels.lowWidthSum = 2 * average / 2;
    engine.levels.lowWidthCount = 2;
}

TEST(MeasureTimeItemsTest, TheAverageOfAllPulsesWinsWithinFiveSamples)
{
    struct Case {
        float average;
        float period;
    };
    // 1004 and 996 differ from the group's 1000 by 4 samples, so the average over the pulses is
    // used. 1006 differs by 6 and the group's own period stands, giving 1 ms.
    for (const Case c : {Case{1004.0f, 1.004e-3f}, Case{996.0f, 0.996e-3f}, Case{1006.0f, 1e-3f}}) {
        EngineBench bench;
        SetPeriodState(bench, c.average);
        EXPECT_EQ(MeasurePeriod(*bench.engine, ChannelIndex::kCh1), 0);
        EXPECT_FLOAT_EQ(Ch(bench, ChannelIndex::kCh1, item::kPeriod).value, c.period) << c.average;
        EXPECT_FLOAT_EQ(Ch(bench, ChannelIndex::kCh1, item::kFreq).value, static_cast<float>(1.0 / c.period))
            << c.average;
    }
}

TEST(MeasureTimeItemsTest, TheCounterStandsInForTheTriggerChannelWithItsOwnEarlierSwing)
{
    struct Case {
        const char* name;
        ChannelIndex ch;
        int16_t trigSource;
        double counter;
        bool valid;
    };
    // The counter helps only if the measured channel is the trigger source, the reading is not
    // practically zero and that same channel swung in an earlier run. Each of the last three cases
    // breaks one of these conditions.
    const std::vector<Case> cases = {
        {"CH1, the trigger source", ChannelIndex::kCh1, 0, 1000.0, true},
        {"CH1 without a counter reading", ChannelIndex::kCh1, 0, 1e-7, false},
        {"CH1 while CH2 triggers", ChannelIndex::kCh1, 1, 1000.0, false},
        {"CH2 never swung, whatever CH1 did", ChannelIndex::kCh2, 1, 1000.0, false},
    };
    for (const Case& c : cases) {
        EngineBench bench;
        // CH1 swung over 75 codes in an earlier run; CH2 has never had valid extremes.
        bench.Record(ChannelIndex::kCh1) = Square(7000, 1000, 500, 500);
        // This run leaves CH1's swing behind in the engine; it has to come before the record is
        // spoiled.
        MeasureChannel(*bench.engine, ChannelIndex::kCh1);
        // One sample at 255 is enough to make CH1's maximum invalid, which removes the normal way
        // to a period.
        bench.Record(ChannelIndex::kCh1)[10] = 255;
        // This square has 0 as its low code, so CH2's extremes are invalid from its first run on.
        bench.Record(ChannelIndex::kCh2) = Square(7000, 1000, 500, 500, 0, 202);
        bench.acq.trigSource = c.trigSource;
        bench.acq.counter = {c.counter, c.counter};
        MeasureChannel(*bench.engine, c.ch);
        EXPECT_FALSE(IsValid(Ch(bench, c.ch, item::kMax))) << c.name;
        EXPECT_EQ(IsValid(Ch(bench, c.ch, item::kFreq)), c.valid) << c.name;
        EXPECT_EQ(IsValid(Ch(bench, c.ch, item::kPeriod)), c.valid) << c.name;
        if (c.valid) {
            // The record itself has a period of 1000 samples of 2 ns, 500 kHz, so 1000 Hz can only
            // have come from the counter.
            EXPECT_FLOAT_EQ(Ch(bench, c.ch, item::kFreq).value, 1000.0f) << c.name;
            EXPECT_FLOAT_EQ(Ch(bench, c.ch, item::kPeriod).value, 1e-3f) << c.name;
        }
    }
}

TEST(MeasureTimeItemsTest, PulsesCountFinishedPulses)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> record;
        float count;
    };
    std::vector<uint16_t> threePulses = Square(7000, 1000, 500, 500);
    std::fill(threePulses.begin() + 3000, threePulses.end(), 127);
    // In the first record the rises are at 500 to 6500 and the falls at 1000 to 6000, so the
    // seventh pulse never ends and 6 count. With a high time of 200 the last fall is at 6700,
    // inside the record, and all 7 count. The third has falls at 1000, 2000 and 3000.
    const std::vector<Case> cases = {
        {"ends high: the last pulse is unfinished", Square(7000, 1000, 500, 500), 6.0f},
        {"ends low", Square(7000, 1000, 200, 500), 7.0f},
        {"three rising and three falling edges, falling last", threePulses, 3.0f},
    };
    for (const Case& c : cases) {
        EngineBench bench;
        bench.Record(ChannelIndex::kCh1) = c.record;
        MeasureChannel(*bench.engine, ChannelIndex::kCh1);
        EXPECT_EQ(Ch(bench, ChannelIndex::kCh1, item::kPulse).value, c.count) << c.name;
        EXPECT_EQ(Ch(bench, ChannelIndex::kCh1, item::kPulse).scaled.code, 768) << c.name;
    }
}

TEST(MeasureTimeItemsTest, AFlatTraceHasNoTimeItems)
{
    EngineBench bench;
    // A constant code has valid levels but no edges, so no period, width or cycle can be formed
    // from it.
    bench.Record(ChannelIndex::kCh1) = std::vector<uint16_t>(7000, 157);
    MeasureChannel(*bench.engine, ChannelIndex::kCh1);
    for (const int id : {item::kPeriod, item::kFreq, item::kRise, item::kFall, item::kPwidth, item::kNwidth,
                         item::kPduty, item::kNduty, item::kPulse, item::kCycMean, item::kCycRms, item::kCycArea})
        EXPECT_FALSE(IsValid(Ch(bench, ChannelIndex::kCh1, id))) << id;
}

}  // namespace
