// The measurement window: the screen, the cursor columns, the scan and roll displays, the
// math trace, no data on screen and a refused fetch.

#include <gtest/gtest.h>

#include <functional>

#include "measure/engine/measure_bank.h"
#include "measure/engine/measure_runs.h"
#include "measure_fakes.h"

namespace {

// Checks which samples a channel run covers and what happens at the edges of that range. The first
// test changes the acquisition, settings or cursors, runs MeasureChannel and reads the window it
// left in the channel's state; at 10 samples a pixel, column 100 is sample 1000. The others judge
// the window by its results: nothing read past the record, the last sample counted in the mean but
// not in the area, and old scales kept when the fetch is refused.
TEST(MeasureWindowTest, TheWindowFollowsTheDisplay)
{
    struct Case {
        const char* name;
        ChannelIndex ch;
        std::function<void(EngineBench&)> setUp;
        uint16_t first;
        uint16_t last;
        uint16_t firstDataPixel;
    };
    // Builds a setup step for a scan display. The inner lambda copies the arguments, because it
    // runs after this call has returned.
    const auto scan = [](uint32_t rollIndex, int16_t wrapped) {
        return [=](EngineBench& b) {
            b.acq.waveType = 3;
            b.acq.rollIndex = rollIndex;
            b.acq.rollWrapped = wrapped;
        };
    };
    const std::vector<Case> cases = {
        {"full screen", ChannelIndex::kCh1, [](EngineBench&) {}, 0, 7000, 0},
        {"cursor window 100..200", ChannelIndex::kCh1,
         [](EngineBench& b) {
             b.settings.windowOn = true;
             // The cursors are given in reverse order on purpose. The smaller one comes first, and
             // 50 is taken off each: 150 and 250 become columns 100 and 200, samples 1000 and
             // 2000.
             b.cursor.params.lines[0].xA = 250;
             b.cursor.params.lines[0].xB = 150;
         },
         1000, 2000, 0},
        {"XY time cursors", ChannelIndex::kCh1,
         [](EngineBench& b) {
             b.settings.windowOn = true;
             b.settings.xyMode = 1;
             b.cursor.params.xyTimeXA = 350;
             b.cursor.params.xyTimeXB = 450;
         },
         3000, 4000, 0},
        {"scan at roll index 0", ChannelIndex::kCh1, scan(0, 0), 0, 0, 700},
        {"scan at roll index 3000", ChannelIndex::kCh1, scan(3000, 0), 0, 3000, 400},
        {"scan wrapped", ChannelIndex::kCh1, scan(3000, 1), 0, 6999, 0},
        {"stopped scan works in pixels", ChannelIndex::kCh1,
         [&](EngineBench& b) {
             // Starts from the running scan at index 3000 and changes only the run status, so the
             // full window is due to the stop alone.
             scan(3000, 0)(b);
             b.acq.runStatus = 4;
         },
         0, 7000, 0},
        {"roll with an independent time base", ChannelIndex::kCh1,
         [](EngineBench& b) {
             b.acq.rollMode = 1;
             b.acq.independent = true;
             b.acq.scanCount = 2500;
         },
         0, 2500, 0},
        {"math between the data pixels", ChannelIndex::kMath,
         [](EngineBench& b) {
             // The math trace has one sample a pixel, so the window is in columns, and both border
             // columns are left out: 10 and 600 give 11 to 599.
             b.acq.startPx = 10;
             b.acq.endPx = 600;
         },
         11, 599, 10},
        {"no data on screen", ChannelIndex::kCh1,
         [](EngineBench& b) {
             // Equal start and end pixels mean an empty screen; the window then falls back to
             // 0..10 and still has a sample pointer.
             b.acq.startPx = 700;
             b.acq.endPx = 700;
         },
         0, 10, 700},
    };
    for (const Case& c : cases) {
        EngineBench bench;
        bench.Record(ChannelIndex::kCh1) = Square(7000, 1000, 500, 500);
        c.setUp(bench);
        MeasureChannel(*bench.engine, c.ch);
        const MeasureWindow& window = bench.engine->Of(c.ch).window;
        EXPECT_NE(window.samples, nullptr) << c.name;
        EXPECT_EQ(window.first, c.first) << c.name;
        EXPECT_EQ(window.last, c.last) << c.name;
        EXPECT_EQ(window.firstDataPixel, c.firstDataPixel) << c.name;
    }
}

TEST(MeasureWindowTest, AWindowReachingTheRecordsEndMeasuresNoCodeBeyondIt)
{
    EngineBench bench;
    // The full window ends at 7000, one past the last index of this record. A stray code read
    // there would pull the minimum away from 1.2 V or make the AC RMS nonzero. Code 157 is 30
    // above the zero code 127, at 25 codes a volt.
    bench.Record(ChannelIndex::kCh1) = std::vector<uint16_t>(7000, 157);
    MeasureChannel(*bench.engine, ChannelIndex::kCh1);
    const auto& bank = bench.engine->Of(ChannelIndex::kCh1).displayBank;
    for (const int id : {item::kMax, item::kMin, item::kMean, item::kRms, item::kAcRms, item::kArea})
        EXPECT_TRUE(IsValid(bank[static_cast<size_t>(id)])) << id;
    EXPECT_FLOAT_EQ(bank[item::kMin].value, 1.2f);
    EXPECT_EQ(bank[item::kAcRms].value, 0.0f);
}

TEST(MeasureWindowTest, TheCursorWindowsMeanIncludesItsLastSampleAndItsAreaDoesNot)
{
    EngineBench bench;
    std::vector<uint16_t> record(7000, 127);
    record[2000] = 152;  // +1 V on the window's last index
    bench.Record(ChannelIndex::kCh1) = record;
    bench.settings.windowOn = true;
    bench.cursor.params.lines[0].xA = 150;
    bench.cursor.params.lines[0].xB = 250;
    MeasureChannel(*bench.engine, ChannelIndex::kCh1);
    const auto& bank = bench.engine->Of(ChannelIndex::kCh1).displayBank;
    // Samples 1000 to 2000 are 1001 values, one of them 1 V, so the mean is 1/1001. The area stops
    // before the last sample and sees only zeros.
    EXPECT_NEAR(bank[item::kMean].value, 1.0 / 1001, 1e-7);
    EXPECT_TRUE(IsValid(bank[item::kArea]));
    EXPECT_EQ(bank[item::kArea].value, 0.0f);
    EXPECT_EQ(bench.engine->windowColumns[0], 100);
    EXPECT_EQ(bench.engine->windowColumns[1], 200);
}

TEST(MeasureWindowTest, ARefusedFetchMeasuresNothingAndKeepsTheLastScales)
{
    // Both answers count as a refusal, so zero fetched samples are treated like an error.
    for (const int answer : {-1, 0}) {
        EngineBench bench;
        bench.Record(ChannelIndex::kCh1) = Square(7000, 1000, 500, 500);
        // A good run first, so that there are scales to keep and valid items that the refused run
        // has to invalidate.
        MeasureChannel(*bench.engine, ChannelIndex::kCh1);
        bench.acq.fetchAnswer = answer;
        MeasureChannel(*bench.engine, ChannelIndex::kCh1);
        EXPECT_EQ(bench.engine->sampleCount, 0u);
        const MeasureChannelState& ch1 = bench.engine->Of(ChannelIndex::kCh1);
        // 0.1 is the good run's 10 samples a pixel; a refused fetch does not overwrite it.
        EXPECT_FLOAT_EQ(ch1.window.pixelsPerSample, 0.1f);
        EXPECT_FLOAT_EQ(ch1.scale.secondsPerSample, 2e-9f);
        for (int id = 0; id < item::kCount; ++id) {
            // Period and frequency are left out because the counter may still supply them from the
            // swing of the good run.
            if (id != item::kPeriod && id != item::kFreq) {
                EXPECT_FALSE(IsValid(ch1.displayBank[static_cast<size_t>(id)])) << answer << " " << id;
            }
        }
    }
}

}  // namespace
