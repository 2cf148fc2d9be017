#pragma once
// The lines of a deep read-out's bus window as a value change dump: one 1-bit wire per input
// that carries a stream, time 0 at the window's first sample, 1 ns steps.

#include <string>

#include "platform/sim/fpga/fifo_readout.h"

std::string BusWindowVcd(const BusWindow& window);
