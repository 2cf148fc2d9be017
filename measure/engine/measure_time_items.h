#pragma once
// The single-source items along the time axis: Period, Freq, Rise, Fall, the widths and duty
// cycles, and the pulse count. Each returns 0, or -1 when an item of it is invalid.

#include "measure/engine/measure_engine.h"

int MeasurePeriod(MeasureEngine& engine, ChannelIndex ch);
int MeasureRiseFall(MeasureEngine& engine, ChannelIndex ch);
int MeasureWidths(MeasureEngine& engine, ChannelIndex ch);
int CountPulses(MeasureEngine& engine, ChannelIndex ch);
