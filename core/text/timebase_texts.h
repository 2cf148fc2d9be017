#pragma once
// The readout text of each time/div step: 42 zero-padded 12-byte rows beside the time/div
// table, "%.2f" of the step in the largest unit that keeps it at 1 or more.

#include <array>
#include <cstddef>
#include <string_view>

inline constexpr size_t kTimebaseTextBytes = 12;
using TimebaseText = std::array<char, kTimebaseTextBytes>;

extern const std::array<TimebaseText, 42> TimebaseTexts;

// The text of a time/div index; empty outside the table.
std::string_view TimebaseTextOf(int index);
