/*
 * Checks that the manual clock moves only when told to, and that the monotonic clock really
 * sleeps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"

namespace {

TEST(ManualClock, MovesOnlyOnSleepAndAdvanceAndTellsItsObservers)
{
    ManualClock clock(100);
    std::vector<int64_t> seen;
    clock.AddObserver([&](int64_t now) {
        seen.push_back(now);
        EXPECT_EQ(clock.NowMs(), now) << "observers may read the clock";
    });
    EXPECT_EQ(clock.NowMs(), 100);
    clock.SleepFor(5);
    clock.Advance(20);
    clock.SleepFor(-3);
    EXPECT_EQ(clock.NowMs(), 125);
    // From 100, sleeping 5 gives 105 and advancing 20 gives 125. The negative sleep moves nothing
    // back but still notifies the observers, hence the second 125.
    EXPECT_EQ(seen, (std::vector<int64_t>{105, 125, 125}));
}

TEST(MonotonicClock, SleepingMovesTheClockAtLeastThatFar)
{
    MonotonicClock clock;
    const int64_t before = clock.NowMs();
    clock.SleepFor(15);
    EXPECT_GE(clock.NowMs() - before, 15);
}

}  // namespace
