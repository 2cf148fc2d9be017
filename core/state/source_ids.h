#pragma once
// What kind of trace a source number names: sources 0 and 1 are the input channels CH1 and CH2.

inline constexpr bool IsChannel(int source) { return source == 0 || source == 1; }

// CH1 and CH2.
inline constexpr int kInputChannels = 2;
// The computed math trace.
inline constexpr int kMathSource = 3;
