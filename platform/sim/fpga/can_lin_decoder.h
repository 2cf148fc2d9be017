#pragma once
// The FPGA's CAN and LIN decoders: the event records of one line over a window of record
// samples, with the settings the bus registers hold.

#include <cstdint>

#include "platform/sim/fpga/bus_record_writer.h"
#include "platform/sim/fpga/sliced_line.h"
#include "platform/sim/fpga/virtual_fpga.h"

// The line's recessive level as CanLinIdlesHigh reads it.
void DecodeCan(const FpgaRegisterFile& registers, const SlicedLine& line, int64_t count, int64_t tsNs,
               BusRecordWriter& out);
// The line's recessive level as CanLinIdlesHigh reads it, the rest as ReadLinSettings.
void DecodeLin(const FpgaRegisterFile& registers, const SlicedLine& line, int64_t count, int64_t tsNs,
               BusRecordWriter& out);
