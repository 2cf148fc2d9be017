#pragma once
// The acquisition step of a pass, run when the FPGA settled a frame: new run status, channel
// and deep-memory reads, the display raster, the SYSTEM page's queued events.

#include <cstdint>

#include "app/instrument.h"

struct MainLoopServices;

// `pendingMask` is the acquisition core's pending channel mask taken by the pass. Returns the
// run status the trigger-status poll found. Caller holds _SysMutex.
int16_t RunAcquisitionStep(const Instrument& parts, const MainLoopServices& services, uint16_t pendingMask);
