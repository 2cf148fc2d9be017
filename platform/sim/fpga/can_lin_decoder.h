#pragma once
// The FPGA's CAN and LIN decoders: the event records of one line over a window of record
// samples, with the settings the bus registers hold.

#include <cstdint>

#include "platform/sim/fpga/bus_record_writer.h"
#include "platform/sim/fpga/sliced_line.h"
#include "platform/sim/fpga/virtual_fpga.h"

// 308 bit 10 set reads CAN_H (dominant high), else CAN_L (dominant low).
void DecodeCan(const FpgaRegisterFile& registers, const SlicedLine& line, int64_t count, int64_t tsNs,
               BusRecordWriter& out);
// 308 bit 10 set: inverted (dominant high). 538: version in bits 4..6 (0 LIN 1.x, 1 LIN 2.x,
// 2 either), bit 7 the 6-bit identifier; 542: bit 0 a fixed data length in bits 1..4.
void DecodeLin(const FpgaRegisterFile& registers, const SlicedLine& line, int64_t count, int64_t tsNs,
               BusRecordWriter& out);
