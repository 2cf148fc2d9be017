#pragma once
// Auto set-up: finds the signals on CH1 and CH2 and sets volts/div, position, time base and
// trigger so that they show steadily. It runs to its end on the calling thread, which holds
// _SysMutex, and measures through the FPGA's extreme-code registers and frequency counters.

#include <cstdint>

#include "acquisition/auto_setup/auto_setup_context.h"

// The no-signal bits of AutoScaleSearch's result.
inline constexpr int kAutoNoSignalCh1 = 0x100;
inline constexpr int kAutoNoSignalCh2 = 0x200;

// The whole run: -1 without resources or run-information record, when a status wait timed out
// or when no channel carries a signal; otherwise the result of the closing prompt.
int AutoSetup(AutoSetupContext* ctx);
// Saves the settings the run changes and sets the neutral starting point; -1 without a
// run-information record.
int AutoSetupSave(AutoSetupContext* ctx);
// Coarse volts/div search of the channels in `mask` (bit 0 CH1, bit 1 CH2): the no-signal bits
// OR 3, or -1 when a status wait timed out or an index came up more than 4 times.
int AutoScaleSearch(AutoSetupContext* ctx, int mask);
// Mode 0 ends a run, mode 1 a run that found no signal.
void AutoSetupFinish(AutoSetupContext* ctx, int mode);
// With auto-set option 8 set, gives CH1 and CH2 back the coupling, bandwidth limit, vernier
// and invert saved at the start; otherwise nothing.
void AutoSetupRestoreCh(AutoSetupContext* ctx);
