#pragma once
// The FPGA registers of the sample read-out, roll, scan, deep memory and the extreme codes.

#include <cstdint>

#include "core/fpga/fpga_registers.h"

namespace dso_reg {

// Written.
inline constexpr uint16_t kTrigChannel = 2;
inline constexpr uint16_t kAverage = 40;
inline constexpr uint16_t kSweep = 72;
inline constexpr uint16_t kStrobe114 = FPGA_REG_PAIR1_STROBE;
inline constexpr uint16_t kReadLatch = FPGA_REG_READ_LATCH;
inline constexpr uint16_t kHold = FPGA_REG_ACQ_ENABLE;
inline constexpr uint16_t kReadStartLow = 148;
inline constexpr uint16_t kReadStartHigh = 150;
inline constexpr uint16_t kReadStepLow = 160;
inline constexpr uint16_t kReadStepHigh = 162;
inline constexpr uint16_t kReadSource = 176;
inline constexpr uint16_t kBlockRead = 276;
inline constexpr uint16_t kDotMode = FPGA_REG_PAIR1_B;

// Read.
inline constexpr uint16_t kFifoReady = 782;
inline constexpr uint16_t kRollPoints = 784;
inline constexpr uint16_t kLargestCodes = 788;
inline constexpr uint16_t kSmallestCodes = 792;
inline constexpr uint16_t kFifoCount = 800;
inline constexpr uint16_t kFrameDone = 804;
inline constexpr uint16_t kDeepAcknowledge = 834;
inline constexpr uint16_t kDecodeReady = 836;
inline constexpr uint16_t kScanReady = 846;

// Values of the read source register.
inline constexpr uint16_t kSourceDeep = 5;

}  // namespace dso_reg

// Read source of a channel: 1 CH1, 2 CH2, and 1 for anything above.
inline uint16_t ReadSourceOf(int ch) { return static_cast<uint16_t>(ch > 1 ? 1 : ch + 1); }
