/*
 * Derives a channel's voltage levels from the histogram of its codes. FindExtremes, FindTopBase
 * and ComputeLevels have to run in that order for one channel, because they pass codes on through
 * the engine's single level record. The first finds the outermost occupied codes, the second the
 * flat top and base, and the third turns the threshold percentages into codes that the edge search
 * compares samples with.
 */
#include "measure/engine/measure_levels.h"

#include <algorithm>
#include <cstdint>

#include "measure/engine/measure_bank.h"
#include "measure/engine/measure_window.h"

namespace {

// Codes 0 and 255 are left out as clipped. The limits also keep the neighbours of a mode, one code
// to each side, inside the 256 bins.
constexpr int kLowestCounted = 1;
constexpr int kHighestCounted = 254;
// A plateau is one when its three bins hold this many times the average of its third.
constexpr float kPlateauFactor = 12.0f;
constexpr float kLeastLevelSpan = 8.0f;
constexpr int kLeastCodeSpan = 8;

int CountOf(const MeasureEngine& engine, int code) { return engine.histogram[static_cast<size_t>(code)]; }

int SumOf(const MeasureEngine& engine, int from, int to)
{
    int sum = 0;
    for (int c = from; c <= to; ++c)
        sum += CountOf(engine, c);
    return sum;
}

// The centroid of the three bins around the most frequent code of from..to when they stand
// out of the third's average; else the extreme itself.
float Plateau(const MeasureEngine& engine, int thirdFrom, int thirdTo, int extreme, int searchFrom, int searchTo)
{
    const int sum = SumOf(engine, thirdFrom, thirdTo);
    // An empty third, or one of a single code, has no average to stand out of.
    if (sum == 0 || thirdFrom == thirdTo)
        return static_cast<float>(extreme);
    // The divisor is the distance between the ends, which the test above keeps from being zero.
    const float average = static_cast<float>(sum) / static_cast<float>(thirdTo - thirdFrom);
    int mode = searchFrom;
    for (int c = searchFrom; c <= searchTo; ++c)
        if (CountOf(engine, c) > CountOf(engine, mode))
            mode = c;
    const int below = CountOf(engine, mode - 1);
    const int at = CountOf(engine, mode);
    const int above = CountOf(engine, mode + 1);
    const int three = below + at + above;
    if (!(static_cast<float>(three) > kPlateauFactor * average))
        return static_cast<float>(extreme);
    // For a third from 180 to 200 holding 1000 samples the average is 50, so three bins need more
    // than 600. Counts of 100, 500 and 200 around code 198 make 800, and the centroid is 198.125.
    return static_cast<float>((mode - 1) * below + mode * at + (mode + 1) * above) / static_cast<float>(three);
}

// The search reaches two codes past the third, so a plateau at its border is still found, and is
// clamped to 1..254.
int SearchEnd(int edge) { return edge > 252 ? kHighestCounted : edge + 2; }
int SearchStart(int edge) { return edge <= 2 ? kLowestCounted : edge - 2; }

float Top(const MeasureEngine& engine, int hi, int mid)
{
    // With extremes 40 and 200 the middle is 120 and t0 is 120 + 80 / 3 = 146, so 146..200 is
    // about a third of the whole range. Base mirrors this with 40..94.
    const int t0 = mid + (hi - mid) / 3;
    if (t0 > hi)
        return static_cast<float>(hi);
    return Plateau(engine, t0, hi, hi, SearchStart(t0), SearchEnd(hi));
}

float Base(const MeasureEngine& engine, int lo, int mid)
{
    const int b0 = mid - (mid - lo) / 3;
    if (b0 < lo)
        return static_cast<float>(lo);
    return Plateau(engine, lo, b0, lo, SearchStart(lo), SearchEnd(b0));
}

int16_t LevelAt(double base, double amplitude, int percent)
{
    return static_cast<int16_t>(base + amplitude * percent / 100);
}

}  // namespace

int FindExtremes(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsEngineChannel(ch))
        return -1;
    MeasureChannelState& state = engine.Of(ch);
    // An empty histogram leaves hi at -1 and lo at 256, and both fail the range test below.
    int hi = 255;
    while (hi >= 0 && CountOf(engine, hi) == 0)
        --hi;
    int lo = 0;
    while (lo <= 255 && CountOf(engine, lo) == 0)
        ++lo;
    const bool valid = state.window.samples != nullptr && hi >= kLowestCounted && hi <= kHighestCounted &&
                       lo >= kLowestCounted && lo <= kHighestCounted && lo <= hi;
    if (!valid) {
        // The shared extremes and validExtremes keep their earlier codes here, so the item states
        // and the return value are what tell a caller not to use them.
        for (const int id : {item::kMax, item::kMin, item::kPkPk})
            InvalidateMeasureItem(engine, ch, id);
        return -1;
    }
    engine.levels.highest = static_cast<int16_t>(hi);
    engine.levels.lowest = static_cast<int16_t>(lo);
    state.validExtremes = {static_cast<int16_t>(hi), static_cast<int16_t>(lo)};
    const int p = state.scale.position;
    const float v = state.scale.voltsPerCode;
    // Code 178 with 0 V at code 128 and 0.04 V per code is 50 * 0.04 = 2 V.
    const float max = static_cast<float>(hi - p) * v;
    const float min = static_cast<float>(lo - p) * v;
    WriteItem(engine, ch, item::kMax, max);
    WriteItem(engine, ch, item::kMin, min);
    WriteItem(engine, ch, item::kPkPk, max - min);
    return 0;
}

int FindTopBase(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsEngineChannel(ch))
        return -1;
    if (!ValidInUse(engine, ch, item::kMax) || !ValidInUse(engine, ch, item::kMin)) {
        for (const int id : {item::kHigh, item::kLow, item::kMiddle, item::kAmpl})
            InvalidateMeasureItem(engine, ch, id);
        return -1;
    }
    LevelRecord& levels = engine.levels;
    const int hi = levels.highest;
    const int lo = levels.lowest;
    const int mid = (lo + hi) / 2;
    levels.top = Top(engine, hi, mid);
    levels.base = Base(engine, lo, mid);
    // Always halfway between top and base, unlike levels.middle, which follows the user's middle
    // threshold.
    levels.middleCode = (levels.top + levels.base) * 0.5f;
    levels.amplitude = levels.top - levels.base;

    const ChannelScale& scale = engine.Of(ch).scale;
    const auto p = static_cast<float>(scale.position);
    const float high = (levels.top - p) * scale.voltsPerCode;
    const float low = (levels.base - p) * scale.voltsPerCode;
    WriteItem(engine, ch, item::kHigh, high);
    WriteItem(engine, ch, item::kLow, low);
    WriteItem(engine, ch, item::kMiddle, (high + low) * 0.5f);
    WriteItem(engine, ch, item::kAmpl, high - low);
    return 0;
}

int ComputeLevels(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsEngineChannel(ch) || engine.inputs.settings == nullptr)
        return -1;
    LevelRecord& levels = engine.levels;
    const MeasureThresholds t = engine.inputs.settings->GetThresholds(ch);
    // Stored before the check, so the record shows the thresholds even when they are rejected.
    levels.thresholds[Slot(ch)] = t;
    const bool usable = levels.top - levels.base >= kLeastLevelSpan &&
                        levels.highest - levels.lowest >= kLeastCodeSpan && t.lower < t.middle &&
                        t.middle < t.upper && t.upper <= 100;
    if (!usable) {
        // Zeroed so that no levels of an earlier channel or run remain after a failure.
        levels.lower = levels.middle = levels.upper = 0;
        levels.lower2 = levels.middle2 = levels.upper2 = 0;
        return -1;
    }
    const auto b = static_cast<double>(levels.base);
    const double a = static_cast<double>(levels.top) - b;
    levels.lower = LevelAt(b, a, t.lower);
    levels.middle = LevelAt(b, a, t.middle);
    levels.upper = LevelAt(b, a, t.upper);
    // The second levels lie 2 percent further out and let Crossing refine its result. With base 50
    // and amplitude 200, a lower threshold of 10 percent gives 70 and 66, and an upper one of 90
    // percent gives 230 and 234. Near the ends of the range the second level equals the first, and
    // Crossing then returns the first sample that meets it.
    levels.lower2 = t.lower > 4 ? LevelAt(b, a, t.lower - 2) : levels.lower;
    levels.middle2 = t.middle > 5 ? LevelAt(b, a, t.middle - 2) : levels.middle;
    levels.upper2 = t.upper > 95 ? levels.upper : LevelAt(b, a, t.upper + 2);
    return 0;
}
