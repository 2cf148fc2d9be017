#pragma once
// The small readers of simctl bus words: numbers, hex values, and lists split at a separator.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

std::optional<double> BusNumber(std::string_view text);
// Whole hex digits only; nothing for an empty text.
std::optional<uint32_t> BusHex(std::string_view text);
// The non-empty parts between separators, spaces trimmed.
std::vector<std::string_view> SplitBusText(std::string_view text, char separator);
