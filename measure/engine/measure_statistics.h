#pragma once
// The five statistics slots beside the item engine: each follows one item of one source pair
// and keeps its current value with the running average, minimum, maximum, deviation and
// count. The Measure page says which items the slots follow and when each step runs.

#include <array>
#include <cstdint>

#include "measure/engine/measure_engine.h"

inline constexpr int16_t kNoStatItem = -1;

// What one user slot follows; kNoStatItem when it is empty.
struct StatSlotSpec {
    int16_t item = kNoStatItem;
    ChannelIndex master = ChannelIndex::kCh1;
    ChannelIndex slave = ChannelIndex::kCh1;
};

// The page's side of a fill: its slots, its own source pair, whether the page measures that
// pair's two-source items itself (panel or indicator), and which channels are shown.
struct StatFillContext {
    std::array<StatSlotSpec, kStatSlots> slots{};
    ChannelIndex pageMaster = ChannelIndex::kCh1;
    ChannelIndex pageSlave = ChannelIndex::kCh1;
    bool pageMeasuresPair = false;
    std::array<bool, kEngineChannels> shown{};
};

// Loads every slot's current value: two-source items that the page does not measure itself
// are computed here, the others copied from the master's display bank.
void FillStatistics(MeasureEngine& engine, const StatFillContext& context);
// Folds each valid current value into its slot's running figures.
void AccumulateStatistics(MeasureEngine& engine, const StatFillContext& context);
// Zeroes the running figures of all five slots; state and splits stay.
void ResetStatistics(MeasureEngine& engine);
// 0 with the record copied; -1 for a slot above 4 or a null out.
int CopyStatRecord(MeasureStatRecord* out, const MeasureEngine& engine, int slot);
// Writes split `index` (0..4) of the record the redirect index names, in unit family
// `family` (4096: nothing). 0; -1 for an unknown family, an index above 4 or no redirect.
int SetStatScaled(MeasureEngine& engine, int family, int index, float value);
