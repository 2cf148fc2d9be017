/*
 * Checks the arithmetic of ADC calibration on hand-made data, without a board. Small builders make
 * the input: flags for passing phases, a raster with one lit column, a square-wave frame. Tables
 * of cases then pin the results on both sides of each limit. The two searches, the gain scan and
 * the offset loop, get lambdas that compute each reading from the codes or steps chosen so far, so
 * their feedback is closed inside the test. No state passes from one case to the next, because
 * models and counters are created inside the loop.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "acquisition/calibration/adc_calibration.h"
#include "framework/draw/keo_draw.h"

namespace {

using Flags = std::array<uint16_t, kAdcPhases>;

// The listed phases index the array without a bounds check, so each must lie between 0 and
// kAdcPhases - 1. The order of the list does not matter.
Flags PassingAt(std::initializer_list<int> phases)
{
    // The braces zero the whole array; without them the phases not listed would hold indeterminate
    // values.
    Flags flags{};
    for (const int phase : phases)
        flags[static_cast<size_t>(phase)] = 1;
    return flags;
}

TEST(AdcPhaseRun, TheMiddleOfALongEnoughRunIsChosen)
{
    struct Case {
        Flags passing;
        bool factoryMode;
        std::optional<int> phase;
    };
    // The phase is the middle of the run: 2 to 6 gives 4, 5 to 7 gives 6. A bridged gap counts as
    // part of the run, so 0 to 3 with 5 and 6 spans 0 to 6 and gives 3. A run of 2 is too short
    // and a run of 3 is enough. When all of 0 to 7 pass, the result is empty outside factory mode
    // and 4 inside it.
    const Case cases[] = {
        {PassingAt({2, 3, 4, 5, 6}), false, 4},
        {PassingAt({0, 1, 3, 4, 5, 6}), false, std::nullopt},  // a gap after a run of 2 ends it
        {PassingAt({0, 1, 2, 3, 4, 5, 6, 7}), false, std::nullopt},
        {PassingAt({0, 1, 2, 3, 4, 5, 6, 7}), true, 4},
        {PassingAt({0, 1, 2, 3, 5, 6}), false, 3},  // a gap after a run of 4 is bridged
        {PassingAt({5, 6}), false, std::nullopt},
        {PassingAt({5, 6, 7}), false, 6},
        {PassingAt({}), true, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PhaseOfRun(c.passing, c.factoryMode), c.phase) << testing::PrintToString(c.passing);
        // The second channel has a fixed run of 1 to 3 with middle 2, so the pair succeeds or
        // fails with the first channel alone.
        const std::optional<std::array<int, 2>> both =
            ChooseAdcPhases({c.passing, PassingAt({1, 2, 3})}, c.factoryMode);
        EXPECT_EQ(both.has_value(), c.phase.has_value());
        if (both && c.phase) {
            EXPECT_EQ(*both, (std::array<int, 2>{*c.phase, 2}));
        }
    }
}

TEST(AdcPhaseRun, BothChannelsNeedARun)
{
    // The first channel would give 4, but the second has a run of only 2, and no half result comes
    // back.
    EXPECT_FALSE(ChooseAdcPhases({PassingAt({2, 3, 4, 5, 6}), PassingAt({1, 2})}, false));
}

// Lights the top rows of one column in a row-major raster and leaves the rest 0. The column and
// the row count must stay inside the raster, since the index is not checked.
std::vector<uint8_t> RasterWithColumn(int column, int rows, uint8_t cell)
{
    std::vector<uint8_t> raster(kDisplayRasterColumns * kDisplayRasterRows, 0);
    for (int row = 0; row < rows; ++row)
        raster[static_cast<size_t>(row * kDisplayRasterColumns + column)] = cell;
    return raster;
}

TEST(AdcFlyLines, AColumnWithMoreThanTwentyLitRowsIsBad)
{
    struct Case {
        int column;
        int rows;
        uint8_t cell;
        int verdict;
        FlyLineResults results;
    };
    // The limit lies between 20 and 21 lit rows. The top bit of the cell decides which channel is
    // charged: 0x40 goes to the first, 0xC0 and 0x81 to the second. One bad channel is enough to
    // make the verdict -1, while the other keeps its good result.
    const Case cases[] = {
        {350, 20, 0x40, 1, {{{1, 0, 0}, {1, 0, 0}}}},
        {350, 21, 0x40, -1, {{{-1, 1, 21}, {1, 0, 0}}}},
        {350, 21, 0xC0, -1, {{{1, 0, 0}, {-1, 1, 21}}}},
        {350, 200, 0x81, -1, {{{1, 0, 0}, {-1, 1, 200}}}},
        {0, 200, 0x40, 1, {{{1, 0, 0}, {1, 0, 0}}}},    // the edge columns are not judged
        {699, 200, 0x40, 1, {{{1, 0, 0}, {1, 0, 0}}}},
    };
    for (const Case& c : cases) {
        FlyLineResults results{};
        EXPECT_EQ(JudgeFlyLines(RasterWithColumn(c.column, c.rows, c.cell), results), c.verdict) << c.rows;
        for (size_t ch = 0; ch < 2; ++ch) {
            EXPECT_EQ(results[ch].ok, c.results[ch].ok) << c.rows << " ch" << ch;
            EXPECT_EQ(results[ch].bad, c.results[ch].bad) << c.rows << " ch" << ch;
            EXPECT_EQ(results[ch].worst, c.results[ch].worst) << c.rows << " ch" << ch;
        }
    }
}

TEST(AdcFlyLines, EveryBadColumnIsCountedAndTheWorstKept)
{
    // Column 10 has 30 lit rows and column 20 has 25. Both exceed 20, and the worst stays 30
    // although the later column is shorter, so a plain overwrite would fail here.
    std::vector<uint8_t> raster = RasterWithColumn(10, 30, 0x10);
    for (int row = 0; row < 25; ++row)
        raster[static_cast<size_t>(row * kDisplayRasterColumns + 20)] = 0x10;
    FlyLineResults results{};
    EXPECT_EQ(JudgeFlyLines(raster, results), -1);
    EXPECT_EQ(results[0].bad, 2);
    EXPECT_EQ(results[0].worst, 30);
}

TEST(AdcGainChoice, NearestMeanWithTheFirstCodeCappedAndTiesKeepingTheLowerCode)
{
    struct Case {
        std::vector<float> means;
        bool firstCodeCounts;
        std::optional<int> chosen;
    };
    // Distances are taken from 300. The flag decides whether code 0 may win by its capped distance
    // of 255: with it, a mean of 0 still wins over 601, which is 301 away.
    const Case cases[] = {
        {{0.0f, 600.0f, 601.0f}, true, 0},     // 300 away, counted as 255: the others are farther
        {{0.0f, 46.0f, 601.0f}, true, 1},      // 254 away beats the capped 255
        {{0.0f, 45.0f, 555.0f}, true, 0},      // exactly 255 does not
        {{280.0f, 290.0f, 310.0f, 320.0f}, true, 1},  // 290 and 310 tie: the lower code
        {{700.0f, 650.0f}, false, std::nullopt},      // nothing within 255
        {{700.0f, 299.5f, 300.5f}, false, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseGainCode(c.means, c.firstCodeCounts), c.chosen) << testing::PrintToString(c.means);
}

// An ADC whose amplitude follows the gain codes: 300 at the optimum, the fine offset of each
// fine scan given by the case.
struct GainModel {
    int optimumCoarse;
    int optimumFine;
    std::vector<float> errorPerScan;  // added to every fine mean of that scan
    int fineScans = 0;
    int lastFine = -1;

    // Fine code 0 marks the start of a new fine scan, so a scan has to begin there; otherwise the
    // error index would be -1 on the first scan. A coarse step moves the mean by 15 and a fine
    // step by 3, and errorPerScan needs an entry for each scan made.
    float Mean(int coarse, int fine, bool inFineScan)
    {
        if (inFineScan && fine == 0)
            ++fineScans;
        const float error = inFineScan ? errorPerScan[static_cast<size_t>(fineScans - 1)] : 0.0f;
        return 300.0f * (1.0f + 0.05f * static_cast<float>(coarse - optimumCoarse) +
                         0.01f * static_cast<float>(fine - optimumFine)) +
               error;
    }
};

TEST(AdcGainScan, FineScansRepeatWhileTheChosenMeanMissesByMoreThanOne)
{
    struct Case {
        std::vector<float> errorPerScan;
        int fineScans;
        int fine;
    };
    // At fine code 2 the mean is 300 plus the error. An error of 1.4 misses by more than 1 and
    // causes a second scan, where 0.2 is accepted.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, 1, 2},
        {{1.4f, 0.2f, 0.0f}, 2, 2},
        {{1.2f, 1.2f, 1.2f}, 3, 2},   // gives up after three
        {{600.0f, 600.0f, 600.0f}, 3, 6},  // never within 255: the fine code stays 6
    };
    for (const Case& c : cases) {
        GainModel model{9, 2, c.errorPerScan};
        bool fineScan = false;
        int betweenCalls = 0;
        const GainCodePair codes = ScanGainCodes(
            0, [&](int coarse, int fine) { return model.Mean(coarse, fine, fineScan); },
            [&] {
                // The callback between the two scans switches the model to fine mode. The reading
                // lambda holds the flag by reference, so later readings include the scan error.
                fineScan = true;
                ++betweenCalls;
            });
        EXPECT_EQ(codes.coarse, 9);
        EXPECT_EQ(codes.fine, c.fine) << c.errorPerScan[0];
        EXPECT_EQ(model.fineScans, c.fineScans) << c.errorPerScan[0];
        EXPECT_EQ(betweenCalls, 1);
    }
}

// Even samples are high and odd ones low, about 3500 each, so the few altered samples are far too
// rare to shift either level.
std::vector<uint8_t> SquareFrame(int low, int high)
{
    std::vector<uint8_t> frame(7000, static_cast<uint8_t>(low));
    for (size_t i = 0; i < frame.size(); i += 2)
        frame[i] = static_cast<uint8_t>(high);
    // A few edge samples that must not count as levels.
    frame[1] = static_cast<uint8_t>((low + high) / 2);
    frame[3] = static_cast<uint8_t>(high - 1);
    return frame;
}

TEST(AdcGainCalibration, OnlyASquareWaveOf101To199CodesIsAccepted)
{
    struct Case {
        int low;
        int high;
        bool accepted;
    };
    // The swing must be 101 to 199: 50 to 150 is 100 and fails, 50 to 250 is 200 and fails. The
    // last case swings by 150, inside the range, and is refused with its low level at 0.
    const Case cases[] = {
        {50, 150, false}, {50, 151, true}, {50, 200, true}, {50, 249, true}, {50, 250, false}, {0, 150, false},
    };
    for (const Case& c : cases) {
        const FrameLevels levels = LevelsOfFrame(SquareFrame(c.low, c.high));
        EXPECT_EQ(levels.top, c.high);
        EXPECT_EQ(levels.low, c.low);
        EXPECT_EQ(InputAccepted(levels), c.accepted) << c.high - c.low;
    }
}

TEST(AdcGainCalibration, TopLevelWindowAndStepDirection)
{
    struct Case {
        int top;
        int step;
    };
    // The window is 190 to 212 inclusive. Below it the step is -1 and above it +1, since a higher
    // code lowers the trace.
    const Case cases[] = {{150, -1}, {189, -1}, {190, 0}, {203, 0}, {212, 0}, {213, +1}, {240, +1}};
    for (const Case& c : cases)
        EXPECT_EQ(OffsetStepForTop(c.top), c.step) << c.top;
}

// A trace whose top level moves one code per offset step the other way round, as a higher
// DAC code lowers it.
TEST(AdcGainCalibration, OffsetLoopConvergesWithinTwentySixSteps)
{
    struct Case {
        int startTop;
        int result;
        int steps;
    };
    // A start at 164 needs 26 steps to reach 190, and 238 needs 26 to reach 212. One code further
    // out would take 27, so the loop returns -1 after its 26 steps.
    const Case cases[] = {
        {203, 0, 0}, {189, 0, 1}, {213, 0, 1}, {164, 0, 26}, {163, -1, 26}, {238, 0, 26}, {239, -1, 26},
    };
    for (const Case& c : cases) {
        int top = c.startTop;
        int steps = 0;
        // The three levels move together, so the swing stays constant and the top alone decides
        // the outcome.
        const int result = RunOffsetLoop([&] { return std::optional(FrameLevels{top, top - 150, top - 75}); },
                                         [&](int delta) {
                                             top -= delta;
                                             ++steps;
                                         });
        EXPECT_EQ(result, c.result) << c.startTop;
        EXPECT_EQ(steps, c.steps) << c.startTop;
    }
}

TEST(AdcGainCalibration, OffsetLoopFailsWhenNoFrameComes)
{
    int steps = 0;
    // A missing frame ends the loop before it moves the offset, as the step count of 0 shows.
    EXPECT_EQ(RunOffsetLoop([] { return std::optional<FrameLevels>(); }, [&](int) { ++steps; }), -1);
    EXPECT_EQ(steps, 0);
}

}  // namespace
