#pragma once
// The two searches of self-calibration: the offset DAC codes that put the channels' mid level
// on a target code, and the trigger DAC codes where the comparator flips up and down.

#include <array>

#include "acquisition/calibration/self_calibration_ports.h"

// Moves the offset DAC of the channels in mask (bit 0 CH1, bit 1 CH2) until their mid level
// equals target; out gets the last DAC code of CH1 and CH2. 0, -1 on a time-out, a DAC
// beyond its range or a search that does not settle, -2 when F2 was pressed.
int DacAdjustLoop(CaliFrontEnd& frontEnd, int mask, int scaleIndex, int target, std::array<int, 2>& out);

// One search up and down the trigger DAC; out gets {up code, down code}. `field` goes to the
// DAC steps. 0, or -1 when either direction found no flip.
int StartOnceTriggerCali(TriggerComparatorPort& port, int src, int scaleIndex, int coupling, int field,
                         std::array<int, 2>& out);
