/*
 * Drives the acquisition core through a rig that supplies settings, a clock and a board, and
 * checks its trace buffers and small state words. Traces are checked by loading or putting samples
 * and reading the buffer back, with a ProcessFrame in between for references. The other tests
 * cover the knob hold on pass/fail judging, posted requests, refused arguments and the consumer
 * bits. Time is the rig's clock, so delays are exact.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "dso_core_rig.h"

namespace {

constexpr int kRefSource = 6;

TEST(DsoCoreBuffersTest, ReferenceTraceFollowsTheInvertWordAndTheScaleChange)
{
    struct Case {
        uint16_t invertWord;
        int16_t index;  // acquired at 1 V/div (12)
        uint8_t expected;
    };
    // Position 150 at acquisition and now, sample code 50.
    const Case cases[] = {
        {0x000, 12, 50},  {0x300, 12, 95}, {0x100, 12, 205}, {0x201, 12, 250},
        {0x200, 12, 50},  {0x001, 12, 0},  {0x000, 11, 0},   {0x100, 11, 255},
    };
    // In the table 205 is 255 - 50, 250 is 2 * 150 - 50, a mirror about the position, and 95 is 2
    // * 150 - 205, both together. At index 11 the distance from the position grows and the result
    // is held at 0 or 255.
    for (const Case& c : cases) {
        DsoCoreRig rig;
        rig.settings.SetState(state_field::kSourceOnMask, uint16_t{1u << kRefSource});
        VerticalSourceRecord vertical = rig.settings.Vertical(kRefSource);
        vertical.Set(vertical_record::kAcqIndex, int16_t{12});
        vertical.Set(vertical_record::kIndex, c.index);
        vertical.Set(vertical_record::kAcqPosition, int32_t{150});
        vertical.Set(vertical_record::kPosition, int32_t{150});
        vertical.Set(vertical_record::kInvertWord, c.invertWord);
        std::vector<uint8_t> samples(kRecordSamples, 50);
        samples[3] = 0;  // no data stays no data
        // The samples have to be loaded before ProcessFrame, which turns them into the trace read
        // below.
        ASSERT_GT(rig.core.LoadRefSamples(kRefSource, samples, static_cast<int>(samples.size())), 0);
        rig.core.ProcessFrame();
        const uint8_t* trace = rig.core.GetTraceBuffer(kRefSource);
        EXPECT_EQ(trace[0], c.expected) << std::hex << c.invertWord << " index " << c.index;
        EXPECT_EQ(trace[1399], c.expected);
        EXPECT_EQ(trace[3], 0);
    }
}

TEST(DsoCoreBuffersTest, KnobBusyClearsOnlyOnceMoreThan100MsHavePassed)
{
    struct Case {
        int64_t afterMs;
        // Expected sum of both counters: 0 while the hold suppresses judging, 1 after one
        // judgement.
        uint8_t busy;  // judged (1 pass) or held
    };
    const Case cases[] = {{100, 0}, {101, 1}};
    for (const Case& c : cases) {
        DsoCoreRig rig;
        rig.settings.SetState(state_field::kFuncActive, uint64_t{0x800});
        rig.core.SetPassFailEnable(1);
        rig.core.TrackKnobTurn(76);  // time-base knob
        rig.board.clock.SleepFor(c.afterMs);
        // A call without a turn lets the hold expire. At exactly 100 ms it still stands, at 101 ms
        // it is gone.
        rig.core.TrackKnobTurn(0);
        rig.core.EvaluatePassFail();
        uint16_t pass = 0;
        uint16_t fail = 0;
        rig.core.GetPassFailCounts(&pass, &fail);
        // Adding the counters makes the check independent of whether the frame passed or failed.
        EXPECT_EQ(pass + fail, c.busy) << c.afterMs << " ms";
    }
}

TEST(DsoCoreBuffersTest, PostedRequestOnlyAddsItsMask)
{
    DsoCoreRig rig;
    const size_t before = rig.Writes();
    const int64_t start = rig.NowMs();
    // The same mask is posted twice and the pending mask is still 2, so bits are merged, not added
    // up.
    for (uint16_t flags : {request_flag::kPostMask, request_flag::kPostMaskAlt}) {
        SampleRequest request{.Flags = flags, .Mask = 2};
        EXPECT_EQ(rig.core.Request(&request), 0);
    }
    EXPECT_EQ(rig.core.GetPendingMask(), 2);
    // Posting must touch no register and take no time; the work is left for later.
    EXPECT_EQ(rig.Writes(), before);
    EXPECT_EQ(rig.NowMs(), start);
    EXPECT_EQ(rig.core.Request(nullptr), -1);
    rig.core.RequestAll();
    EXPECT_EQ(rig.core.GetPendingMask(), 15);
}

TEST(DsoCoreBuffersTest, SourcesOutsideTheirRangeAndShortBuffersAreRefused)
{
    DsoCoreRig rig;
    std::array<uint8_t, kTraceBytes> trace{};
    std::array<uint16_t, kTraceBytes> words{};
    std::array<float, kTraceBytes> values{};
    struct Case {
        const char* name;
        int result;
    };
    // A braced list is evaluated in order, so these calls run one after another on the same core.
    // The buffers are full size except in the short-copy case, where 100 bytes are offered, so the
    // other trace calls fail on their source number.
    const Case cases[] = {
        {"copy trace 2", rig.core.CopyTrace(2, trace)},
        {"copy trace short", rig.core.CopyTrace(0, std::span(trace).first(100))},
        {"put trace 2", rig.core.PutTrace(2, trace)},
        {"put trace 6", rig.core.PutTrace(6, trace)},
        {"put float 6", rig.core.PutTraceFloat(6, values)},
        {"words 11", rig.core.CopyTraceWords(11, words)},
        {"clear 11", rig.core.ClearTrace(11)},
        {"clear copy -1", rig.core.ClearChCopy(-1)},
        {"clear samples 11", rig.core.ClearChSamples(11)},
        {"copy of CH3", rig.core.CopyChCopy(2, trace, 10)},
        {"reference 5", rig.core.LoadRefSamples(5, trace, 10)},
        {"reference length 0", rig.core.LoadRefSamples(6, trace, 0)},
        {"fft null", rig.core.GetFftInput({}, 10, nullptr)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, -1) << c.name;
    EXPECT_EQ(rig.core.GetTraceBuffer(11), nullptr);
    // Source 10 is the last one accepted, next to the refused 11, and yields 1400 words.
    EXPECT_EQ(rig.core.CopyTraceWords(10, words), 1400);
}

TEST(DsoCoreBuffersTest, FloatTraceIsTruncatedAndSaturated)
{
    DsoCoreRig rig;
    std::array<float, kTraceBytes> values{};
    values[0] = -3.5f;
    values[1] = 12.9f;
    values[2] = 300.0f;
    // The fraction is cut off, not rounded: 12.9 becomes 12. Values outside a byte are held at its
    // ends.
    ASSERT_EQ(rig.core.PutTraceFloat(3, values), 0);
    const uint8_t* trace = rig.core.GetTraceBuffer(3);
    EXPECT_EQ(trace[0], 0);
    EXPECT_EQ(trace[1], 12);
    EXPECT_EQ(trace[2], 255);
}

TEST(DsoCoreBuffersTest, ConsumerBitsCollectAndClearWithTheDoneMask)
{
    DsoCoreRig rig;
    // The arguments are not the stored bits: 1 is refused, 2 and 8 together leave 3, and 4 clears
    // what was collected.
    EXPECT_EQ(rig.core.SetConsumerBits(1), -1);
    rig.core.SetConsumerBits(2);
    rig.core.SetConsumerBits(8);
    EXPECT_EQ(rig.core.GetConsumerBits(), 3);
    rig.core.SetConsumerBits(4);
    EXPECT_EQ(rig.core.GetConsumerBits(), 0);
}

}  // namespace
