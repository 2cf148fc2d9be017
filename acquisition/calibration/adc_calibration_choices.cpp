// What the ADC calibrations decide from their measurements: the levels of a frame, the offset
// step, the gain codes, the phase run and the fly-line columns.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "acquisition/calibration/adc_calibration.h"
#include "framework/draw/keo_draw.h"

namespace {

// Code 255 stays out of the search for Top, so samples at full scale cannot become the level.
constexpr int kTopCodeLimit = 254;
constexpr int kMinLevelSpan = 101;
constexpr int kMaxLevelSpan = 199;

constexpr int kTopWindowLow = 190;
constexpr int kTopWindowHigh = 212;
constexpr int kTopTarget = 203;
// Counts steps, not measurements: the 26th step is still followed by a measurement, so a failing
// loop measures 27 times.
constexpr int kMaxOffsetSteps = 26;
constexpr int kOffsetLogStride = 2;
constexpr int kOffsetOkLogCode = 2;

constexpr float kFirstDistanceCap = 255.0f;
constexpr float kFineTolerance = 1.0f;
constexpr int kMaxFineScans = 3;
constexpr int kStartFineCode = 6;

constexpr int kShortestRun = 3;       // a run must be longer than 2
constexpr int kLongestBridgedGap = 3;  // a gap after a run of this length or less ends it
constexpr int kAllPhases = 8;

constexpr int kRasterColumns = kDisplayRasterColumns;
constexpr int kRasterRows = kDisplayRasterRows;
constexpr int kMaxCleanRows = 20;
constexpr uint8_t kCh2Bit = 0x80;

// The first code with the highest count in [from, to].
int MostFrequent(const std::array<int, 256>& counts, int from, int to)
{
    // The strict comparison keeps the lowest code on a tie, and a range without samples gives back
    // `from`.
    int best = from;
    for (int code = from; code <= to; ++code)
        if (counts[static_cast<size_t>(code)] > counts[static_cast<size_t>(best)])
            best = code;
    return best;
}

}  // namespace

// Counts how often each code occurs, then takes the commonest one on either side of the midpoint.
// Codes at 52 and 202 give mid 127, so Low is searched in 0..126 and Top in 127..254.
FrameLevels LevelsOfFrame(std::span<const uint8_t> codes)
{
    // The all-zero levels of an empty frame are refused by InputAccepted; the minimum and maximum
    // below need at least one sample.
    if (codes.empty())
        return {};
    std::array<int, 256> counts{};
    for (const uint8_t code : codes)
        ++counts[code];
    const auto [smallest, largest] = std::ranges::minmax_element(codes);
    FrameLevels levels;
    levels.mid = (*smallest + *largest) / 2;
    levels.low = levels.mid > 0 ? MostFrequent(counts, 0, levels.mid - 1) : 0;
    // A frame entirely at 255 has mid 255, so the start is held at 254 to keep the range from
    // being reversed.
    levels.top = MostFrequent(counts, std::min(levels.mid, kTopCodeLimit), kTopCodeLimit);
    return levels;
}

bool InputAccepted(const FrameLevels& levels)
{
    // The checks for zero catch flat frames: all samples at 100 give mid 100 and no code below it,
    // so Low comes out as 0. Levels of 52 and 202 span 150 and pass.
    const int span = levels.top - levels.low;
    return levels.mid > 0 && levels.low > 0 && span >= kMinLevelSpan && span <= kMaxLevelSpan;
}

int OffsetStepForTop(int top)
{
    if (top >= kTopWindowLow && top <= kTopWindowHigh)
        return 0;
    // The target only picks the direction outside the window: 189 gives -1 and 213 gives +1, while
    // 195 has already returned 0.
    return top < kTopTarget ? -1 : +1;
}

int RunOffsetLoop(const std::function<std::optional<FrameLevels>()>& measure,
                  const std::function<void(int step)>& step)
{
    // Each pass measures before it steps, so success is reported only for a Top that was seen
    // after the last step.
    for (int steps = 0;; ++steps) {
        const std::optional<FrameLevels> levels = measure();
        if (!levels)
            return -1;
        std::printf("###### Cnt = %d  Top = %d Low = %d\tDelta = %d ###### \n", steps * kOffsetLogStride, levels->top,
                    levels->low, levels->top - levels->low);
        const int delta = OffsetStepForTop(levels->top);
        if (delta == 0) {
            std::printf("....CurrSampel = %d Ok...\n", kOffsetOkLogCode);
            return 0;
        }
        if (steps == kMaxOffsetSteps)
            return -1;
        step(delta);
    }
}

std::optional<int> ChooseGainCode(std::span<const float> means, bool firstCodeCounts)
{
    std::optional<int> chosen;
    // Capping the first distance lets a later code win only when it comes nearer than 255. Means
    // of 0, 40 and 90 have distances 300, 260 and 210: the first counts as 255, the second loses
    // and code 2 is chosen.
    float bestDistance = kFirstDistanceCap;
    size_t first = 0;
    if (firstCodeCounts && !means.empty()) {
        chosen = 0;
        bestDistance = std::min(std::fabs(means[0] - kGainTarget), kFirstDistanceCap);
        first = 1;
    }
    for (size_t code = first; code < means.size(); ++code) {
        const float distance = std::fabs(means[code] - kGainTarget);
        // Strictly nearer, so of two codes equally far from 300, such as means of 290 and 310, the
        // lower code stays.
        if (distance < bestDistance) {
            bestDistance = distance;
            chosen = static_cast<int>(code);
        }
    }
    return chosen;
}

// Searches the two codes one after the other instead of all 128 pairs: the coarse code is fixed at
// fine 0, then only the fine code varies. Hardware access and waiting stay in the two callbacks.
GainCodePair ScanGainCodes(int ch, const std::function<float(int coarse, int fine)>& meanAmplitude,
                           const std::function<void()>& betweenScans)
{
    std::array<float, kCoarseGainCodes> coarseMeans{};
    for (int coarse = 0; coarse < kCoarseGainCodes; ++coarse) {
        coarseMeans[static_cast<size_t>(coarse)] = meanAmplitude(coarse, 0);
        std::printf("Adj Coarse ch%d   Coarse = %d Fine = %d  Ampl = %f \n", ch, coarse, 0,
                    static_cast<double>(coarseMeans[static_cast<size_t>(coarse)]));
    }
    // Because the first code counts, the coarse scan yields a code even when all means are far
    // off. Fine starts at 6 and is replaced only when a fine mean comes nearer than 255 to the
    // target.
    GainCodePair codes{ChooseGainCode(coarseMeans, true).value_or(0), kStartFineCode};
    std::printf("ReScan Coarse = %d  Delta = %d \n", codes.coarse,
                static_cast<int>(std::fabs(coarseMeans[static_cast<size_t>(codes.coarse)] - kGainTarget)));
    betweenScans();

    // Each round measures all eight fine codes again, and its choice replaces the one from the
    // round before. A round that chooses nothing leaves the earlier code in place.
    for (int scan = 0; scan < kMaxFineScans; ++scan) {
        std::array<float, kFineGainCodes> fineMeans{};
        for (int fine = 0; fine < kFineGainCodes; ++fine) {
            fineMeans[static_cast<size_t>(fine)] = meanAmplitude(codes.coarse, fine);
            std::printf("Adj Fine ch%d Again = %d  Coarse = %d Fine = %d Amp = %f \n", ch, scan, codes.coarse, fine,
                        static_cast<double>(fineMeans[static_cast<size_t>(fine)]));
        }
        const std::optional<int> fine = ChooseGainCode(fineMeans, false);
        if (fine)
            codes.fine = *fine;
        // A best mean of 299.2 ends the scans; 298.5 misses by 1.5 and starts another round while
        // one is left.
        if (fine && std::fabs(fineMeans[static_cast<size_t>(*fine)] - kGainTarget) <= kFineTolerance)
            break;
    }
    return codes;
}

// Walks the phases from 0 to 7 without joining the two ends, counting passing phases from the
// first one. Flags 0,1,1,1,1,0,1,0 start at 1 and reach length 4, bridge the gap at 5 and end at
// length 5, giving phase 1 + 5/2 = 3.
std::optional<int> PhaseOfRun(std::span<const uint16_t, kAdcPhases> flags, bool factoryMode)
{
    int start = 0;
    int length = 0;
    for (int phase = 0; phase < kAdcPhases; ++phase) {
        if (flags[static_cast<size_t>(phase)] == 0)
            continue;
        if (length == 0) {
            start = phase;
            length = 1;
            continue;
        }
        // Looking one phase back stays in range, since a run has already begun and the phase is
        // therefore at least 1.
        const bool afterGap = flags[static_cast<size_t>(phase - 1)] == 0;
        // Flags 1,1,1,0,1 stop here with no phase because the run before the gap is only 3 long.
        // The same three followed by failures alone remain a valid run.
        if (afterGap && length <= kLongestBridgedGap)
            return std::nullopt;
        ++length;
        // Every phase passing means the test saw nothing, unless the pattern made it fair.
        if (!factoryMode && length >= kAllPhases)
            return std::nullopt;
    }
    if (length < kShortestRun)
        return std::nullopt;
    // Passing phases 2 to 5 give 2 + 4/2 = 4, so an even run takes the later of its two middle
    // phases.
    return (start + length / 2) % kAdcPhases;
}

std::optional<std::array<int, 2>> ChooseAdcPhases(const AdcPhaseFlags& flags, bool factoryMode)
{
    const std::optional<int> first = PhaseOfRun(flags[0], factoryMode);
    const std::optional<int> second = PhaseOfRun(flags[1], factoryMode);
    // One channel without a phase rejects the pair, so a new phase is never combined with an old
    // one.
    if (!first || !second)
        return std::nullopt;
    return std::array<int, 2>{*first, *second};
}

int JudgeFlyLines(std::span<const uint8_t> raster, FlyLineResults& results)
{
    results = {};
    // A raster of fewer than 140000 cells returns -1 with both results at their defaults, so the
    // return value must be checked before the results are read.
    if (raster.size() < static_cast<size_t>(kRasterColumns * kRasterRows))
        return -1;
    // The first and last columns are not judged.
    for (int column = 1; column < kRasterColumns - 1; ++column) {
        std::array<int, 2> lit{};
        for (int row = 0; row < kRasterRows; ++row) {
            const uint8_t cell = raster[static_cast<size_t>(row * kRasterColumns + column)];
            // A cell holds one value for both channels, so a lit cell counts for CH2 when bit 7 is
            // set and otherwise for CH1, never for both.
            if (cell != 0)
                ++lit[(cell & kCh2Bit) != 0 ? 1 : 0];
        }
        for (size_t ch = 0; ch < results.size(); ++ch) {
            // Twenty lit rows still pass; the twenty-first makes the column a bad one.
            if (lit[ch] <= kMaxCleanRows)
                continue;
            FlyLineResult& result = results[ch];
            result.ok = -1;
            ++result.bad;
            result.worst = std::max(result.worst, lit[ch]);
        }
    }
    return results[0].ok == 1 && results[1].ok == 1 ? 1 : -1;
}

int CheckAdcFlyLine(FlyLineResults& results) { return JudgeFlyLines(DisplayRaster, results); }
