#pragma once
// The comma-separated parameters of the MEASure commands. Every part is bounded: one longer
// than 15 characters refuses the whole parameter.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr size_t kMostPartChars = 15;

// A parameter cut at its first comma; the second part is whatever follows it.
struct ParameterParts {
    std::string first;
    std::optional<std::string> second;  // none without a comma
};
std::optional<ParameterParts> SplitAtFirstComma(std::string_view text);

// MEASure:THReshold's source and its lower, middle and upper percentages; an absent
// percentage leaves that threshold alone.
struct ThresholdArguments {
    int16_t sourceOption = 0;
    std::array<std::optional<int16_t>, 3> levels{};
};
// Nothing for a missing or unknown source, an over-long field or a field that is no number.
std::optional<ThresholdArguments> ParseThresholdArguments(const char* text);

// The clamps of the lower, middle and upper percentage.
int16_t ClampThreshold(int level, int16_t value);
