#pragma once
// Extremes, top and base of the histogram and the three threshold levels, with Max, Min,
// Pk-Pk, High, Low, Middle and Ampl.

#include "measure/engine/measure_engine.h"

// 0 when Max, Min and Pk-Pk are valid, else -1.
int FindExtremes(MeasureEngine& engine, ChannelIndex ch);
// 0 when High, Low, Middle and Ampl are valid, else -1 (only runs on valid Max and Min).
int FindTopBase(MeasureEngine& engine, ChannelIndex ch);
// 0, or -1 with all six level codes 0 when the thresholds or the amplitude do not allow levels.
int ComputeLevels(MeasureEngine& engine, ChannelIndex ch);
