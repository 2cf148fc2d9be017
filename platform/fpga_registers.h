#pragma once
// The FPGA's register numbers, as the program writes and reads them and as the virtual FPGA
// decodes them. 16-bit registers below 0x300 are written; from 0x300 up the FPGA computes
// what is read. A 32-bit setting is a low register and a high one two numbers up; where only
// the low one is named, the high one is written as low + 2.

#include <array>
#include <cstdint>

namespace fpga_reg {

// Write registers of the bus.
inline constexpr uint16_t kRestart = 0;  // a rising edge restarts acquisition
inline constexpr uint16_t kEcho = 8;
inline constexpr uint16_t kAuxOut = 66;
inline constexpr uint16_t kDvmSource = 74;  // the channel of the DVM, 0 or 1
inline constexpr uint16_t kReadLatch = 122;
inline constexpr uint16_t kHold = 128;  // 1 freezes, 0 acquires
inline constexpr uint16_t kFrameDump = 170;

// Write registers of the sequences: serial devices, ADC chips, front end, DACs, counters.
inline constexpr uint16_t kSerialSelect = 10;
inline constexpr uint16_t kSerial1Strobe = 12;
inline constexpr uint16_t kSerial1Low = 14;
inline constexpr uint16_t kSerial1High = 16;
inline constexpr uint16_t kAdcStrobe = 18;
inline constexpr uint16_t kAdcData = 20;
inline constexpr uint16_t kAdcAddress = 22;  // chip in the high byte, chip register in the low
inline constexpr uint16_t kFrontEndStrobe = 24;
inline constexpr uint16_t kFrontEndLow = 26;
inline constexpr uint16_t kFrontEndHigh = 28;
inline constexpr uint16_t kAdcReset = 30;
inline constexpr uint16_t kDacStrobe = 32;
inline constexpr uint16_t kDacData = 34;
inline constexpr uint16_t kChannelEnable = 38;
// Bit 0 arms the trigger comparator latch, bit 1 latches the frequency counters.
inline constexpr uint16_t kLatch = 58;
inline constexpr uint16_t kAdcSync = 100;
inline constexpr uint16_t kFieldStrobe = 106;
inline constexpr uint16_t kFieldA = 108;
inline constexpr uint16_t kFieldB = 110;
inline constexpr uint16_t kPairStrobe = 114;
inline constexpr uint16_t kChannelOrder = 116;
inline constexpr uint16_t kGroundMask = 206;
inline constexpr uint16_t kGroundLevels = 208;
// The ADC line test reads its result back from this write register.
inline constexpr uint16_t kPairA = 286;
// The sample read-out writes its dot mode here too (0 plain, 1 dots, 3 deep zoom).
inline constexpr uint16_t kPairB = 288;

// Serial devices behind kSerialSelect.
inline constexpr uint16_t kSelectSerial1 = 1;
inline constexpr uint16_t kSelectDac = 2;

// Acquisition and time base.
inline constexpr uint16_t kAcquisitionSelect = 2;  // which acquisition of MultiScope the next settings go to
inline constexpr uint16_t kSplitScreen = 4;
inline constexpr uint16_t kAcquisitionMode = 40;
inline constexpr uint16_t kPrescale = 42;
inline constexpr uint16_t kDecimationLow = 44;
inline constexpr uint16_t kDecimationHigh = 46;
inline constexpr uint16_t kPreTriggerLow = 50;
inline constexpr uint16_t kPreTriggerHigh = 52;
inline constexpr uint16_t kDelayLow = 54;
inline constexpr uint16_t kDelayHigh = 56;
inline constexpr uint16_t kReciprocalLow = 60;
inline constexpr uint16_t kAverageCount = 112;
inline constexpr uint16_t kDepthLow = 124;
inline constexpr uint16_t kHoldoffLow = 226;
inline constexpr uint16_t kHoldoffHigh = 228;
inline constexpr uint16_t kInterpolate = 232;
inline constexpr uint16_t kPixelsPerSample = 236;
inline constexpr uint16_t kInterpolationStep = 240;
inline constexpr uint16_t kRollWord = 248;
inline constexpr uint16_t kRollPrescale = 250;
inline constexpr uint16_t kRollCountLow = 252;
inline constexpr uint16_t kRollCountHigh = 254;
inline constexpr uint16_t kDepthHigh = 280;
// Closes every sample-rate batch with a fixed 2000; the virtual FPGA does not model it.
inline constexpr uint16_t kRateTrailerLow = 516;
inline constexpr uint16_t kRateTrailerHigh = 518;

// Trigger.
inline constexpr uint16_t kTriggerSource = 48;  // what the trigger comparator compares
inline constexpr uint16_t kSweep = 72;          // bit 0 waits for a trigger, bit 1 takes one frame
inline constexpr uint16_t kVideoLine = 76;
inline constexpr uint16_t kVideoStandard = 78;
inline constexpr uint16_t kVideoSync = 80;
inline constexpr uint16_t kCondition = 82;
inline constexpr uint16_t kTriggerType = 84;
inline constexpr uint16_t kLevelA = 88;  // CH1 in the low byte, CH2 in the high
inline constexpr uint16_t kLevelB = 90;
inline constexpr uint16_t kSlope = 92;
inline constexpr uint16_t kCoupling = 96;
inline constexpr uint16_t kTimeALow = 102;
inline constexpr uint16_t kTimeAHigh = 104;
inline constexpr uint16_t kForceTrigger = 222;
inline constexpr uint16_t kSensitivity = 224;
inline constexpr uint16_t kTimeBLow = 260;
inline constexpr uint16_t kTimeBHigh = 262;
inline constexpr uint16_t kEdgeCount = 264;
inline constexpr uint16_t kFirstSource = 266;
inline constexpr uint16_t kFirstSlope = 268;
inline constexpr uint16_t kSecondSource = 270;
inline constexpr uint16_t kSecondSlope = 272;
inline constexpr uint16_t kPattern = 274;

// Serial-bus triggers.
inline constexpr uint16_t kBusKind = 294;
inline constexpr uint16_t kBusFirstTimingLow = 296;
inline constexpr uint16_t kBusSecondTimingLow = 300;
inline constexpr uint16_t kBusMode = 308;
inline constexpr uint16_t kRs232Data = 310;
inline constexpr uint16_t kI2cAddress = 312;
inline constexpr uint16_t kI2cCondition = 314;
inline constexpr std::array<uint16_t, 4> kI2cDataPairs{316, 318, 324, 326};
inline constexpr std::array<uint16_t, 2> kI2cDataSingles{320, 328};
inline constexpr uint16_t kI2cSecondAddress = 332;
inline constexpr uint16_t kI2cFields = 334;
inline constexpr uint16_t kSpiMode = 336;
inline constexpr uint16_t kSpiCount = 338;
// Eight words each, two apart; CAN and LIN take their data bytes from the first four of each.
inline constexpr uint16_t kSpiDataWords = 344;
inline constexpr uint16_t kSpiMaskWords = 360;
inline constexpr uint16_t kSpiFields = 376;
inline constexpr uint16_t kCanFrame = 528;
inline constexpr std::array<uint16_t, 2> kCanIdHigh{530, 532};
inline constexpr std::array<uint16_t, 2> kCanIdLow{534, 536};
inline constexpr uint16_t kLinFrame = 538;
inline constexpr uint16_t kLinBits = 540;
inline constexpr uint16_t kLinFlags = 542;

// Display and read-out.
inline constexpr uint16_t kEndMarker = 94;
inline constexpr uint16_t kDisplayFormat = 118;
inline constexpr uint16_t kXyMode = 120;
inline constexpr uint16_t kPersistence = 126;
inline constexpr uint16_t kZoomOrXy = 130;
inline constexpr uint16_t kPixelDotsLow = 132;
inline constexpr uint16_t kPixelDotsHigh = 134;
inline constexpr uint16_t kZoomStepLow = 136;
inline constexpr uint16_t kExportStartLow = 140;
inline constexpr uint16_t kExportStartHigh = 142;
inline constexpr uint16_t kZoomStartLow = 144;
inline constexpr uint16_t kReadStartLow = 148;
inline constexpr uint16_t kReadStartHigh = 150;
inline constexpr uint16_t kExportGapLow = 152;
inline constexpr uint16_t kZoomDotsLow = 156;
inline constexpr uint16_t kReadStepLow = 160;
inline constexpr uint16_t kReadStepHigh = 162;
inline constexpr uint16_t kStartPixel = 164;
inline constexpr uint16_t kEndPixel = 166;
inline constexpr uint16_t kZoomFirstColumn = 168;
inline constexpr uint16_t kReadSource = 176;
inline constexpr uint16_t kZoomLastColumn = 178;
inline constexpr uint16_t kInvert = 204;
inline constexpr uint16_t kGainLatch = 210;
inline constexpr uint16_t kPositionCodes = 212;  // CH1 in the low byte, CH2 in the high
inline constexpr uint16_t kFineGainCh1 = 214;
inline constexpr uint16_t kFineGainCh2 = 216;
inline constexpr uint16_t kPositionShiftCh1 = 218;
inline constexpr uint16_t kPositionShiftCh2 = 220;
inline constexpr uint16_t kZoomInterpolate = 234;
inline constexpr uint16_t kZoomPixelsPerSample = 238;
inline constexpr uint16_t kZoomInterpolationStep = 242;
inline constexpr uint16_t kFineExportOffset = 244;
inline constexpr uint16_t kZoomFine = 246;

// Deep memory.
inline constexpr uint16_t kBlockRead = 276;
inline constexpr uint16_t kReadSourceDeep = 5;  // the value of kReadSource that streams deep memory

// The value of kReadSource that reads a channel: 1 CH1, 2 CH2, and 1 for anything above.
inline uint16_t ReadSourceOf(int ch) { return static_cast<uint16_t>(ch > 1 ? 1 : ch + 1); }

// Read registers.
inline constexpr uint16_t kStatus = 0x300;
inline constexpr uint16_t kRunStatus = 0x302;
inline constexpr uint16_t kComparatorLatch = 0x304;  // bit 0 once the armed comparator flipped
inline constexpr uint16_t kRecordFramesLow = 0x308;
inline constexpr uint16_t kRecordFramesHigh = 0x30A;
inline constexpr uint16_t kEchoBack = 0x30C;
inline constexpr uint16_t kFifoReady = 0x30E;
inline constexpr uint16_t kRollPoints = 0x310;
inline constexpr uint16_t kCounterReady = 0x312;
inline constexpr uint16_t kLargestCodes = 0x314;
inline constexpr uint16_t kSmallestCodes = 0x318;
inline constexpr uint16_t kFifoCount = 0x320;
inline constexpr uint16_t kFrameDone = 0x324;
// Results of the first counter (channels 0..3) and the second; each a low register with its
// high half next to it.
inline constexpr uint16_t kCounter1Edges = 0x326;
inline constexpr uint16_t kCounter1Reference = 0x32A;
inline constexpr uint16_t kCounter1Periods = 0x32E;
inline constexpr uint16_t kSystemState = 0x334;
// RUN/STOP reads the two as one 32-bit roll index, low half first.
inline constexpr uint16_t kRollHandedCh1 = 0x33A;
inline constexpr uint16_t kRollHandedCh2 = 0x33C;
inline constexpr uint16_t kFpgaBuild = 0x33E;
inline constexpr uint16_t kFpgaVersion = 0x340;
inline constexpr uint16_t kDeepAcknowledge = 0x342;
inline constexpr uint16_t kDecodeReady = 0x344;
inline constexpr uint16_t kScanReady = 0x34E;
inline constexpr uint16_t kCounter2Edges = 0x354;
inline constexpr uint16_t kCounter2Reference = 0x358;
inline constexpr uint16_t kCounter2Periods = 0x35C;
// DVM accumulators of the frame in memory, 16-bit pieces low first: the sum of squared codes
// (3 pieces), the sample count (2) and the sum of codes (3); CH2's block follows CH1's.
inline constexpr uint16_t kDvmSquareSum = 0x360;
inline constexpr uint16_t kDvmCount = 0x366;
inline constexpr uint16_t kDvmSum = 0x36A;
inline constexpr uint16_t kDvmChannelStride = 16;

// Bits of kStatus.
inline constexpr uint16_t kStatusPllLocked = 1u << 2;
inline constexpr uint16_t kStatusDdrReady = 1u << 3;
// The state nibble (bits 8..11) of kSystemState, and the whole word after a self-reset.
inline constexpr int kStateRunning = 1;
inline constexpr int kStateReady = 5;  // a frame is done
inline constexpr int kStateIdle = 2;   // held
inline constexpr uint16_t kSelfResetState = 0x101;

}  // namespace fpga_reg
