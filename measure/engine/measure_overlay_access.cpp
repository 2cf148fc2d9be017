/*
 * Hands out parts of a channel's state for drawing, after checking the channel index. The edge
 * group is a pointer into the engine, so its contents change with the channel's next run, while
 * the lists and crossings are copies.
 */
#include "measure/engine/measure_overlay_access.h"

const EdgeGroup* GetEdgeGroup(const MeasureEngine& engine, ChannelIndex ch)
{
    return IsEngineChannel(ch) ? &engine.Of(ch).group : nullptr;
}

float GetPixelsPerSample(const MeasureEngine& engine, ChannelIndex ch)
{
    return IsEngineChannel(ch) ? engine.Of(ch).window.pixelsPerSample : 0.0f;
}

int16_t GetFirstDataPixel(const MeasureEngine& engine, ChannelIndex ch)
{
    return IsEngineChannel(ch) ? static_cast<int16_t>(engine.Of(ch).window.firstDataPixel) : int16_t{0};
}

// For a refused channel the output keeps what the caller had in it.
void CopyEdgeLists(EdgeLists& out, const MeasureEngine& engine, ChannelIndex ch)
{
    if (IsEngineChannel(ch))
        out = engine.Of(ch).lists;
}

void CopyCrossings(CrossingRecord& out, const MeasureEngine& engine, ChannelIndex ch)
{
    if (IsEngineChannel(ch))
        out = engine.Of(ch).crossings;
}
