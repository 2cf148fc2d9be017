#pragma once
// Edges with hysteresis around the middle level, the period group near the middle of the
// edge list, the threshold crossings around one edge of each direction and the width sums.

#include "measure/engine/measure_engine.h"

void FindEdges(MeasureEngine& engine, ChannelIndex ch);
void ChoosePeriodGroup(MeasureEngine& engine, ChannelIndex ch);
void ClearPeriodGroup(MeasureEngine& engine, ChannelIndex ch);

// Sample indexes, -1.0 for none.
struct Crossings {
    float lower = -1.0f;
    float edge = -1.0f;
    float upper = -1.0f;
};

// Direction kRising or kFalling.
Crossings FindCrossings(const MeasureEngine& engine, ChannelIndex ch, int16_t direction);
// Stores the crossings of one direction in the channel's record and the shared scratch.
void StoreCrossings(MeasureEngine& engine, ChannelIndex ch, int16_t direction, const Crossings& found);
// The high widths after the rising crossings, the low widths after the falling ones.
void SumWidths(MeasureEngine& engine, ChannelIndex ch, int16_t direction);
