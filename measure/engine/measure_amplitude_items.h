#pragma once
// The voltage items beyond the levels: overshoot and preshoot, the means, the RMS values and
// the areas. Each returns 0 when its items are valid and -1 otherwise.

#include "measure/engine/measure_engine.h"

int MeasureOvershoot(MeasureEngine& engine, ChannelIndex ch);
int MeasurePreshoot(MeasureEngine& engine, ChannelIndex ch);
int MeasureMean(MeasureEngine& engine, ChannelIndex ch);
int MeasureRms(MeasureEngine& engine, ChannelIndex ch);
int MeasureArea(MeasureEngine& engine, ChannelIndex ch);
