#pragma once
// The numbers of the sources. One number names a trace, its vertical and horizontal records
// and its bit of the source on-mask; the trigger numbers its own sources, sharing only CH1 and
// CH2 with the traces.

namespace source_id {

inline constexpr int kCh1 = 0;
inline constexpr int kCh2 = 1;
// Source 2 has a record but no input on this two-channel instrument.
inline constexpr int kMath = 3;
inline constexpr int kFftMaxHold = 4;
inline constexpr int kFftMinHold = 5;
inline constexpr int kRefA = 6;
inline constexpr int kRefB = 7;
inline constexpr int kPassFailMask = 8;
// Sources 9 and 10 are further traces that follow the pass/fail mask on and off.

}  // namespace source_id

// Trigger sources as the trigger record keeps them; 2 and 3 are channel codes of inputs this
// instrument lacks.
namespace trigger_source {

inline constexpr int kCh1 = source_id::kCh1;
inline constexpr int kCh2 = source_id::kCh2;
inline constexpr int kAcLine = 4;
inline constexpr int kExt = 5;
inline constexpr int kLast = kExt;

}  // namespace trigger_source

// The trigger calibration numbers the comparator of the external input after the two
// channels', not by its trigger source code.
inline constexpr int kExtTriggerCaliIndex = 2;

// CH1 and CH2.
inline constexpr int kInputChannels = 2;

inline constexpr bool IsChannel(int source) { return source == source_id::kCh1 || source == source_id::kCh2; }
inline constexpr bool IsReference(int source) { return source == source_id::kRefA || source == source_id::kRefB; }
