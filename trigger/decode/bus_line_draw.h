#pragma once
// The bus line's segments: a cell per decoded event with its label, pointed at both ends.

#include <cstdint>

class Draw;

namespace bus_shape {
inline constexpr int kWhole = 0;
inline constexpr int kCutRight = 1;
inline constexpr int kCutLeft = 2;
}  // namespace bus_shape

// The cell's rows around the bus row: the white join runs through its middle.
inline constexpr int kBusCellTop = -6;
inline constexpr int kBusCellMiddle = 3;
inline constexpr int kBusCellBottom = 12;
inline constexpr int kBusRightEdge = 750;

// The pointed right end of a cell from `firstColumn` to `lastColumn`, on layer 1.
void DrawBusSegmentEnd(Draw& draw, int row, int firstColumn, int secondRow, int lastColumn, int pointWidth,
                       uint32_t colour);

struct BusEventCell {
    int column = 0;
    int row = 0;  // the bus row
    int width = 0;
    uint32_t value = 0;
    int base = 0;
    int binaryDigits = 8;
    uint32_t colour = 0;
    int shape = bus_shape::kWhole;
    uint8_t type = 0;
};

// One event's cell and label; nothing for a negative width.
void DrawBusEvent(Draw& draw, const BusEventCell& cell);
