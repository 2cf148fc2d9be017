#pragma once
// The FPGA's serial-bus decoder: the event records of the bus in register 294 over a window
// of record samples, with the settings it reads from the bus registers. Only events wholly
// inside the window count; their sample counts run from the window's first sample.

#include <cstdint>
#include <vector>

#include "platform/sim/fpga/bus_record_writer.h"
#include "platform/sim/fpga/bus_registers.h"
#include "platform/sim/fpga/sliced_line.h"
#include "platform/sim/fpga/virtual_fpga.h"

// The records of the bus in the registers, laid out as the firmware parses them; lines in
// the order DecodedBusInputs names them, tsNs apart.
std::vector<uint8_t> DecodeBusRecords(const FpgaRegisterFile& registers, const std::vector<SlicedLine>& lines,
                                      int64_t count, int64_t tsNs);
