#pragma once
// Which cursor lines a cursor type shows, and which of them are solid: the selected line is
// solid, its partner dashed unless track mode moves them together, and the other pair of the
// SCREEN type dashed.

#include <cstdint>

enum class CursorLineStyle : uint8_t { kNone, kSolid, kDashed };

// Cursor types of the YT and multi-scope displays.
namespace cursor_type {
inline constexpr int kTime = 0;
inline constexpr int kVoltage = 1;
inline constexpr int kScreen = 2;
inline constexpr int kCount = 3;
}  // namespace cursor_type

// Line codes of the selected line: A and B of the vertical pair, then of the horizontal pair.
namespace cursor_line {
inline constexpr uint8_t kAx = 0;
inline constexpr uint8_t kBx = 1;
inline constexpr uint8_t kAy = 2;
inline constexpr uint8_t kBy = 3;
}  // namespace cursor_line

struct CursorLineStyles {
    CursorLineStyle verticalA = CursorLineStyle::kNone;
    CursorLineStyle verticalB = CursorLineStyle::kNone;
    CursorLineStyle horizontalA = CursorLineStyle::kNone;
    CursorLineStyle horizontalB = CursorLineStyle::kNone;

    bool operator==(const CursorLineStyles&) const = default;
};

// A selected line outside the type's pairs shows nothing.
CursorLineStyles CursorLineStylesFor(int type, uint8_t selectedLine, bool track);
