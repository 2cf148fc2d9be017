/*
 * Checks the millisecond clock and the named timer against system_clock readings taken around
 * them, so no fixed time is needed.
 */
#include "core/util/wall_clock.h"

#include <chrono>

#include <gtest/gtest.h>

namespace {

int64_t SystemMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TEST(NowMilliseconds, MillisecondsSinceTheEpoch)
{
    // The bracket holds only while the system time is not set back during the test.
    const int64_t before = SystemMilliseconds();
    const int64_t now = NowMilliseconds();
    const int64_t after = SystemMilliseconds();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST(NamedTimer, StampsWhenBuiltAndWhenStopped)
{
    const int64_t before = SystemMilliseconds();
    NamedTimer timer("fft");
    EXPECT_EQ(timer.name, "fft");
    EXPECT_GE(timer.startMs, before);
    // Stop also empties the name.
    timer.Stop();
    EXPECT_TRUE(timer.name.empty());
    EXPECT_GE(timer.endMs, timer.startMs);
    EXPECT_LE(timer.endMs, SystemMilliseconds());
}

}  // namespace
