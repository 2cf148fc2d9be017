// Extremes, top and base, and the threshold levels of a run.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "measure/engine/measure_bank.h"
#include "measure/engine/measure_levels.h"
#include "measure/engine/measure_runs.h"
#include "measure_fakes.h"

namespace {

// Seven whole periods of 1000 samples. Both extremes are reached exactly, at samples 250 and 750
// of a period, so the highest and lowest codes are the arguments themselves.
std::vector<uint16_t> Sine(int low, int high)
{
    std::vector<uint16_t> codes(7000);
    const double mid = (low + high) / 2.0;
    const double amplitude = (high - low) / 2.0;
    for (size_t i = 0; i < codes.size(); ++i)
        codes[i] = static_cast<uint16_t>(std::lround(mid + amplitude * std::sin(2 * std::numbers::pi * static_cast<double>(i) / 1000.0)));
    return codes;
}

TEST(MeasureLevelsTest, TopAndBaseSitOnPlateausAndFallBackToTheExtremes)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> record;
        float top;
        float base;
    };
    std::vector<uint16_t> flatWithOvershoot = Square(7000, 1000, 500, 500);
    // Sample 500 is the first high one and 1000 the first low one. The extremes become 210 and
    // 120, while top and base must stay at 202 and 127.
    flatWithOvershoot[500] = 210;  // one overshooting sample per record leaves the plateau where it is
    flatWithOvershoot[1000] = 120;
    std::vector<uint16_t> twoCodes(7000, 150);
    // Two neighbouring codes in equal numbers, the smallest swing there is; they must not merge
    // into one level.
    for (size_t i = 0; i < twoCodes.size(); i += 2)
        twoCodes[i] = 151;
    // The sine spends too little time on any level to form a plateau, so its extremes serve as top
    // and base. A constant record has both on the same code.
    const std::vector<Case> cases = {
        {"flat square", Square(7000, 1000, 500, 500), 202.0f, 127.0f},
        {"square with an overshoot", flatWithOvershoot, 202.0f, 127.0f},
        {"sine", Sine(52, 202), 202.0f, 52.0f},
        {"constant: hi is t0", std::vector<uint16_t>(7000, 157), 157.0f, 157.0f},
        {"two codes: b0 is lo", twoCodes, 151.0f, 150.0f},
    };
    for (const Case& c : cases) {
        EngineBench bench;
        bench.Record(ChannelIndex::kCh1) = c.record;
        MeasureChannel(*bench.engine, ChannelIndex::kCh1);
        // The levels belong to the engine and not to a channel, so they describe the latest run.
        EXPECT_FLOAT_EQ(bench.engine->levels.top, c.top) << c.name;
        EXPECT_FLOAT_EQ(bench.engine->levels.base, c.base) << c.name;
    }
}

TEST(MeasureLevelsTest, ThresholdsGiveTheSixLevelCodes)
{
    EngineBench bench;
    bench.Record(ChannelIndex::kCh1) = Square(7000, 1000, 500, 500);
    MeasureChannel(*bench.engine, ChannelIndex::kCh1);
    const LevelRecord& levels = bench.engine->levels;
    // Top minus base is 75. Ten percent gives 127 + 7.5 = 134.5, cut to 134; fifty gives 164 and
    // ninety 194. The second set lies one below for lower and middle and two above for upper,
    // which provides the margin a crossing has to clear.
    EXPECT_EQ(levels.lower, 134);
    EXPECT_EQ(levels.middle, 164);
    EXPECT_EQ(levels.upper, 194);
    EXPECT_EQ(levels.lower2, 133);
    EXPECT_EQ(levels.middle2, 163);
    EXPECT_EQ(levels.upper2, 196);
}

TEST(MeasureLevelsTest, ASmallAmplitudeOrBadThresholdsLeaveNoLevels)
{
    struct Case {
        const char* name;
        uint16_t top;
        MeasureThresholds thresholds;
    };
    // Codes 127 and 133 are 6 apart, too little for levels. The other two have enough swing but
    // break the rule for thresholds: strictly rising, and no higher than 100.
    for (const Case c : {Case{"top - base 6", 133, {10, 50, 90}}, Case{"middle not above lower", 202, {50, 50, 90}},
                         Case{"upper above 100", 202, {10, 50, 101}}}) {
        EngineBench bench;
        bench.Record(ChannelIndex::kCh1) = Square(7000, 1000, 500, 500, 127, c.top);
        bench.settings.thresholds = c.thresholds;
        MeasureChannel(*bench.engine, ChannelIndex::kCh1);
        // Called again on what the run left behind, because the channel run does not show this
        // answer.
        EXPECT_EQ(ComputeLevels(*bench.engine, ChannelIndex::kCh1), -1) << c.name;
        const LevelRecord& levels = bench.engine->levels;
        for (const int16_t level : {levels.lower, levels.middle, levels.upper, levels.lower2, levels.middle2, levels.upper2})
            EXPECT_EQ(level, 0) << c.name;
        // The extremes survive the refusal, so voltage items can still be given when there are no
        // levels.
        EXPECT_EQ(levels.highest, c.top) << c.name;
    }
}

TEST(MeasureLevelsTest, OneClippedSampleInvalidatesEveryItemButTheCounterPairAndKeepsTheStoredCodes)
{
    // First, inner and last sample, so that a scan which skips an end of the record would be
    // noticed.
    for (const size_t at : {size_t{0}, size_t{3333}, size_t{6999}}) {
        for (const uint16_t clip : {uint16_t{0}, uint16_t{255}}) {
            EngineBench bench;
            bench.Record(ChannelIndex::kCh1) = Square(7000, 1000, 500, 500);
            // A good run has to come first: it leaves the swing that the counter reading depends
            // on, and the codes that must outlast the clipped run.
            MeasureChannel(*bench.engine, ChannelIndex::kCh1);
            ASSERT_TRUE(ValidInUse(*bench.engine, ChannelIndex::kCh1, item::kPeriod));

            bench.Record(ChannelIndex::kCh1)[at] = clip;
            // CH1 is the trigger source by default, so the period and frequency can come from this
            // counter and need no samples.
            bench.acq.counter[0] = 5e5;
            MeasureChannel(*bench.engine, ChannelIndex::kCh1);
            for (int id = 0; id < item::kCount; ++id) {
                if (id != item::kPeriod && id != item::kFreq) {
                    EXPECT_FALSE(ValidInUse(*bench.engine, ChannelIndex::kCh1, id)) << at << " " << id;
                }
            }
            // Still the codes of the first run; the clipped one must not store 0 or 255 in their
            // place.
            EXPECT_EQ(bench.engine->levels.highest, 202);
            EXPECT_EQ(bench.engine->levels.lowest, 127);
            // The trigger channel with an earlier valid swing reads the counter.
            EXPECT_FLOAT_EQ(bench.engine->Of(ChannelIndex::kCh1).displayBank[item::kFreq].value, 5e5f);
        }
    }
}

TEST(MeasureLevelsTest, ExtremesAndTopBaseGiveTheVoltageItems)
{
    EngineBench bench;
    // Code 150 is 23 / 25 = 0.92 V and code 100 is -27 / 25 = -1.08 V. The span of 50 codes is 2
    // V, and the middle code 125 lies two below the position, at -0.08 V.
    std::vector<uint16_t> record = Square(7000, 1000, 500, 500, 100, 150);
    bench.Record(ChannelIndex::kCh1) = record;
    MeasureChannel(*bench.engine, ChannelIndex::kCh1);
    const auto& bank = bench.engine->Of(ChannelIndex::kCh1).displayBank;
    EXPECT_FLOAT_EQ(bank[item::kMax].value, 0.92f);
    EXPECT_FLOAT_EQ(bank[item::kMin].value, -1.08f);
    EXPECT_NEAR(bank[item::kPkPk].value, 2.0f, 1e-6);
    EXPECT_FLOAT_EQ(bank[item::kHigh].value, 0.92f);
    EXPECT_FLOAT_EQ(bank[item::kLow].value, -1.08f);
    EXPECT_NEAR(bank[item::kMiddle].value, -0.08f, 1e-6);
    // The extremes coincide with top and base, so nothing sticks out on either side and both items
    // are a valid zero.
    EXPECT_EQ(bank[item::kOverSht].value, 0.0f);
    EXPECT_EQ(bank[item::kPersht].value, 0.0f);
}

}  // namespace
