/*
 * Computes the amplitude-related items of one channel: overshoot, preshoot, mean, RMS and area,
 * the last three also over one period. The inputs are the engine's levels and histogram, which are
 * shared and not kept per channel, and the channel's own samples, window and period group; all of
 * them have to be filled for this channel before the call. Sums are kept as integer codes and
 * scaled to volts at the end. Each function returns 0 when all its items were written and -1
 * otherwise, and an item that cannot be computed is invalidated, so no old value remains.
 */
#include "measure/engine/measure_amplitude_items.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "measure/engine/measure_bank.h"
#include "measure/engine/measure_window.h"

namespace {

// In sample codes. The comparison is strict, so an amplitude of exactly 5 is refused too; on so
// small a signal one code would be a large percentage.
constexpr float kLeastShootAmplitude = 5.0f;

// Counted samples of first..last inclusive, as sums about the position code.
struct SampleSums {
    int64_t count = 0;
    int64_t sum = 0;      // of s - P
    int64_t squares = 0;  // of (s - P)^2
};

// The start is clamped to 0 but the end is not, so the caller has to keep last inside the samples.
// An empty range gives zeros. With P = 128 the codes 130, 126 and 131 give count 3, sum 3 and
// squares 4 + 4 + 9 = 17.
SampleSums SumSamples(const MeasureChannelState& state, int first, int last)
{
    SampleSums sums;
    const int p = state.scale.position;
    for (int i = std::max(first, 0); i <= last; ++i) {
        const uint16_t code = state.samples[static_cast<size_t>(i)];
        // Skipped samples do not enter the count either, so a mean is not pulled towards them.
        if (!IsCounted(code))
            continue;
        const int64_t d = code - p;
        ++sums.count;
        sums.sum += d;
        sums.squares += d * d;
    }
    return sums;
}

// g0..g2 of the period group bound a whole period inside the window.
bool PeriodGroupUsable(const MeasureEngine& engine, ChannelIndex ch, int& g0, int& g2)
{
    const std::array<EdgeRecord, 3>& g = engine.Of(ch).group.records;
    if (g[0].index == kNoIndex || g[1].index == kNoIndex || g[2].index == kNoIndex || g[0].index == g[2].index)
        return false;
    // Read as signed 16-bit, an index with bit 15 set turns negative and is refused below. Callers
    // may use g0 and g2 only after a true result.
    g0 = static_cast<int16_t>(g[0].index);
    g2 = static_cast<int16_t>(g[2].index);
    const int last = InclusiveLast(engine, ch);
    return g0 >= 0 && g2 >= 0 && g0 <= last && g2 <= last;
}

// Writes a double result as the f32 item, or invalidates it when it is not a number.
bool WriteFinite(MeasureEngine& engine, ChannelIndex ch, int id, double value)
{
    // Catches both NaN and infinity, before the value is narrowed to float.
    if (!std::isfinite(value)) {
        InvalidateMeasureItem(engine, ch, id);
        return false;
    }
    WriteItem(engine, ch, id, static_cast<float>(value));
    return true;
}

double Volts(const MeasureChannelState& state) { return static_cast<double>(state.scale.voltsPerCode); }

int WriteMean(MeasureEngine& engine, ChannelIndex ch, int id, const SampleSums& sums)
{
    // Has to come before the division by the count.
    if (sums.count == 0) {
        InvalidateMeasureItem(engine, ch, id);
        return -1;
    }
    const MeasureChannelState& state = engine.Of(ch);
    // The result is relative to the position code: sum 3 over 3 samples at 0.02 V per code is 0.02
    // V.
    const double mean = Volts(state) * static_cast<double>(sums.sum) / static_cast<double>(sums.count);
    return WriteFinite(engine, ch, id, mean) ? 0 : -1;
}

}  // namespace

int MeasureOvershoot(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsEngineChannel(ch))
        return -1;
    const LevelRecord& levels = engine.levels;
    const float hi = levels.highest;
    // The levels are trusted only if the items they belong to are valid, so those have to be
    // measured first. With top 200, amplitude 100 and highest 210 the result is 10 %.
    const bool valid = levels.amplitude > kLeastShootAmplitude && ValidInUse(engine, ch, item::kMax) &&
                       ValidInUse(engine, ch, item::kHigh) && ValidInUse(engine, ch, item::kAmpl) &&
                       !(hi < levels.top);
    if (!valid) {
        InvalidateMeasureItem(engine, ch, item::kOverSht);
        return -1;
    }
    WriteItem(engine, ch, item::kOverSht, (hi - levels.top) / levels.amplitude * 100.0f);
    return 0;
}

int MeasurePreshoot(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsEngineChannel(ch))
        return -1;
    const LevelRecord& levels = engine.levels;
    const float lo = levels.lowest;
    // The mirror image of the overshoot: base 100, lowest 92 and amplitude 100 give 8 %.
    const bool valid = levels.amplitude > kLeastShootAmplitude && ValidInUse(engine, ch, item::kMin) &&
                       ValidInUse(engine, ch, item::kLow) && ValidInUse(engine, ch, item::kAmpl) &&
                       !(lo > levels.base);
    if (!valid) {
        InvalidateMeasureItem(engine, ch, item::kPersht);
        return -1;
    }
    WriteItem(engine, ch, item::kPersht, (levels.base - lo) / levels.amplitude * 100.0f);
    return 0;
}

int MeasureMean(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsEngineChannel(ch))
        return -1;
    const MeasureChannelState& state = engine.Of(ch);
    // The result is kept and not returned at once, so that a failure here does not stop the period
    // mean from being written or invalidated.
    const int mean = WriteMean(engine, ch, item::kMean, SumSamples(state, state.window.first, InclusiveLast(engine, ch)));
    int g0 = 0;
    int g2 = 0;
    if (!PeriodGroupUsable(engine, ch, g0, g2)) {
        InvalidateMeasureItem(engine, ch, item::kCycMean);
        return -1;
    }
    // g2 is the first sample of the next period and is left out: 100 and 300 give the 200 samples
    // 100 to 299.
    const int cycle = WriteMean(engine, ch, item::kCycMean, SumSamples(state, g0, g2 - 1));
    return mean == 0 && cycle == 0 ? 0 : -1;
}

// The histogram's moments in integers, so that nothing cancels: a constant input has an AC
// RMS of exactly 0.
int MeasureRms(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsEngineChannel(ch))
        return -1;
    const MeasureChannelState& state = engine.Of(ch);
    const int lo = engine.levels.lowest;
    const int hi = engine.levels.highest;
    int64_t n = 0;
    int64_t s1 = 0;
    int64_t s2 = 0;
    // Limited to the 256 codes of the histogram, whatever the levels hold.
    for (int c = std::max(lo, 0); c <= std::min(hi, 255); ++c) {
        const int64_t h = engine.histogram[static_cast<size_t>(c)];
        n += h;
        s1 += h * c;
        s2 += h * c * c;
    }
    int result = 0;
    if (n == 0) {
        InvalidateMeasureItem(engine, ch, item::kRms);
        InvalidateMeasureItem(engine, ch, item::kAcRms);
        result = -1;
    } else {
        const int64_t p = state.scale.position;
        // The sum of (c - P)^2 expanded, so one pass gives both RMS values. Codes 130 and 126
        // twice each with P = 125 have n = 4, s1 = 512 and s2 = 65552, which makes 52 and an RMS
        // of sqrt(13) codes.
        const auto aboutP = static_cast<double>(std::max<int64_t>(s2 - 2 * p * s1 + p * p * n, 0));
        // This is n squared times the variance, which is why the count divides outside the root
        // below. The same codes give 4 * 65552 - 512 * 512 = 64, and 8 / 4 = 2 codes.
        const auto aboutMean = static_cast<double>(std::max<int64_t>(n * s2 - s1 * s1, 0));
        const auto count = static_cast<double>(n);
        if (!WriteFinite(engine, ch, item::kRms, Volts(state) * std::sqrt(aboutP / count)))
            result = -1;
        if (!WriteFinite(engine, ch, item::kAcRms, Volts(state) * std::sqrt(aboutMean) / count))
            result = -1;
    }
    int g0 = 0;
    int g2 = 0;
    // The histogram does not know where a sample was, so the period's RMS has to go back to the
    // samples. An unusable period gives an empty sum, handled with the count of 0 below.
    const SampleSums cycle = PeriodGroupUsable(engine, ch, g0, g2) ? SumSamples(state, g0, g2 - 1) : SampleSums{};
    if (n == 0 || cycle.count == 0) {
        InvalidateMeasureItem(engine, ch, item::kCycRms);
        return -1;
    }
    const double rms = Volts(state) * std::sqrt(static_cast<double>(cycle.squares) / static_cast<double>(cycle.count));
    // Passes on an earlier failure of the other two items even when this one succeeds.
    return WriteFinite(engine, ch, item::kCycRms, rms) ? result : -1;
}

int MeasureArea(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsEngineChannel(ch))
        return -1;
    const MeasureChannelState& state = engine.Of(ch);
    // Volt-seconds per code and sample: a sum of 500 at 0.02 V and 1 us is 0.00001 Vs.
    const double scale = static_cast<double>(state.scale.secondsPerSample) * Volts(state);
    // Ends one before window.last, whereas the mean runs to InclusiveLast. Parts below the
    // position code count as negative area.
    const SampleSums whole = SumSamples(state, state.window.first, static_cast<int>(state.window.last) - 1);
    int result = WriteFinite(engine, ch, item::kArea, scale * static_cast<double>(whole.sum)) ? 0 : -1;
    int g0 = 0;
    int g2 = 0;
    if (!PeriodGroupUsable(engine, ch, g0, g2)) {
        InvalidateMeasureItem(engine, ch, item::kCycArea);
        return -1;
    }
    const SampleSums cycle = SumSamples(state, g0, g2 - 1);
    if (!WriteFinite(engine, ch, item::kCycArea, scale * static_cast<double>(cycle.sum)))
        result = -1;
    return result;
}
