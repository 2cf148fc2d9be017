#pragma once
// What the serial-bus registers tell the simulated FPGA's decoder and trigger: the bus in
// register 294, its lines and its bit time.

#include <string>
#include <vector>

#include "platform/sim/fpga/virtual_fpga.h"

// The input (0 CH1, 1 CH2) of each line the bus in the registers decodes, in line order.
std::vector<int> DecodedBusInputs(const FpgaRegisterFile& registers);
// 296|298: the bit time in tens of ns as whole << 10 | thousandths.
double BusBitNs(const FpgaRegisterFile& registers);
// 308 bit 0: the UART line idles high.
bool UartIdlesHigh(const FpgaRegisterFile& registers);
// 308 bit 10 clear: CAN_L, or LIN of normal polarity, whose recessive level is the high one.
bool CanLinIdlesHigh(const FpgaRegisterFile& registers);
// 538 and 542 as the LIN decoder reads them.
struct LinRegisterSettings {
    int version;      // 538 bits 4..6: 0 LIN 1.x, 1 LIN 2.x, 2 either
    bool sixBitId;    // 538 bit 7: the identifier without its parity bits
    int dataLength;   // 542 bit 0 set: bits 1..4; 0 up to the checksum
};
inline constexpr int kLinVersion1 = 0;
inline constexpr int kLinVersionEither = 2;
LinRegisterSettings ReadLinSettings(const FpgaRegisterFile& registers);
// The bus settings the decoder reads, for simctl fpga state.
std::string DescribeBusSettings(const FpgaRegisterFile& registers);
