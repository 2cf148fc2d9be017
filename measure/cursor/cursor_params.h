#pragma once
// The shared cursor record: the cursor page writes it, the cursor layer draws from it, and
// the measurement engine, the cursor commands and the web input read copies of it. It lives
// in memory only.

#include <array>
#include <cstdint>

// The waveform grid on screen: 700 x 400 pixels, 50 a division.
namespace cursor_grid {
inline constexpr uint16_t kLeft = 50;
inline constexpr uint16_t kRight = 750;
inline constexpr uint16_t kTop = 33;
inline constexpr uint16_t kBottom = 433;
}  // namespace cursor_grid

// The pixel rectangle of a cursor set and its screen pixels per grid pixel.
struct CursorWindow {
    uint16_t left = cursor_grid::kLeft;
    uint16_t right = cursor_grid::kRight;
    uint16_t top = cursor_grid::kTop;
    uint16_t bottom = cursor_grid::kBottom;
    double xScale = 1.0;
    double yScale = 1.0;
};

// Line positions in the grid frame (x 50..750, y 33..433) and on screen.
struct CursorLineSet {
    uint16_t xA = 250;
    uint16_t xB = 550;
    uint16_t screenXA = 250;
    uint16_t screenXB = 550;
    uint16_t yA = 133;
    uint16_t yB = 333;
    uint16_t screenYA = 133;
    uint16_t screenYB = 333;
};

struct CursorParams {
    std::array<CursorWindow, 4> windows{};
    std::array<CursorLineSet, 4> lines{};
    uint8_t selectedLine = 0;   // 0 AX, 1 BX, 2 AY, 3 BY
    uint16_t source = 0;        // source number of the YT cursor source
    int16_t trackMode = 0;      // 0 independent, 1 track
    int16_t timeBaseMode = 0;   // 0 YT, else XY
    uint8_t xUnit = 0;          // 0 seconds, else hertz
    uint16_t xyAmpXA = 0;
    uint16_t xyAmpXB = 0;
    uint16_t xyAmpYA = 0;
    uint16_t xyAmpYB = 0;
    uint16_t xyTimeXA = 0;
    uint16_t xyTimeXB = 0;
    int16_t xyTrackMode = 0;
    uint8_t xyAxis = 0;          // 0 the vertical pair, else the horizontal pair
    uint8_t xyXUnit = 0;
    uint8_t xySelectedLine = 0;  // time 0 A, 1 B; amplitude 2 A, 3 B
    std::array<CursorWindow, 2> msWindows{};
    std::array<CursorLineSet, 2> msLines{};
    uint8_t msSelectedLine = 0;
    int16_t msSource = 0;  // 0 CH1, 1 CH2
    int16_t msTrackMode = 0;
};

// The XY display's cursor positions that the cursor page sets up when it starts.
void InitXyCursorLayout(CursorParams& params);
