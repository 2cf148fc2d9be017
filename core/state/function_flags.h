#pragma once
// Bits of the active-function mask of the system state: which display functions run.

#include <cstdint>

namespace function_flag {
inline constexpr uint64_t kZoomWindow = 0x1;
inline constexpr uint64_t kRoll = 0x2;
inline constexpr uint64_t kXY = 0x4;
inline constexpr uint64_t kFft = 0x20;
// The math page's traces: the FFT and the traces beside it.
inline constexpr uint64_t kMathTraces = 0x30;
inline constexpr uint64_t kHelp = 0x40;
inline constexpr uint64_t kRecording = 0x100;
inline constexpr uint64_t kKeyReplay = 0x400;
inline constexpr uint64_t kRecordOrReplay = 0x700;
inline constexpr uint64_t kPassFailRunning = 0x800;
inline constexpr uint64_t kPassFail = 0x1000;
inline constexpr uint64_t kPassFailAny = kPassFailRunning | kPassFail;
// The cursor types; exactly one is set while the cursors are on.
inline constexpr uint64_t kCursorTime = 0x2000;
inline constexpr uint64_t kCursorVoltage = 0x4000;
inline constexpr uint64_t kCursorScreen = 0x8000;
inline constexpr uint64_t kCursorXyTime = 0x10000;
inline constexpr uint64_t kCursorXyAmplitude = 0x20000;
inline constexpr uint64_t kCursors = 0x30000;
inline constexpr uint64_t kCursorsOrMarks = 0x3e000;
inline constexpr uint64_t kMultiScope = 0x200000;
inline constexpr uint64_t kLabelEntry = 0x400000;
inline constexpr uint64_t kDecodeDisplay = 0x800000;
inline constexpr uint64_t kStorageView = 0x1000000;
}  // namespace function_flag
