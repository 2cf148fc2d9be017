// The freshness of each query bank: its own age, what its last timed run covered, and a
// direct run dropping it.

#include <gtest/gtest.h>

#include "measure/scpi/measure_query_cache.h"

namespace {

// Each test records what a bank holds for a source at a made-up millisecond time, then asks
// whether a needed content is still fresh at a later one. Times are plain arguments, so no clock
// or instrument takes part and the limit can be hit exactly. Every case starts from a new cache,
// because a record left by an earlier one would change the answer.
constexpr ChannelIndex kCh1 = ChannelIndex::kCh1;
constexpr ChannelIndex kCh2 = ChannelIndex::kCh2;

TEST(MeasureQueryCache, FiveHundredMillisecondsIsFreshAndOneMoreIsStale)
{
    MeasureQueryCache cache;
    // Nothing is recorded yet, so a query at time 0 must not be mistaken for one of age zero.
    EXPECT_FALSE(cache.Fresh(kCh1, QueryBankContent::Singles(), 0));
    cache.Record(kCh1, QueryBankContent::Singles(), 1000);
    // Age is now minus the recorded time: 1500 - 1000 = 500 is fresh, 501 is not, though Age still
    // reports the stale record.
    EXPECT_TRUE(cache.Fresh(kCh1, QueryBankContent::Singles(), 1500));
    EXPECT_FALSE(cache.Fresh(kCh1, QueryBankContent::Singles(), 1501));
    EXPECT_EQ(cache.Age(kCh1, 1501), 501);
}

TEST(MeasureQueryCache, EachSourceHasItsOwnRecord)
{
    MeasureQueryCache cache;
    cache.Record(kCh1, QueryBankContent::Singles(), 1000);
    EXPECT_FALSE(cache.Fresh(kCh2, QueryBankContent::Singles(), 1001));
    EXPECT_FALSE(cache.Age(kCh2, 1001).has_value());
    EXPECT_FALSE(cache.Fresh(ChannelIndex::kMath, QueryBankContent::Singles(), 1001));
}

TEST(MeasureQueryCache, ARecordCoversOnlyTheTwoSourceItemsItComputed)
{
    struct Case {
        QueryBankContent wrote;
        QueryBankContent need;
        bool fresh;
    };
    // A pair record also serves singles, but not the reverse. One pair serves only the same item
    // with the same slave, while all pairs serve a single pair of their slave.
    const Case cases[] = {
        {QueryBankContent::Singles(), QueryBankContent::Singles(), true},
        {QueryBankContent::Singles(), QueryBankContent::Pair(item::kRiseDelay, kCh2), false},
        {QueryBankContent::Pair(item::kRiseDelay, kCh2), QueryBankContent::Singles(), true},
        {QueryBankContent::Pair(item::kRiseDelay, kCh2), QueryBankContent::Pair(item::kRiseDelay, kCh2), true},
        {QueryBankContent::Pair(item::kRiseDelay, kCh2), QueryBankContent::Pair(item::kFallDelay, kCh2), false},
        {QueryBankContent::Pair(item::kRiseDelay, kCh2), QueryBankContent::Pair(item::kRiseDelay, kCh1), false},
        {QueryBankContent::AllPairs(kCh2), QueryBankContent::Pair(item::kPhase, kCh2), true},
        {QueryBankContent::AllPairs(kCh2), QueryBankContent::AllPairs(kCh2), true},
        {QueryBankContent::AllPairs(kCh2), QueryBankContent::Pair(item::kPhase, kCh1), false},
        {QueryBankContent::Pair(item::kPhase, kCh2), QueryBankContent::AllPairs(kCh2), false},
    };
    for (const Case& c : cases) {
        MeasureQueryCache cache;
        cache.Record(kCh1, c.wrote, 0);
        EXPECT_EQ(cache.Fresh(kCh1, c.need, 100), c.fresh)
            << c.wrote.twoSourceItem << " needs " << c.need.twoSourceItem << "/" << static_cast<int>(c.need.slave);
    }
}

TEST(MeasureQueryCache, ADirectRunDropsTheRecordOfTheBankItWrote)
{
    MeasureQueryCache cache;
    cache.Record(kCh1, QueryBankContent::Singles(), 0);
    cache.Record(kCh2, QueryBankContent::Singles(), 0);
    cache.Drop(kCh1);
    // At an age of 10 ms expiry cannot explain the miss, only the drop can.
    EXPECT_FALSE(cache.Fresh(kCh1, QueryBankContent::Singles(), 10));
    EXPECT_TRUE(cache.Fresh(kCh2, QueryBankContent::Singles(), 10));
}

}  // namespace
