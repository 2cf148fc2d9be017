#pragma once
// What the Measure overlay reads of a channel's last run to draw its marks. A channel above
// 3 gives null, 0 or nothing copied.

#include "measure/engine/measure_engine.h"

const EdgeGroup* GetEdgeGroup(const MeasureEngine& engine, ChannelIndex ch);
float GetPixelsPerSample(const MeasureEngine& engine, ChannelIndex ch);
int16_t GetFirstDataPixel(const MeasureEngine& engine, ChannelIndex ch);
void CopyEdgeLists(EdgeLists& out, const MeasureEngine& engine, ChannelIndex ch);
void CopyCrossings(CrossingRecord& out, const MeasureEngine& engine, ChannelIndex ch);
