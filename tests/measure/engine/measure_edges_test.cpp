// Edges with hysteresis, the period group and the threshold crossings, on synthetic records
// of 7000 samples (levels 127 and 202: M 164, band 153..175, ten pixels = 100 samples).

#include <gtest/gtest.h>

#include <functional>

#include "measure/engine/measure_bank.h"
#include "measure/engine/measure_runs.h"
#include "measure_fakes.h"

namespace {

// Each step overwrites everything from its start to the end of the record, so the starts must be
// given in ascending order.
std::vector<uint16_t> Steps(std::initializer_list<std::pair<size_t, uint16_t>> from)
{
    std::vector<uint16_t> codes(7000, 127);
    for (const auto& [start, code] : from)
        std::fill(codes.begin() + static_cast<std::ptrdiff_t>(start), codes.end(), code);
    return codes;
}

// Refers to the channel state inside the bench's engine, so it is valid only while the bench
// lives, and another run changes what it shows.
struct RunResult {
    const MeasureChannelState& ch1;
    const EdgeRecord& Edge(size_t k) const { return ch1.edges.edges[k]; }
};

RunResult RunCh1(EngineBench& bench)
{
    MeasureChannel(*bench.engine, ChannelIndex::kCh1);
    return {bench.engine->Of(ChannelIndex::kCh1)};
}

// The unmodified square rises at 500, falls at 1000 and rises again at 1500. Cases that alter
// samples from 1350 on therefore look at edge 2, and those that alter the start look at edge 0.
TEST(MeasureEdgesTest, EdgePlacement)
{
    struct Case {
        const char* name;
        std::function<std::vector<uint16_t>()> record;
        int16_t direction;
        uint16_t index;
        size_t which;  // the edge looked at
    };
    const auto square = [] { return Square(7000, 1000, 500, 500); };
    const std::vector<Case> cases = {
        {"ideal step", square, kRising, 500, 0},
        {"one-sample spike after M",
         [&] {
             auto s = square();
             s[1400] = 202;
             return s;
         },
         kRising, 1399, 2},
        {"slow edge at the M crossing",
         [&] {
             auto s = square();
             // The signal rests on M for 150 samples, longer than the 100 that ten pixels span, so
             // the edge is placed where M is first reached, at 1350.
             std::fill(s.begin() + 1350, s.begin() + 1500, 164);
             return s;
         },
         kRising, 1350, 2},
        {"fast edge at the midpoint",
         [&] {
             auto s = square();
             // Here the rest is 50 samples, short enough for the midpoint: 1450 to 1499 has its
             // middle at 1474.5, cut to 1474.
             std::fill(s.begin() + 1450, s.begin() + 1500, 164);
             return s;
         },
         kRising, 1474, 2},
        {"start in the band leaving upward",
         [] {
             auto s = Square(7000, 1000, 500, 10);
             // The record opens inside the band below M, passes M and leaves at the top. That
             // counts as an edge even though no sample lies below the band first.
             std::fill(s.begin(), s.begin() + 5, 160);
             std::fill(s.begin() + 5, s.begin() + 10, 170);
             return s;
         },
         kRising, 4, 0},
        {"start in the band leaving downward",
         [] {
             auto s = Square(7000, 1000, 500, 510);
             std::fill(s.begin(), s.begin() + 5, 170);
             std::fill(s.begin() + 5, s.begin() + 10, 160);
             return s;
         },
         kFalling, 4, 0},
        {"start on M leaving downward",
         [] {
             auto s = Square(7000, 1000, 500, 510);
             std::fill(s.begin(), s.begin() + 10, 160);
             // A first sample exactly on M does not make an edge when the signal then leaves the
             // band, so the first one found is the real rise at 510. The next case is its mirror.
             s[0] = 164;
             return s;
         },
         kRising, 510, 0},
        {"start on M leaving upward",
         [] {
             auto s = Square(7000, 1000, 500, 10);
             std::fill(s.begin(), s.begin() + 10, 168);
             s[0] = 164;
             return s;
         },
         kFalling, 510, 0},
    };
    for (const Case& c : cases) {
        // A new engine for each case, so no levels or edges carry over from the one before.
        EngineBench bench;
        bench.Record(ChannelIndex::kCh1) = c.record();
        const RunResult run = RunCh1(bench);
        EXPECT_EQ(run.Edge(c.which).direction, c.direction) << c.name;
        EXPECT_EQ(run.Edge(c.which).index, c.index) << c.name;
    }
}

TEST(MeasureEdgesTest, EdgesAlternateAndTheListsHoldThemAll)
{
    EngineBench bench;
    // The level changes at every sample, the most edges a record can hold. Sample 0 is low and
    // sample 1 high, so the first edge rises.
    bench.Record(ChannelIndex::kCh1) = Square(7000, 2, 1, 1);
    const RunResult run = RunCh1(bench);
    const EdgeBlock& block = run.ch1.edges;
    const EdgeLists& lists = run.ch1.lists;
    EXPECT_LE(block.count, 7000);
    EXPECT_GE(block.count, 6990);
    EXPECT_EQ(block.rising + block.falling, block.count);
    EXPECT_EQ(lists.risingCount, block.rising);
    EXPECT_EQ(lists.fallingCount, block.falling);
    size_t r = 0;
    size_t f = 0;
    for (size_t k = 0; k < block.count; ++k) {
        const EdgeRecord& e = block.edges[k];
        // Stops at the first wrong direction, because the two list positions would be out of step
        // from there on.
        ASSERT_EQ(e.direction, k % 2 == 0 ? kRising : kFalling) << k;
        EXPECT_EQ(e.index, e.direction == kRising ? lists.rising[r++] : lists.falling[f++]) << k;
    }
    // The entry after the last edge is an end mark, so the edge array needs room for one more than
    // the count.
    EXPECT_EQ(block.edges[block.count].direction, -1);
    EXPECT_EQ(block.edges[block.count].index, 0xFFFF);
}

TEST(MeasureEdgesTest, ThePeriodGroupSitsNearTheMiddle)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> record;
        std::array<uint16_t, 3> group;
    };
    // The group is chosen by place in the record and not by edge number. With five edges it is
    // 3000, 3500, 4000 around the middle sample 3500, although edge 2 of the five is at 3000. With
    // two edges the third record is 0xFFFF.
    const std::vector<Case> cases = {
        {"three edges", Steps({{1000, 202}, {2000, 127}, {3000, 202}}), {1000, 2000, 3000}},
        {"five edges, a long interval before a short one",
         Steps({{500, 202}, {1000, 127}, {3000, 202}, {3500, 127}, {4000, 202}}),
         {3000, 3500, 4000}},
        {"two edges", Steps({{1000, 202}, {2000, 127}}), {1000, 2000, 0xFFFF}},
    };
    for (const Case& c : cases) {
        EngineBench bench;
        bench.Record(ChannelIndex::kCh1) = c.record;
        const RunResult run = RunCh1(bench);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(run.ch1.group.records[k].index, c.group[k]) << c.name << " " << k;
    }
}

TEST(MeasureEdgesTest, CrossingsAroundTheMiddleEdges)
{
    struct Case {
        const char* name;
        // Takes the whole bench because a case may change acquisition settings too. It must run
        // after the square is stored, as it overwrites samples of it.
        std::function<void(EngineBench&)> setUp;
        CrossingRecord expected;
    };
    // An ideal rise has its lower crossing on the last low sample 3499 and its upper one on the
    // first high sample 3500. The fall mirrors this, with 3000 for the lower and 2999 for the
    // upper.
    const std::vector<Case> cases = {
        {"ideal step", [](EngineBench&) {}, {3499, 3500, 3500, 3000, 3000, 2999}},
        {"a dip between H and H2",
         [](EngineBench& b) {
             auto& s = b.Record(ChannelIndex::kCh1);
             s[3500] = 150;
             s[3501] = 170;
             // 195 reaches the upper level 194 but not the second one, 196, so the upper crossing
             // is not taken here and comes out at 3503. The edge is at 3501, the first sample
             // above M.
             s[3502] = 195;
             s[3503] = 190;
         },
         {3499, 3501, 3503, 3000, 3000, 2999}},
        {"a crossing on a clip code of the scan display",
         [](EngineBench& b) {
             // With the default wave type a single 255 would invalidate the voltage and edge
             // items. In this mode the edge stays at 3500 and just the two crossings that fall on
             // the clip code are lost.
             b.acq.waveType = 3;
             b.acq.rollWrapped = 1;
             b.Record(ChannelIndex::kCh1)[3500] = 255;
         },
         {0xFFFF, 3500, 0xFFFF, 3000, 3000, 2999}},
    };
    for (const Case& c : cases) {
        EngineBench bench;
        bench.Record(ChannelIndex::kCh1) = Square(7000, 1000, 500, 500);
        c.setUp(bench);
        const CrossingRecord& got = RunCh1(bench).ch1.crossings;
        EXPECT_EQ(got.risingLower, c.expected.risingLower) << c.name;
        EXPECT_EQ(got.risingEdge, c.expected.risingEdge) << c.name;
        EXPECT_EQ(got.risingUpper, c.expected.risingUpper) << c.name;
        EXPECT_EQ(got.fallingLower, c.expected.fallingLower) << c.name;
        EXPECT_EQ(got.fallingEdge, c.expected.fallingEdge) << c.name;
        EXPECT_EQ(got.fallingUpper, c.expected.fallingUpper) << c.name;
    }
}

TEST(MeasureEdgesTest, RiseAndFallFromTheCrossings)
{
    EngineBench bench;
    bench.Record(ChannelIndex::kCh1) = Square(7000, 1000, 500, 500);
    auto& s = bench.Record(ChannelIndex::kCh1);
    s[3500] = 150;
    s[3501] = 170;
    s[3502] = 195;
    s[3503] = 190;
    RunCh1(bench);
    const auto& bank = bench.engine->Of(ChannelIndex::kCh1).displayBank;
    // From 3499 to 3503 is 4 samples of 2 ns, so 8 ns; the fall from 2999 to 3000 is one sample.
    EXPECT_FLOAT_EQ(bank[item::kRise].value, 4 * 2e-9f);
    EXPECT_FLOAT_EQ(bank[item::kFall].value, 2e-9f);
}

}  // namespace
