#pragma once
// The register numbers the virtual FPGA answers to. The program's names
// for them live in core/, which the board seam cannot include. A 32-bit setting is a low
// register and a high one two numbers up.

#include <cstdint>

#include "platform/sim/fpga/virtual_fpga.h"

namespace fpga_reg {

// Written registers.
inline constexpr uint16_t kRestart = 0;
inline constexpr uint16_t kFrontEndStrobe = 24;
inline constexpr uint16_t kDacStrobe = 32;
inline constexpr uint16_t kChannelEnable = 38;
inline constexpr uint16_t kPrescale = 42;
inline constexpr uint16_t kDecimationLow = 44;
inline constexpr uint16_t kDecimationHigh = 46;
inline constexpr uint16_t kTriggerSource = 48;
inline constexpr uint16_t kPreTriggerLow = 50;
inline constexpr uint16_t kPreTriggerHigh = 52;
inline constexpr uint16_t kDelayLow = 54;
inline constexpr uint16_t kDelayHigh = 56;
inline constexpr uint16_t kLatch = 58;
inline constexpr uint16_t kSweep = 72;
inline constexpr uint16_t kCondition = 82;
inline constexpr uint16_t kTriggerType = 84;
inline constexpr uint16_t kLevels = 88;
inline constexpr uint16_t kSlope = 92;
inline constexpr uint16_t kCoupling = 96;
inline constexpr uint16_t kTimeALow = 102;
inline constexpr uint16_t kTimeAHigh = 104;
inline constexpr uint16_t kDisplayFormat = 118;
inline constexpr uint16_t kReadLatch = 122;
inline constexpr uint16_t kDepthLow = 124;
inline constexpr uint16_t kPersistence = 126;
inline constexpr uint16_t kHold = 128;
inline constexpr uint16_t kPixelDotsLow = 132;
inline constexpr uint16_t kPixelDotsHigh = 134;
inline constexpr uint16_t kExportStartLow = 140;
inline constexpr uint16_t kExportStartHigh = 142;
inline constexpr uint16_t kReadStartLow = 148;
inline constexpr uint16_t kReadStartHigh = 150;
inline constexpr uint16_t kReadStepLow = 160;
inline constexpr uint16_t kReadStepHigh = 162;
inline constexpr uint16_t kStartPixel = 164;
inline constexpr uint16_t kEndPixel = 166;
inline constexpr uint16_t kFrameDump = 170;
inline constexpr uint16_t kReadSource = 176;
inline constexpr uint16_t kInvert = 204;
inline constexpr uint16_t kGroundMask = 206;
inline constexpr uint16_t kGroundLevels = 208;
inline constexpr uint16_t kPositionCodes = 212;
inline constexpr uint16_t kFineGainCh1 = 214;
inline constexpr uint16_t kFineGainCh2 = 216;
inline constexpr uint16_t kPositionShiftCh1 = 218;
inline constexpr uint16_t kPositionShiftCh2 = 220;
inline constexpr uint16_t kForceTrigger = 222;
inline constexpr uint16_t kSensitivity = 224;
inline constexpr uint16_t kHoldoffLow = 226;
inline constexpr uint16_t kHoldoffHigh = 228;
inline constexpr uint16_t kInterpolate = 232;
inline constexpr uint16_t kPixelsPerSample = 236;
inline constexpr uint16_t kFineExportOffset = 244;
inline constexpr uint16_t kRollWord = 248;
inline constexpr uint16_t kRollPrescale = 250;
inline constexpr uint16_t kRollCountLow = 252;
inline constexpr uint16_t kRollCountHigh = 254;
inline constexpr uint16_t kTimeBLow = 260;
inline constexpr uint16_t kTimeBHigh = 262;
inline constexpr uint16_t kBlockRead = 276;
inline constexpr uint16_t kDepthHigh = 280;

// Status registers.
inline constexpr uint16_t kRunStatus = 0x302;
inline constexpr uint16_t kComparatorLatch = 0x304;
inline constexpr uint16_t kFifoReady = 0x30E;
inline constexpr uint16_t kRollPoints = 0x310;
inline constexpr uint16_t kLargestCodes = 0x314;
inline constexpr uint16_t kSmallestCodes = 0x318;
inline constexpr uint16_t kFifoCount = 0x320;
inline constexpr uint16_t kFrameDone = 0x324;
inline constexpr uint16_t kSystemState = 0x334;
inline constexpr uint16_t kRollHandedCh1 = 0x33A;
inline constexpr uint16_t kRollHandedCh2 = 0x33C;
inline constexpr uint16_t kDecodeReady = 0x344;
inline constexpr uint16_t kScanReady = 0x34E;

// Written registers the decoders of the analog side and the health checks read.
inline constexpr uint16_t kEcho = 8;
inline constexpr uint16_t kSerialSelect = 10;
inline constexpr uint16_t kSerial1Strobe = 12;
inline constexpr uint16_t kSerial1Low = 14;
inline constexpr uint16_t kSerial1High = 16;
inline constexpr uint16_t kAdcStrobe = 18;
inline constexpr uint16_t kAdcData = 20;
inline constexpr uint16_t kAdcAddress = 22;
inline constexpr uint16_t kFrontEndLow = 26;
inline constexpr uint16_t kFrontEndHigh = 28;
inline constexpr uint16_t kAdcReset = 30;
inline constexpr uint16_t kDacData = 34;
inline constexpr uint16_t kAdcSync = 100;
inline constexpr uint16_t kFieldStrobe = 106;
inline constexpr uint16_t kFieldA = 108;
inline constexpr uint16_t kFieldB = 110;
inline constexpr uint16_t kPairStrobe = 114;
inline constexpr uint16_t kChannelOrder = 116;
inline constexpr uint16_t kPairA = 286;
inline constexpr uint16_t kPairB = 288;
// Status registers of health and counters.
inline constexpr uint16_t kStatus = 0x300;
inline constexpr uint16_t kEchoBack = 0x30C;
inline constexpr uint16_t kCounterReady = 0x312;

}  // namespace fpga_reg

// A 32-bit setting from its low register and the high one two numbers up.
inline uint32_t RegisterPair32(const FpgaRegisterFile& registers, uint16_t low)
{
    return registers[low] | static_cast<uint32_t>(registers[low + 2]) << 16;
}

inline int32_t SignedRegisterPair32(const FpgaRegisterFile& registers, uint16_t low)
{
    return static_cast<int32_t>(RegisterPair32(registers, low));
}

// The byte of a channel (0 CH1, 1 CH2) in a register that holds CH1 low and CH2 high.
inline uint8_t ChannelByte(uint16_t value, int channel) { return static_cast<uint8_t>(value >> (8 * channel)); }
