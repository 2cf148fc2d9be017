#pragma once
// The first stage of a run: the channel's scales and its samples, and the cursor columns that
// bound the measurement window.

#include "measure/engine/measure_engine.h"

// 0, or -1 for a channel above 3, the spare index or unbound inputs.
int LoadMeasureChannel(MeasureEngine& engine, ChannelIndex ch);
// CH1 and CH2 only: the scales without the vernier, CH1's time base, 7000 samples asked for
// and no trace copy. 0, or -1.
int LoadCalChannel(MeasureEngine& engine, ChannelIndex ch);
// The two cursor columns of the window, minus the grid's left edge; the time-base mode.
int GetCursorWindow(MeasureEngine& engine, uint16_t& a, uint16_t& b);
