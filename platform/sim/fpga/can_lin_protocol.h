#pragma once
// The arithmetic CAN and LIN frames carry, shared by the stream that draws them and the
// decoder that checks them.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/sim/fpga/bus_stream.h"

inline constexpr int kCanStuffRun = 5;  // equal bits after which the sender inserts the opposite
inline constexpr int kCanCrcBits = 15;
inline constexpr int kCanEndOfFrameBits = 7;
inline constexpr int kCanIntermissionBits = 3;
inline constexpr int kCanFlagBits = 6;  // an error or overload flag
inline constexpr int kCanDelimiterBits = 8;  // after a flag
inline constexpr int kLinBreakBits = 13;
inline constexpr uint8_t kLinSync = 0x55;

// CRC-15 (polynomial 0x4599) over the bits from the start of frame to the end of the data.
uint16_t CanCrc15(const std::vector<bool>& bits);
// The frame's bits before stuffing, from the start of frame through the CRC; 1 recessive.
std::vector<bool> CanFrameBits(const CanFrame& frame);
// The bits as sent: after five equal bits the opposite one.
std::vector<bool> StuffCanBits(const std::vector<bool>& bits);
// The number of bits of the frame before the first data bit, before stuffing.
int CanHeaderBits(const CanFrame& frame);

// The identifier with its two parity bits in bits 6 and 7.
uint8_t LinProtectedId(uint8_t identifier);
// The inverted sum with carry of the bytes, the protected identifier first when enhanced.
uint8_t LinChecksum(uint8_t protectedId, std::span<const uint8_t> data, bool enhanced);
// Version 1 and the diagnostic identifiers 3C/3D use the classic checksum.
bool LinUsesClassicChecksum(int version, uint8_t identifier);
