/*
 * Derives the time items from what the edge stages left behind: the three-edge group, the level
 * crossings, the edge lists and the width sums. Distances are counted in samples and multiplied by
 * the channel's seconds per sample; duty cycles and the pulse count need no time scale. Each item
 * is either written or invalidated, so no value of an earlier run stays in the bank. Period and
 * frequency can also come from the hardware counter when the edges give none.
 */
#include "measure/engine/measure_time_items.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "measure/engine/measure_bank.h"

namespace {

constexpr float kPeriodTolerance = 5.0f;
constexpr int kLeastCounterSwing = 10;
constexpr double kLeastCounterHz = 1e-6;

bool Present(uint16_t index) { return index != kNoIndex; }

// The cast brings back the sign that the unsigned indices lack: later 10 and earlier 15 give -5.
int16_t Difference(uint16_t later, uint16_t earlier) { return static_cast<int16_t>(later - earlier); }

// The frequency counter stands in for a channel that gave no period, when it is the trigger
// source and its last valid run swung far enough.
bool CounterFrequency(const MeasureEngine& engine, ChannelIndex ch, double& hz)
{
    const MeasureAcquisition* acq = engine.inputs.acquisition;
    if (acq == nullptr || !IsInputChannel(ch))
        return false;
    const ValidExtremes& extremes = engine.Of(ch).validExtremes;
    // The extremes are those of the last valid run, so this works even when the present run found
    // none. The swing must exceed the limit: 10 codes are refused, 11 pass.
    if (extremes.highest - extremes.lowest <= kLeastCounterSwing || acq->GetTrigSource() != static_cast<int>(ch))
        return false;
    const double counter = acq->GetCymometerValue(static_cast<int>(ch));
    // Written as a negated comparison so that a NaN reading is refused as well.
    if (!(counter > kLeastCounterHz))
        return false;
    hz = counter;
    return true;
}

bool Positive(double v) { return std::isfinite(v) && v > 0.0; }

void WriteOrInvalidate(MeasureEngine& engine, ChannelIndex ch, int id, bool valid, float value)
{
    if (valid)
        WriteItem(engine, ch, id, value);
    else
        InvalidateMeasureItem(engine, ch, id);
}

}  // namespace

int MeasurePeriod(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsEngineChannel(ch))
        return -1;
    const LevelRecord& levels = engine.levels;
    const MeasureChannelState& state = engine.Of(ch);
    double period = 0.0;
    double freq = 0.0;
    // A period needs at least one full high and one full low width.
    const bool widths = levels.highWidthCount >= 1.0f && levels.lowWidthCount >= 1.0f;
    const EdgeGroup& group = state.group;
    // The first and third edges of the group lie one period apart; this is that distance in whole
    // samples.
    const auto p1 =
        widths ? static_cast<float>(std::abs(Difference(group.records[2].index, group.records[0].index))) : 0.0f;
    // Mean high width plus mean low width: a period averaged over the record, which can hold
    // fractions of a sample.
    const float average =
        widths ? levels.highWidthSum / levels.highWidthCount + levels.lowWidthSum / levels.lowWidthCount : 0.0f;
    if (widths && (p1 != 0.0f || average != 0.0f)) {
        // The average is finer but goes astray when widths differ, so it is used only near the
        // direct distance. With p1 = 100 an average of 98.4 is taken, while one of 80 is passed
        // over for 100.
        const float samples = std::fabs(p1 - average) <= kPeriodTolerance ? average : p1;
        period = static_cast<double>(state.scale.secondsPerSample) * static_cast<double>(samples);
        // A zero period makes this infinite, and Positive then turns both values down.
        freq = 1.0 / period;
    } else if (CounterFrequency(engine, ch, freq)) {
        period = 1.0 / freq;
    }
    const bool freqValid = Positive(freq);
    const bool periodValid = Positive(period);
    WriteOrInvalidate(engine, ch, item::kPeriod, periodValid, static_cast<float>(period));
    WriteOrInvalidate(engine, ch, item::kFreq, freqValid, static_cast<float>(freq));
    return freqValid && periodValid ? 0 : -1;
}

int MeasureRiseFall(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsEngineChannel(ch))
        return -1;
    const MeasureChannelState& state = engine.Of(ch);
    const CrossingRecord& c = state.crossings;
    const float ts = state.scale.secondsPerSample;
    // Both crossings may fall on the same sample; the edge then counts as one sample long instead
    // of taking no time.
    const auto atLeastOne = [](int16_t d) { return static_cast<float>(d == 0 ? 1 : d); };
    const bool rise = Present(c.risingLower) && Present(c.risingUpper);
    const bool fall = Present(c.fallingLower) && Present(c.fallingUpper);
    WriteOrInvalidate(engine, ch, item::kRise, rise, rise ? atLeastOne(Difference(c.risingUpper, c.risingLower)) * ts : 0.0f);
    WriteOrInvalidate(engine, ch, item::kFall, fall,
                      fall ? atLeastOne(Difference(c.fallingLower, c.fallingUpper)) * ts : 0.0f);
    // Each item stands on its own: a rise time is still written when only the fall lacks a
    // crossing.
    return rise && fall ? 0 : -1;
}

int MeasureWidths(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsEngineChannel(ch))
        return -1;
    const MeasureChannelState& state = engine.Of(ch);
    const std::array<EdgeRecord, 3>& g = state.group.records;
    const int16_t d0 = g[0].direction;
    // Without a known first direction the two gaps cannot be told apart as high and low.
    if (d0 != kRising && d0 != kFalling) {
        for (const int id : {item::kPwidth, item::kNwidth, item::kPduty, item::kNduty})
            InvalidateMeasureItem(engine, ch, id);
        return -1;
    }
    const int16_t first = Difference(g[1].index, g[0].index);
    const int16_t second = Difference(g[2].index, g[1].index);
    // The first edge decides which gap is the high one. Rising at 100, falling at 130 and rising
    // at 200 give a positive width of 30, a negative width of 70 and a period of 100, so the
    // duties are 30% and 70%. If the first edge falls, the gaps swap roles.
    const int16_t pw = d0 == kRising ? first : second;
    const int16_t nw = d0 == kRising ? second : first;
    const int16_t per = Difference(g[2].index, g[0].index);
    const float ts = state.scale.secondsPerSample;
    WriteOrInvalidate(engine, ch, item::kPwidth, pw > 0, static_cast<float>(pw) * ts);
    WriteOrInvalidate(engine, ch, item::kNwidth, nw >= 1, static_cast<float>(nw) * ts);
    // Testing the period as well keeps zero out of the divisions below.
    const bool pduty = pw > 0 && per > 0;
    const bool nduty = nw >= 1 && per > 0;
    WriteOrInvalidate(engine, ch, item::kPduty, pduty,
                      pduty ? static_cast<float>(pw) / static_cast<float>(per) * 100.0f : 0.0f);
    WriteOrInvalidate(engine, ch, item::kNduty, nduty,
                      nduty ? static_cast<float>(nw) / static_cast<float>(per) * 100.0f : 0.0f);
    return pw > 0 && nw >= 1 && per > 0 ? 0 : -1;
}

int CountPulses(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsEngineChannel(ch))
        return -1;
    const EdgeLists& lists = engine.Of(ch).lists;
    const int r = lists.risingCount;
    const int f = lists.fallingCount;
    int pulses = r;
    // A pulse counts only once it has fallen again. Rising edges at 10, 50 and 90 with the last
    // falling edge at 70 give 2; a falling edge at 110 would make it 3. Comparing just the last
    // entries relies on both lists being in ascending order.
    if (r > 0 && (f == 0 || lists.falling[static_cast<size_t>(f - 1)] <= lists.rising[static_cast<size_t>(r - 1)]))
        pulses = r - 1;
    // A single rise without a later fall, or no rise, makes the item invalid instead of writing 0.
    if (pulses <= 0) {
        InvalidateMeasureItem(engine, ch, item::kPulse);
        return -1;
    }
    WriteItem(engine, ch, item::kPulse, static_cast<float>(pulses));
    return 0;
}
