#pragma once
// A channel's trace as a screen dump shows it: the rows each grid column lights in the
// channel's colour, the columns where a square switches and where a wave passes a row.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "support/png_image.h"

inline constexpr int kGridColumns = 700;
// The trigger sits at the start of this grid column when the horizontal position is 0.
inline constexpr double kGridCentre = 350.0;

struct ColumnRows {
    int top = 0;
    int bottom = -1;
    bool Lit() const { return bottom >= top; }
    double Middle() const { return (top + bottom) / 2.0; }
};
using TraceColumns = std::array<ColumnRows, kGridColumns>;

// Every grid column's rows in the colour `coloured` accepts; an image that failed to read
// lights none.
TraceColumns ReadTrace(const RgbImage& screen, const std::function<bool(uint32_t)>& coloured);

// The mean row of the channel's position marker left of the grid; negative when none is drawn.
double MarkerRow(const RgbImage& screen, const std::function<bool(uint32_t)>& coloured);

// Where the trace goes from one side to the other, in grid columns; upward is up the screen.
struct Crossing {
    double column;
    bool upward;
};

// A square's switches: runs of columns whose rows span more than half the square's swing,
// between levels that can be told apart. Runs touching the grid's ends are left out.
std::vector<Crossing> SquareEdges(const TraceColumns& trace);

// Where the middle of the trace passes `row`, counted only once it has gone more than
// `hysteresis` rows beyond it on the other side, so that noise at the row is no crossing.
std::vector<Crossing> RowCrossings(const TraceColumns& trace, double row, double hysteresis);

// The column distance between successive upward crossings; empty with fewer than two.
std::vector<double> UpwardSpacings(const std::vector<Crossing>& crossings);

// What differs between two sets of crossings, or empty when they agree: every crossing of
// `before`, moved away from the grid centre by `ratio`, that lands inside the grid is in
// `after` within `tolerance` columns and in the same direction, and every one in `after` is
// such a moved one. Crossings within the tolerance of the grid's ends need no partner.
std::string CompareCrossings(const std::vector<Crossing>& before, const std::vector<Crossing>& after,
                             double tolerance, double ratio = 1.0);
