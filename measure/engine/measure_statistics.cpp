/*
 * Keeps running figures for a few followed items. A fill brings in each slot's current value and
 * validity, and an accumulate then folds the valid ones into average, extremes and deviation and
 * splits all five figures for display. Between the two steps the record's state is the only sign
 * that a value is usable, so a fill has to come before each accumulate. The engine's redirect
 * index selects the record that SetStatScaled writes, and is set only around the calls that need
 * it.
 */
#include "measure/engine/measure_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "measure/engine/measure_bank.h"
#include "measure/engine/measure_two_source.h"

namespace {

constexpr int kNoScaleFamily = 4096;

const MeasureStatRecord kEmptyRecord{kSlotInvalid, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1,
                                     {{{-1.0, kClearedUnitCode},
                                       {-1.0, kClearedUnitCode},
                                       {-1.0, kClearedUnitCode},
                                       {-1.0, kClearedUnitCode},
                                       {-1.0, kClearedUnitCode}}}};

// The pair must match in the same order; the value is then already in the master's display bank
// and can be copied.
bool PageMeasures(const StatFillContext& context, const StatSlotSpec& slot)
{
    return slot.master == context.pageMaster && slot.slave == context.pageSlave && context.pageMeasuresPair;
}

bool IsShown(const StatFillContext& context, ChannelIndex ch)
{
    return IsEngineChannel(ch) && context.shown[Slot(ch)];
}

void FillTwoSource(MeasureEngine& engine, const StatFillContext& context, const StatSlotSpec& slot, int16_t k)
{
    // Names slot k just for this measurement. It must be cleared afterwards, or a later
    // SetStatScaled would write into this record.
    engine.statRedirect = k;
    if (IsShown(context, slot.master) && IsShown(context, slot.slave))
        MeasureTwoSourceItem(engine, slot.master, slot.slave, slot.item);
    else
        engine.stats[static_cast<size_t>(k)].state = kSlotInvalid;
    engine.statRedirect = kNoRedirect;
}

// A population standard deviation by Welford's update: the variance grows by
// (x - old average)(x - new average), which keeps it exact for any count.
void FoldValue(MeasureStatRecord& record, float x)
{
    // Widened to 64 bits so that adding 1 to the largest count cannot overflow.
    const int64_t n = record.count;
    const int64_t next = n + 1;
    // Three cases restart the figures from x alone: the first value after a count of 0, the -1 of
    // an empty record, and a count at the 32-bit limit. The last two store 0, so the value after
    // them restarts the figures as number 1.
    if (next < 1 || next > std::numeric_limits<int32_t>::max() || next == 1) {
        record.count = next == 1 ? 1 : 0;
        record.deviation = 0.0f;
        record.average = record.minimum = record.maximum = x;
        return;
    }
    const float count = static_cast<float>(n);
    // Held apart from the record because the variance needs the old and the new average.
    const float average = (x + count * record.average) / (count + 1.0f);
    record.minimum = std::min(record.minimum, x);
    record.maximum = std::max(record.maximum, x);
    // For 2 followed by 4 the average goes from 2 to 3 and the variance is (0 + 2 * 1) / 2 = 1, so
    // the deviation is 1.
    const float variance =
        (count * record.deviation * record.deviation + (x - record.average) * (x - average)) / (count + 1.0f);
    // Rounding could leave a tiny negative variance, which the square root would turn into NaN.
    record.deviation = std::sqrt(std::max(variance, 0.0f));
    record.average = average;
    record.count = static_cast<int32_t>(next);
}

}  // namespace

void FillStatistics(MeasureEngine& engine, const StatFillContext& context)
{
    for (size_t k = 0; k < kStatSlots; ++k) {
        const StatSlotSpec& slot = context.slots[k];
        MeasureStatRecord& record = engine.stats[k];
        // The channel is checked before it is used to index the engine; an empty slot loses its
        // running figures too.
        if (!IsItem(slot.item) || !IsEngineChannel(slot.master)) {
            record = kEmptyRecord;
        } else if (IsTwoSourceItem(slot.item) && !PageMeasures(context, slot)) {
            FillTwoSource(engine, context, slot, static_cast<int16_t>(k));
        } else {
            const MeasureSlot& source = engine.Of(slot.master).displayBank[static_cast<size_t>(slot.item)];
            // Only the current value, its split and its validity are replaced, so the running
            // figures carry over from fill to fill.
            record.state = source.state;
            record.current = source.value;
            record.scaled[0] = source.scaled;
        }
    }
}

void AccumulateStatistics(MeasureEngine& engine, const StatFillContext& context)
{
    for (size_t k = 0; k < kStatSlots; ++k) {
        const StatSlotSpec& slot = context.slots[k];
        MeasureStatRecord& record = engine.stats[k];
        if (!IsItem(slot.item) || record.state != kSlotValid)
            continue;
        FoldValue(record, record.current);
        const int family = static_cast<int>(FamilyOfItem(slot.item));
        engine.statRedirect = static_cast<int16_t>(k);
        // The position in this array is the split index, so the order is fixed; index 0 is also
        // the one FillStatistics writes.
        const std::array<float, 5> figures{record.current, record.average, record.minimum, record.maximum,
                                           record.deviation};
        for (size_t index = 0; index < figures.size(); ++index)
            SetStatScaled(engine, family, static_cast<int>(index), figures[index]);
        engine.statRedirect = kNoRedirect;
    }
}

void ResetStatistics(MeasureEngine& engine)
{
    for (MeasureStatRecord& record : engine.stats) {
        // A count of 0 makes the next FoldValue take its value as the first.
        record.count = 0;
        record.current = record.average = record.minimum = record.maximum = record.deviation = 0.0f;
    }
}

int CopyStatRecord(MeasureStatRecord* out, const MeasureEngine& engine, int slot)
{
    if (out == nullptr || slot < 0 || static_cast<size_t>(slot) >= kStatSlots)
        return -1;
    *out = engine.stats[static_cast<size_t>(slot)];
    return 0;
}

int SetStatScaled(MeasureEngine& engine, int family, int index, float value)
{
    const int16_t k = engine.statRedirect;
    if (index < 0 || index >= 5 || k < 0 || static_cast<size_t>(k) >= kStatSlots)
        return -1;
    // Tested after the index and the redirect, so even this family gives -1 when either is out of
    // range.
    if (family == kNoScaleFamily)
        return 0;
    constexpr std::array kFamilies{UnitFamily::kVolts,   UnitFamily::kSeconds, UnitFamily::kHertz,
                                   UnitFamily::kPercent, UnitFamily::kDegrees, UnitFamily::kVoltSeconds};
    // Searching the list, instead of casting the number, turns away values that are no family.
    const auto* found = std::find_if(kFamilies.begin(), kFamilies.end(),
                                     [family](UnitFamily f) { return static_cast<int>(f) == family; });
    if (found == kFamilies.end())
        return -1;
    engine.stats[static_cast<size_t>(k)].scaled[static_cast<size_t>(index)] = ScaleInFamily(*found, value);
    return 0;
}
