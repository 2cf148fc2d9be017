#include <gtest/gtest.h>

#include <vector>

#include "acquisition/traces/trace_builder.h"

namespace {

std::vector<uint8_t> Runs(std::initializer_list<std::pair<uint8_t, size_t>> runs)
{
    std::vector<uint8_t> buf;
    for (const auto& [code, count] : runs)
        buf.insert(buf.end(), count, code);
    return buf;
}

TEST(FindCrossing, FindsTheEdgeOfTheSlopeAfterSkippingElevenPoints)
{
    struct Case {
        std::vector<uint8_t> buf;
        bool rising;
        int start;
        int limit;
        int result;
        int out;
    };
    const Case cases[] = {
        // Leaves the high run, skips 11 points, stops at the first point back at the level.
        {Runs({{200, 5}, {60, 20}, {200, 10}}), true, 0, 35, 0, 24},
        // A rise within the skipped points is not the crossing.
        {Runs({{60, 3}, {200, 4}, {60, 20}, {200, 10}}), true, 0, 37, 0, 26},
        // Falling: leaves the low run, then the high one.
        {Runs({{60, 5}, {200, 10}, {60, 10}}), false, 0, 25, 0, 14},
        {Runs({{60, 5}, {127, 10}, {60, 10}}), false, 0, 25, -1, 50},
        // The start is scaled: from 20, the jump passes the edge at 30.
        {Runs({{60, 30}, {200, 20}}), true, 10, 50, 0, 30},
        // No edge before the limit.
        {Runs({{60, 40}}), true, 0, 40, -1, 50},
        {Runs({{200, 20}, {60, 20}, {200, 10}}), true, 0, 35, -1, 50},
    };
    for (const Case& c : cases) {
        int out = -7;
        const double scale = c.start == 10 ? 2.0 : 1.0;
        EXPECT_EQ(FindCrossing({.level = 127, .rising = c.rising}, c.buf, c.start, c.limit, scale, out), c.result);
        EXPECT_EQ(out, c.out);
    }
}

// The jump over 11 points and every advance stop at the limit, so a buffer that ends there
// is never read past.
TEST(FindCrossing, EveryAdvanceStopsAtTheLimit)
{
    for (size_t high = 15; high <= 30; ++high) {
        const std::vector<uint8_t> buf = Runs({{200, high}, {60, 30 - high}});
        int out = 0;
        EXPECT_EQ(FindCrossing({.level = 127, .rising = true}, buf, 0, 30, 1.0, out), -1) << high;
        EXPECT_EQ(out, 50);
    }
    // A limit beyond the buffer stops at its end.
    const std::vector<uint8_t> shortBuf = Runs({{200, 5}, {60, 10}});
    int out = 0;
    EXPECT_EQ(FindCrossing({.level = 127, .rising = true}, shortBuf, 0, 5000, 1.0, out), -1);
}

TEST(FindCrossing, LooksForNothingWhenSkipped)
{
    const std::vector<uint8_t> buf = Runs({{200, 5}, {60, 20}, {200, 10}});
    int out = 0;
    EXPECT_EQ(FindCrossing({.skip = true, .level = 127, .rising = true}, buf, 0, 35, 1.0, out), -1);
    EXPECT_EQ(out, 50);
}

}  // namespace
