#pragma once
// The texts the Measure page reads from its own menu file after the menu entries: each
// item's localized name ('*') and description ('%'), the six statistics names ('&') and
// seven extra texts ('*'), in that order, each running to the end of its line.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "measure/engine/measure_vocabulary.h"

inline constexpr size_t kMeasureExtraTexts = 7;
// A menu file larger than this is refused unread.
inline constexpr size_t kMostMeasureTextFileBytes = 512 * 1024;

namespace measure_extra {
inline constexpr size_t kExport = 0;
inline constexpr size_t kGroupTitle1 = 1;  // 1..3: the three group titles of the panels
inline constexpr size_t kPopupHeading = 4;
inline constexpr size_t kPopupHeadingTail = 5;
inline constexpr size_t kStatisticsHeader = 6;
}  // namespace measure_extra

struct MeasureTexts {
    std::array<std::u16string, item::kCount> names{};
    std::array<std::u16string, item::kCount> descriptions{};
    std::array<std::u16string, 6> statNames{};
    std::array<std::u16string, kMeasureExtraTexts> extras{};
};

// From the bytes of a UTF-16LE file with its byte-order mark. 0, or -1 when the file is too
// short, too long or odd, or a marker is missing; the texts found before a missing marker are
// set, the others left as they were.
int ReadMeasureTexts(std::span<const uint8_t> file, MeasureTexts& texts);
// The same from a file; -1 also when it cannot be read.
int LoadMeasureTexts(const std::string& path, MeasureTexts& texts);
