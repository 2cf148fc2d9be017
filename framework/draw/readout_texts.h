#pragma once
// The fixed texts of the status-bar readouts. Every lookup takes a state value and answers an
// empty text for a value outside its table, so a readout draws nothing for that piece.

#include <string>
#include <string_view>

namespace readout_text {

// printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Unit of a time value split by ScaleTimeUnit: "s" .. "ps".
std::string_view TimeUnit(int code);
// Unit of a frequency split by ScaleFreqUnit: "Hz" .. "GHz".
std::string_view FrequencyUnit(int code);
// Prefix of a point count or rate split by ScaleFreqUnit: none, "k", "M", "G", "T".
std::string_view PointPrefix(int code);
// Depth choice 0 "Auto" .. 6 "56M".
std::string_view DepthChoice(int code);
// Probe code 0 "0.001X" .. 7 "2000X"; the custom probe (8) is formatted from its ratio.
std::string_view ProbeText(int code);
std::string CustomProbeText(double ratio);
// Trigger type 0 .. 16 and trigger coupling 0 .. 4.
std::string_view TriggerTypeName(int type);
std::string_view CouplingName(int coupling);
// The memory depth: the choice's text, or the automatic depth with its point prefix.
std::string DepthText(int choice, double autoDepth);
// The horizontal position in seconds with its unit; thousands of seconds as "ks".
std::string HorizontalOffsetText(double seconds);
// Condition letter of a channel's pattern code: "H", "L", "X", "R", "F".
std::string_view ConditionLetter(int code);

}  // namespace readout_text
