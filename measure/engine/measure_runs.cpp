/*
 * Drives the measurement stages over one shared engine: load, histogram, extremes, top and base,
 * levels, edges, then the items built on them. Stages pass their results through the engine and
 * the channel's state, so the order of the calls is part of the contract. The calibration run
 * takes the shorter way through its own load and histogram and stops after top and base.
 */
#include "measure/engine/measure_runs.h"

#include "measure/engine/measure_amplitude_items.h"
#include "measure/engine/measure_bank.h"
#include "measure/engine/measure_edges.h"
#include "measure/engine/measure_levels.h"
#include "measure/engine/measure_load.h"
#include "measure/engine/measure_time_items.h"
#include "measure/engine/measure_window.h"

namespace {

// After invalid extremes only the frequency counter can still give Period and Freq.
int EndWithoutLevels(MeasureEngine& engine, ChannelIndex ch)
{
    for (int id = 0; id < item::kCount; ++id)
        InvalidateMeasureItem(engine, ch, id);
    ClearPeriodGroup(engine, ch);
    LevelRecord& levels = engine.levels;
    // With both width counts at 0 MeasurePeriod cannot use edges and turns to the counter.
    levels.highWidthSum = levels.highWidthCount = 0.0f;
    levels.lowWidthSum = levels.lowWidthCount = 0.0f;
    return MeasurePeriod(engine, ch);
}

void MeasureEdgesOf(MeasureEngine& engine, ChannelIndex ch)
{
    FindEdges(engine, ch);
    ChoosePeriodGroup(engine, ch);
    // Both directions must be done before MeasurePeriod, which needs a high and a low width count
    // of at least 1.
    for (const int16_t direction : {kRising, kFalling}) {
        StoreCrossings(engine, ch, direction, FindCrossings(engine, ch, direction));
        SumWidths(engine, ch, direction);
    }
}

float CalibrationOutput(const MeasureEngine& engine, ChannelIndex ch, int id)
{
    const MeasureSlot& slot = SlotInUse(engine, ch, id);
    return IsValid(slot) ? static_cast<float>(slot.scaled.value) : 0.0f;
}

void Put(float* out, float value)
{
    if (out != nullptr)
        *out = value;
}

}  // namespace

int MeasureChannel(MeasureEngine& engine, ChannelIndex ch)
{
    if (ResetMeasureChannel(engine, ch) != 0)
        return -1;
    const bool loaded = LoadMeasureChannel(engine, ch) == 0;
    if (loaded && engine.inputs.settings->GetWindowOn()) {
        uint16_t a = 0;
        uint16_t b = 0;
        GetCursorWindow(engine, a, b);
    }
    if (loaded)
        BuildHistogram(engine, ch);
    else
        engine.histogram.fill(0);
    // FindExtremes stands first so that it also runs after a failed load, then on the zeroed
    // histogram.
    if (FindExtremes(engine, ch) != 0 || !loaded)
        return EndWithoutLevels(engine, ch);
    FindTopBase(engine, ch);
    MeasureOvershoot(engine, ch);
    MeasurePreshoot(engine, ch);
    ComputeLevels(engine, ch);
    MeasureEdgesOf(engine, ch);
    MeasurePeriod(engine, ch);
    MeasureRiseFall(engine, ch);
    MeasureWidths(engine, ch);
    MeasureMean(engine, ch);
    MeasureRms(engine, ch);
    MeasureArea(engine, ch);
    // Results of the stages above are dropped; a failed item shows only in its own slot.
    return CountPulses(engine, ch);
}

void MeasureForCalibration(MeasureEngine& engine, ChannelIndex ch, float* high, float* low, float* ampl)
{
    // Cleared up front so that each early return leaves zeros.
    Put(high, 0.0f);
    Put(low, 0.0f);
    Put(ampl, 0.0f);
    if (LoadCalChannel(engine, ch) != 0)
        return;
    BuildCalHistogram(engine, ch);
    if (FindExtremes(engine, ch) != 0)
        return;
    FindTopBase(engine, ch);
    Put(high, CalibrationOutput(engine, ch, item::kHigh));
    Put(low, CalibrationOutput(engine, ch, item::kLow));
    Put(ampl, CalibrationOutput(engine, ch, item::kAmpl));
}
