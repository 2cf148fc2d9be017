#pragma once
// The measurement window over the channel's samples and the histogram of its codes.

#include "measure/engine/measure_engine.h"

void BuildHistogram(MeasureEngine& engine, ChannelIndex ch);
// The same without the roll-mode and MATH cases, for the calibration measurement.
void BuildCalHistogram(MeasureEngine& engine, ChannelIndex ch);

// The window's last index for the sums that include it: a window reaching the record's end
// ends at its last delivered sample. -1 when nothing was delivered.
int InclusiveLast(const MeasureEngine& engine, ChannelIndex ch);

// Sample codes 1..254: 0 and 255 are the ADC's clipping codes.
inline bool IsCounted(uint16_t code) { return code >= 1 && code <= 254; }
