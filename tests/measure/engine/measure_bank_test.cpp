// The result slots and banks: the one write rule, the cleared pattern, the query flag's
// routing and the statistics redirect.

#include <gtest/gtest.h>

#include <cmath>

#include "measure/engine/measure_bank.h"
#include "measure/engine/measure_runs.h"
#include "measure_fakes.h"

namespace {

// A slot without a result holds -1 in its state and both values, and 0xFFFF as its code. Zero
// would not do, because 0.0 with code 0 is a real result, zero volts.
void ExpectCleared(const MeasureSlot& slot)
{
    EXPECT_EQ(slot.state, -1);
    EXPECT_EQ(slot.value, -1.0f);
    EXPECT_EQ(slot.scaled.value, -1.0);
    EXPECT_EQ(slot.scaled.code, 0xFFFF);
}

// The input is -0.0f, so the write has to drop the sign as well as split the value. A zero gets
// low byte 0, which leaves just the family in the code: multiples of 256, from 0 for volts to 1280
// for area.
TEST(MeasureSlotTest, ZeroResultsAreStoredAsPositiveZeroWithTheirFamilysCode)
{
    struct Case {
        int id;
        uint16_t code;
    };
    for (const Case c : {Case{item::kMax, 0}, Case{item::kPeriod, 256}, Case{item::kFreq, 512},
                         Case{item::kPduty, 768}, Case{item::kPhase, 1024}, Case{item::kArea, 1280}}) {
        const MeasureSlot slot = ValidSlot(FamilyOfItem(c.id), -0.0f);
        EXPECT_EQ(slot.state, 1) << c.id;
        // The sign bit needs its own check, since -0.0f compares equal to 0.0f and an equality
        // test would let it through.
        EXPECT_FALSE(std::signbit(slot.value)) << c.id;
        EXPECT_EQ(slot.scaled.value, 0.0) << c.id;
        EXPECT_EQ(slot.scaled.code, c.code) << c.id;
    }
}

TEST(MeasureSlotTest, EachFamilySplitsItsOwnWay)
{
    struct Case {
        int id;
        float value;
        double mantissa;
        uint16_t code;
    };
    // The high byte of the code is the family and the low byte the step of its unit prefix, and
    // what a step means depends on the family. 0.3 V becomes 300 with code 1 (milli), 2e-9 s
    // becomes 2 with 259 = 256 + 3 (nano), and 5e5 Hz becomes 500 with 513 = 512 + 1 (kilo).
    // Percent and phase are not rescaled.
    for (const Case c : {Case{item::kAmpl, 0.3f, 300.0, 1}, Case{item::kRise, 2e-9f, 2.0, 259},
                         Case{item::kFreq, 5e5f, 500.0, 513}, Case{item::kNduty, 80.0f, 80.0, 768},
                         Case{item::kPhase, -36.0f, -36.0, 1024}, Case{item::kCycArea, 3e-6f, 3.0, 1280}}) {
        const MeasureSlot slot = ValidSlot(FamilyOfItem(c.id), c.value);
        EXPECT_NEAR(slot.scaled.value, c.mantissa, 1e-4) << c.id;
        EXPECT_EQ(slot.scaled.code, c.code) << c.id;
    }
}

TEST(MeasureBankTest, ANeverRunChannelAnswersNothingAndItem36IsRefused)
{
    EngineBench bench;
    float value = 0.0f;
    for (int id = 0; id < item::kCount; ++id)
        EXPECT_EQ(GetMeasureValue(*bench.engine, ChannelIndex::kCh1, id, &value), -1) << id;
    // The slot is filled by hand with no run, which shows that the answer depends on the query
    // bank's slot alone: 0 when it is valid, -1 when not.
    bench.engine->Of(ChannelIndex::kCh1).queryBank[0] = ValidSlot(UnitFamily::kVolts, 1.0f);
    EXPECT_EQ(GetMeasureValue(*bench.engine, ChannelIndex::kCh1, 0, &value), 0);
    EXPECT_EQ(GetMeasureValue(*bench.engine, ChannelIndex::kCh1, 36, &value), -1);
    EXPECT_EQ(GetMeasureValue(*bench.engine, static_cast<ChannelIndex>(4), 0, &value), -1);
}

TEST(MeasureBankTest, EveryOperationRefusesAChannelAbove3)
{
    EngineBench bench;
    const auto bad = static_cast<ChannelIndex>(4);
    EXPECT_EQ(MeasureChannel(*bench.engine, bad), -1);
    EXPECT_EQ(ResetMeasureChannel(*bench.engine, bad), -1);
    EXPECT_EQ(ClearQueryBank(*bench.engine, bad), -1);
    ScaledValue scaled;
    EXPECT_EQ(GetMeasureScaled(*bench.engine, bad, 0, &scaled), -1);
    // These three give no answer to compare; the test asks only that they return.
    InvalidateMeasureItem(*bench.engine, bad, 0);
    WriteItem(*bench.engine, bad, 0, 1.0f);
    PublishMeasureChannel(*bench.engine, bad);
}

TEST(MeasureBankTest, ARunClearsItsBankAndTheQueryFlagChoosesTheBank)
{
    EngineBench bench;
    // At position 127 and 25 codes a volt, 157 is (157 - 127) / 25 = 1.2 V. A constant record has
    // no edges, so the time items must come out cleared.
    bench.Record(ChannelIndex::kCh1) = std::vector<uint16_t>(7000, 157);  // DC 1.2 V
    MeasureEngine& engine = *bench.engine;
    // 9 V is a marker that no run here can produce, so finding it later proves the query bank was
    // not written.
    const MeasureSlot before = ValidSlot(UnitFamily::kVolts, 9.0f);
    engine.Of(ChannelIndex::kCh1).queryBank.fill(before);

    ASSERT_EQ(ResetMeasureChannel(engine, ChannelIndex::kCh1), 0);
    MeasureChannel(engine, ChannelIndex::kCh1);
    // A reference, so the checks below see what the later runs write.
    const MeasureChannelState& ch1 = engine.Of(ChannelIndex::kCh1);
    EXPECT_NEAR(ch1.displayBank[item::kMean].value, 1.2f, 1e-6);
    ExpectCleared(ch1.displayBank[item::kPeriod]);
    // A display run leaves the query bank as it was.
    EXPECT_EQ(ch1.queryBank[item::kMean].value, 9.0f);

    SetQueryRun(engine, true);
    MeasureChannel(engine, ChannelIndex::kCh1);
    // The flag stays in the engine after a run; left on, it would send later runs to the query
    // bank too.
    SetQueryRun(engine, false);
    EXPECT_NEAR(ch1.queryBank[item::kMean].value, 1.2f, 1e-6);
    ExpectCleared(ch1.queryBank[item::kPulse]);

    ASSERT_EQ(ClearQueryBank(engine, ChannelIndex::kCh1), 0);
    ExpectCleared(ch1.queryBank[item::kMean]);
    // Publishing fills the query bank just cleared from the display bank, where the first run left
    // 1.2 V.
    PublishMeasureChannel(engine, ChannelIndex::kCh1);
    EXPECT_NEAR(ch1.queryBank[item::kMean].value, 1.2f, 1e-6);
}

TEST(MeasureBankTest, ARedirectWritesOnlyTheStatisticsRecord)
{
    EngineBench bench;
    MeasureEngine& engine = *bench.engine;
    // Copied by value, since a reference would compare the bank with itself at the end.
    const MeasureSlot bankBefore = engine.Of(ChannelIndex::kCh1).displayBank[item::kRiseDelay];
    engine.statRedirect = 2;
    WriteItem(engine, ChannelIndex::kCh1, item::kRiseDelay, 2e-7f);
    EXPECT_EQ(engine.stats[2].state, 1);
    EXPECT_EQ(engine.stats[2].current, 2e-7f);
    // 2e-7 s is 200 ns, hence the nano code 259. The write fills the current value and the first
    // scaled entry but leaves the average alone.
    EXPECT_NEAR(engine.stats[2].scaled[0].value, 200.0, 1e-3);
    EXPECT_EQ(engine.stats[2].scaled[0].code, 259);
    EXPECT_EQ(engine.stats[2].average, 0.0f);
    InvalidateMeasureItem(engine, ChannelIndex::kCh1, item::kRiseDelay);
    EXPECT_EQ(engine.stats[2].state, -1);
    // Invalidating changes just the state; the last current value stays readable in the record.
    EXPECT_EQ(engine.stats[2].current, 2e-7f);
    const MeasureSlot bankAfter = engine.Of(ChannelIndex::kCh1).displayBank[item::kRiseDelay];
    EXPECT_EQ(bankAfter.state, bankBefore.state);
    EXPECT_EQ(bankAfter.value, bankBefore.value);
}

}  // namespace
