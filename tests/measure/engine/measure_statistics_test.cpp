// The statistics slots: the running figures, the redirect of two-source items and the reset.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "measure/engine/measure_bank.h"
#include "measure/engine/measure_statistics.h"

namespace {

// Feeds values into a display bank by hand and checks what the statistics make of them, without
// any signal or channel run. A value passes through two steps in a fixed order: FillStatistics
// takes the current value and validity into the slot's record, then AccumulateStatistics updates
// the count, average, extremes and deviation. The remaining tests disturb that path with an
// invalid value, a full count, an empty slot, a hidden channel or a reset, and call the scaling
// and copying functions directly.
constexpr int kSlot = 0;

// Slot 0 follows Vpp of CH1; each value goes into CH1's display bank, then one fill and one
// accumulation.
struct StatisticsFixture {
    std::unique_ptr<MeasureEngine> engine = std::make_unique<MeasureEngine>();
    StatFillContext context;

    StatisticsFixture()
    {
        context.slots[kSlot] = {item::kPkPk, ChannelIndex::kCh1, ChannelIndex::kCh1};
        context.shown = {true, true, false, false};
    }

    // The write also makes the item valid, so a test of an invalid value has to call the fill and
    // the accumulation itself.
    void Feed(float volts)
    {
        WriteItem(*engine, ChannelIndex::kCh1, item::kPkPk, volts);
        FillStatistics(*engine, context);
        AccumulateStatistics(*engine, context);
    }

    // Refers to the engine's own record, so a reference taken once keeps showing later feeds.
    const MeasureStatRecord& Record() const { return engine->stats[kSlot]; }
};

TEST(MeasureStatistics, RunningFiguresFollowThePopulationDeviation)
{
    struct Case {
        std::vector<float> values;
        float average;
        float minimum;
        float maximum;
        float deviation;
    };
    // The deviation divides by the number of values, not by one less: 2 and 4 give sqrt((1 + 1) /
    // 2) = 1, and 2, 4, 6 give sqrt(8 / 3) = 1.632993.
    const Case cases[] = {
        {{2.0f}, 2.0f, 2.0f, 2.0f, 0.0f},
        {{2.0f, 4.0f}, 3.0f, 2.0f, 4.0f, 1.0f},
        {{2.0f, 4.0f, 6.0f}, 4.0f, 2.0f, 6.0f, 1.632993f},
        {{1.5f, 1.5f, 1.5f, 1.5f}, 1.5f, 1.5f, 1.5f, 0.0f},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5.5f, 1.0f, 10.0f, 2.872281f},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case keeps the figures of one case out of the next.
        StatisticsFixture f;
        for (const float v : c.values)
            f.Feed(v);
        const MeasureStatRecord& r = f.Record();
        EXPECT_NEAR(r.average, c.average, 1e-5);
        // The extremes are fed values taken over unchanged, so they compare exactly; the average
        // and deviation are computed and get a tolerance.
        EXPECT_EQ(r.minimum, c.minimum);
        EXPECT_EQ(r.maximum, c.maximum);
        EXPECT_NEAR(r.deviation, c.deviation, 1e-5) << c.values.size() << " values";
        EXPECT_EQ(r.count, static_cast<int32_t>(c.values.size()));
        // A variance rounded to just below zero would turn into NaN under a square root; the four
        // equal values are the case with no spread.
        EXPECT_FALSE(std::isnan(r.deviation));
    }
}

TEST(MeasureStatistics, SplitsFollowTheItemsFamily)
{
    StatisticsFixture f;
    // 0.5 and 1.5 V average to 1 V, which needs no prefix, while their deviation of 0.5 V is split
    // as 500 with the milli code.
    f.Feed(0.5f);
    f.Feed(1.5f);
    const MeasureStatRecord& r = f.Record();
    EXPECT_DOUBLE_EQ(r.scaled[1].value, 1.0);  // the average, 1 V
    EXPECT_EQ(r.scaled[1].code, micro_mega_code::kNone);
    EXPECT_DOUBLE_EQ(r.scaled[0].value, 1.5);
    EXPECT_NEAR(r.scaled[4].value, 500.0, 1e-3);  // the deviation, 500 mV
    EXPECT_EQ(r.scaled[4].code, micro_mega_code::kMilli);
}

TEST(MeasureStatistics, AnInvalidCurrentValueKeepsTheRunningFigures)
{
    StatisticsFixture f;
    f.Feed(2.0f);
    f.Feed(4.0f);
    // Only the state follows the invalid value. The count stays 2 and the average (2 + 4) / 2 = 3,
    // so a brief dropout does not lose the history.
    InvalidateMeasureItem(*f.engine, ChannelIndex::kCh1, item::kPkPk);
    FillStatistics(*f.engine, f.context);
    AccumulateStatistics(*f.engine, f.context);
    EXPECT_EQ(f.Record().state, kSlotInvalid);
    EXPECT_EQ(f.Record().count, 2);
    EXPECT_FLOAT_EQ(f.Record().average, 3.0f);
}

TEST(MeasureStatistics, AWrappedCountStartsAgainFromTheValue)
{
    StatisticsFixture f;
    f.Feed(2.0f);
    // The count cannot grow past this limit, so the next value discards the old figures and
    // becomes the average itself. The count restarts at 0 here, whereas the first value after a
    // reset gives 1.
    f.engine->stats[kSlot].count = std::numeric_limits<int32_t>::max();
    f.Feed(7.0f);
    EXPECT_EQ(f.Record().count, 0);
    EXPECT_EQ(f.Record().average, 7.0f);
    EXPECT_EQ(f.Record().deviation, 0.0f);
}

TEST(MeasureStatistics, AnEmptySlotIsClearedAndNotCounted)
{
    StatisticsFixture f;
    f.context.slots[1] = {};
    f.Feed(2.0f);
    const MeasureStatRecord& empty = f.engine->stats[1];
    EXPECT_EQ(empty.state, kSlotInvalid);
    // A cleared record holds -1, which tells it apart from a reset one, whose count is 0.
    EXPECT_EQ(empty.count, -1);
    EXPECT_EQ(empty.scaled[2].code, kClearedUnitCode);
}

TEST(MeasureStatistics, ATwoSourceItemWithAHiddenSlaveIsInvalidAndTheRedirectIsReleased)
{
    StatisticsFixture f;
    f.context.slots[kSlot] = {item::kRiseDelay, ChannelIndex::kCh1, ChannelIndex::kCh2};
    f.context.shown = {true, false, false, false};
    // Preset to valid, so that the invalid state found below must come from the fill.
    f.engine->stats[kSlot].state = kSlotValid;
    FillStatistics(*f.engine, f.context);
    EXPECT_EQ(f.Record().state, kSlotInvalid);
    // A redirect left set would let a later SetStatScaled write into this slot's record.
    EXPECT_EQ(f.engine->statRedirect, kNoRedirect);
}

TEST(MeasureStatistics, ResetZeroesTheFiguresAndKeepsTheState)
{
    StatisticsFixture f;
    f.Feed(2.0f);
    f.Feed(4.0f);
    ResetStatistics(*f.engine);
    EXPECT_EQ(f.Record().count, 0);
    EXPECT_EQ(f.Record().average, 0.0f);
    EXPECT_EQ(f.Record().state, kSlotValid);
    // The value counts as the first again: the average is 6, not (2 + 4 + 6) / 3 = 4.
    f.Feed(6.0f);
    EXPECT_EQ(f.Record().count, 1);
    EXPECT_EQ(f.Record().average, 6.0f);
}

TEST(MeasureStatistics, SetStatScaledNeedsARedirectAndAKnownFamily)
{
    const auto owner = std::make_unique<MeasureEngine>();
    MeasureEngine& engine = *owner;
    EXPECT_EQ(SetStatScaled(engine, 0, 0, 1.0f), -1);
    engine.statRedirect = 2;
    EXPECT_EQ(SetStatScaled(engine, 256, 1, 2e-6f), 0);
    EXPECT_EQ(engine.stats[2].scaled[1].code, time_code::kMicro);
    // This family is accepted but writes nothing, so the micro code from the call before remains.
    // An unknown family or a field index of 5 is refused with -1.
    EXPECT_EQ(SetStatScaled(engine, 4096, 1, 5.0f), 0);
    EXPECT_EQ(engine.stats[2].scaled[1].code, time_code::kMicro);
    EXPECT_EQ(SetStatScaled(engine, 300, 1, 5.0f), -1);
    EXPECT_EQ(SetStatScaled(engine, 0, 5, 5.0f), -1);
    MeasureStatRecord out;
    EXPECT_EQ(CopyStatRecord(&out, engine, 5), -1);
    EXPECT_EQ(CopyStatRecord(nullptr, engine, 0), -1);
    EXPECT_EQ(CopyStatRecord(&out, engine, 2), 0);
}

}  // namespace
