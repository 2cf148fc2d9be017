#pragma once
// The one entry that measures a channel, and the calibration measurement that
// self-calibration asks for.

#include "measure/engine/measure_engine.h"

// Runs every stage in its fixed order and writes the 25 single-source items into the bank in
// use. The result of the last stage; -1 for a channel above 3.
int MeasureChannel(MeasureEngine& engine, ChannelIndex ch);

// High, Low and Ampl of CH1 or CH2 as the mantissas of their split values (0.3 V gives 300);
// an invalid item, or another channel, gives 0. Each output may be null.
void MeasureForCalibration(MeasureEngine& engine, ChannelIndex ch, float* high, float* low, float* ampl);
