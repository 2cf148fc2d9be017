// The items of a master and a slave channel: the delays, the first/last-edge delays and the
// phase, with MATH on screen columns.

#include <gtest/gtest.h>

#include <random>

#include "measure/engine/measure_bank.h"
#include "measure/engine/measure_runs.h"
#include "measure/engine/measure_two_source.h"
#include "measure_fakes.h"

namespace {

const MeasureSlot& Item(const EngineBench& bench, ChannelIndex ch, int id)
{
    return bench.engine->Of(ch).displayBank[static_cast<size_t>(id)];
}

// CH1 and CH2 squares of one period; CH2 starts `lag` samples later.
void RunPair(EngineBench& bench, int period, int high, int firstRise, int lag, ChannelIndex master = ChannelIndex::kCh1)
{
    bench.Record(ChannelIndex::kCh1) = Square(7000, period, high, firstRise);
    bench.Record(ChannelIndex::kCh2) = Square(7000, period, high, firstRise + lag);
    MeasureChannel(*bench.engine, ChannelIndex::kCh1);
    MeasureChannel(*bench.engine, ChannelIndex::kCh2);
    MeasureTwoSource(*bench.engine, master, master == ChannelIndex::kCh1 ? ChannelIndex::kCh2 : ChannelIndex::kCh1);
}

TEST(MeasureTwoSourceTest, PhaseOfInPhaseLeadingAndLaggingSlaves)
{
    struct Case {
        int firstRise;
        int lag;
        float phase;
    };
    // Period 1000: a quarter period is 250 samples. The first rises choose groups that start
    // in the same and in opposite directions.
    for (const Case c : {Case{500, 0, 0.0f}, Case{500, 250, 90.0f}, Case{500, -250, -90.0f}, Case{250, 250, 90.0f},
                         Case{0, 250, 90.0f}, Case{700, -250, -90.0f}}) {
        EngineBench bench;
        RunPair(bench, 1000, 500, c.firstRise, c.lag);
        const MeasureSlot& phase = Item(bench, ChannelIndex::kCh1, item::kPhase);
        ASSERT_TRUE(IsValid(phase)) << c.firstRise << " " << c.lag;
        EXPECT_FLOAT_EQ(phase.value, c.phase) << c.firstRise << " " << c.lag;
        EXPECT_EQ(phase.scaled.code, 1024);
    }
}

TEST(MeasureTwoSourceTest, DelaysOfTheFirstAndLastEdges)
{
    EngineBench bench;
    RunPair(bench, 1000, 500, 500, 100);
    struct Case {
        int id;
        int samples;
    };
    for (const Case c : {Case{item::kRiseDelay, 100}, Case{item::kFallDelay, 100}, Case{item::kFrfr, 100},
                         Case{item::kFrff, -400}, Case{item::kFffr, -400}, Case{item::kFfff, -900},
                         Case{item::kFrlf, 5600}, Case{item::kFrlr, 6100}, Case{item::kFflr, 5600},
                         Case{item::kFflf, 5100}}) {
        const MeasureSlot& slot = Item(bench, ChannelIndex::kCh1, c.id);
        ASSERT_TRUE(IsValid(slot)) << c.id;
        EXPECT_FLOAT_EQ(slot.value, static_cast<float>(c.samples) * 2e-9f) << c.id;
    }
    EXPECT_EQ(bench.engine->delayPairs.rising, 3600);
    EXPECT_EQ(bench.engine->delayPairs.falling, 3100);
}

// Random squares with |delay| below half a period: every rise and fall delay pairs the edge
// that corresponds, whatever the lists start with.
TEST(MeasureTwoSourceTest, RiseAndFallDelaysPairCorrespondingEdges)
{
    std::mt19937 random(36);
    for (int run = 0; run < 200; ++run) {
        const int period = std::uniform_int_distribution<int>(300, 2000)(random);
        const int high = std::uniform_int_distribution<int>(period / 5, period * 4 / 5)(random);
        const int limit = period / 2 - 1;
        const int lag = std::uniform_int_distribution<int>(-limit, limit)(random);
        const int firstRise = std::uniform_int_distribution<int>(0, period - 1)(random);
        EngineBench bench;
        RunPair(bench, period, high, firstRise, lag);
        for (const int id : {item::kRiseDelay, item::kFallDelay}) {
            const MeasureSlot& slot = Item(bench, ChannelIndex::kCh1, id);
            ASSERT_TRUE(IsValid(slot)) << run;
            EXPECT_FLOAT_EQ(slot.value, static_cast<float>(lag) * 2e-9f)
                << "period " << period << " high " << high << " first rise " << firstRise << " lag " << lag;
        }
    }
}

TEST(MeasureTwoSourceTest, ReversedChannelsGiveTheNegativeDelay)
{
    EngineBench bench;
    RunPair(bench, 1000, 500, 500, 100, ChannelIndex::kCh2);
    EXPECT_FLOAT_EQ(Item(bench, ChannelIndex::kCh2, item::kRiseDelay).value, -100 * 2e-9f);
    EXPECT_FLOAT_EQ(Item(bench, ChannelIndex::kCh2, item::kPhase).value, -36.0f);
}

TEST(MeasureTwoSourceTest, ClippingOnEitherChannelInvalidatesAllEleven)
{
    for (const ChannelIndex clipped : {ChannelIndex::kCh1, ChannelIndex::kCh2}) {
        EngineBench bench;
        RunPair(bench, 1000, 500, 500, 100);
        bench.Record(clipped)[20] = 255;
        MeasureChannel(*bench.engine, ChannelIndex::kCh1);
        MeasureChannel(*bench.engine, ChannelIndex::kCh2);
        EXPECT_EQ(MeasureTwoSource(*bench.engine, ChannelIndex::kCh1, ChannelIndex::kCh2), -1);
        for (const uint16_t id : TwoSourceItems)
            EXPECT_FALSE(IsValid(Item(bench, ChannelIndex::kCh1, id))) << id;
    }
}

TEST(MeasureTwoSourceTest, MathComparesScreenColumns)
{
    EngineBench bench;
    // CH1 at 10 samples a pixel rises at sample 95 (column ceil(9.5) = 10); the math trace,
    // one sample a pixel, rises at column 30.
    bench.Record(ChannelIndex::kCh1) = Square(7000, 7000, 3000, 95);
    std::vector<uint16_t> math(1400, 127);
    std::fill(math.begin() + 30, math.begin() + 400, 202);
    bench.acq.mathTrace = math;
    MeasureChannel(*bench.engine, ChannelIndex::kCh1);
    MeasureChannel(*bench.engine, ChannelIndex::kMath);
    ASSERT_EQ(MeasureTwoSourceItem(*bench.engine, ChannelIndex::kCh1, ChannelIndex::kMath, item::kFrfr), 0);
    // 20 columns at CH1's 20 ns a pixel.
    EXPECT_FLOAT_EQ(Item(bench, ChannelIndex::kCh1, item::kFrfr).value, 20 * 2e-8f);
    EXPECT_EQ(MeasureTwoSourceItem(*bench.engine, ChannelIndex::kCh1, ChannelIndex::kMath, item::kMax), 0);
}

}  // namespace
