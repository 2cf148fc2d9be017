/*
 * Reduces a screen dump to numbers that two dumps can be compared by. ReadTrace turns the pixels
 * of one colour into a span of rows for each grid column; SquareEdges and RowCrossings turn those
 * spans into crossings, and UpwardSpacings and CompareCrossings work on the crossings alone.
 * MarkerRow stands apart and reads the dump directly. Nothing is kept between calls. A dump that
 * failed to read or has another size gives an unlit trace, and so no crossings.
 */
#include "e2e/screen_traces.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

namespace {

constexpr uint32_t kScreenWidth = 800;
constexpr uint32_t kScreenHeight = 480;
// The grid takes screen columns 50 to 749; the columns left of it are where MarkerRow looks.
constexpr uint32_t kGridLeft = 50;
// Below the trigger-position markers, which hang from the top of the grid in the channels'
// colours.
constexpr uint32_t kGridTop = 47;
constexpr uint32_t kGridBottom = 432;

bool ScreenSized(const RgbImage& screen)
{
    return screen.error.empty() && screen.width == kScreenWidth && screen.height == kScreenHeight;
}

std::string Describe(const std::vector<Crossing>& crossings)
{
    std::ostringstream text;
    for (const Crossing& c : crossings)
        text << ' ' << (c.upward ? '+' : '-') << c.column;
    return text.str();
}

// With a margin of 3 this accepts columns 3 to 696.
bool InsideGrid(double column, double margin) { return column >= margin && column <= kGridColumns - 1 - margin; }

// Whether `list` holds a crossing in the direction of `wanted` within `tolerance` of `column`.
bool Holds(const std::vector<Crossing>& list, double column, bool upward, double tolerance)
{
    return std::ranges::any_of(list, [&](const Crossing& c) {
        return c.upward == upward && std::abs(c.column - column) <= tolerance;
    });
}

// Where a straight line through the middles of columns first..last passes `row`: noise on
// any one column moves it little.
double CrossingColumn(const TraceColumns& trace, int first, int last, double row)
{
    double n = 0.0;
    double sumX = 0.0;
    double sumY = 0.0;
    double sumXX = 0.0;
    double sumXY = 0.0;
    for (int c = first; c <= last; ++c) {
        const ColumnRows& rows = trace[static_cast<size_t>(c)];
        if (!rows.Lit())
            continue;
        n += 1.0;
        sumX += c;
        sumY += rows.Middle();
        sumXX += static_cast<double>(c) * c;
        sumXY += c * rows.Middle();
    }
    // Least squares, scaled by n. For middles 200 at column 10 and 220 at column 11, spread is 1
    // and slope 20, and row 205 is passed at column 10.25. With fewer than two lit columns spread
    // is 0, and the flat case below answers with the midpoint.
    const double spread = n * sumXX - sumX * sumX;
    const double slope = spread > 0.0 ? (n * sumXY - sumX * sumY) / spread : 0.0;
    if (slope == 0.0)
        return (first + last) / 2.0;
    const double at = (row - (sumY - slope * sumX) / n) / slope;
    // The fitted line can meet the row outside the columns it was fitted to, so the result is held
    // within them.
    return std::clamp(at, static_cast<double>(first), static_cast<double>(last));
}

}  // namespace

TraceColumns ReadTrace(const RgbImage& screen, const std::function<bool(uint32_t)>& coloured)
{
    TraceColumns trace{};
    if (!ScreenSized(screen))
        return trace;
    for (int c = 0; c < kGridColumns; ++c) {
        ColumnRows& rows = trace[static_cast<size_t>(c)];
        for (uint32_t row = kGridTop; row <= kGridBottom; ++row) {
            if (!coloured(screen.Pixel(row, kGridLeft + static_cast<uint32_t>(c))))
                continue;
            // Lit is asked before bottom is set, so only the first coloured row becomes top.
            // Uncoloured rows between top and bottom count as part of the span.
            if (!rows.Lit())
                rows.top = static_cast<int>(row);
            rows.bottom = static_cast<int>(row);
        }
    }
    return trace;
}

double MarkerRow(const RgbImage& screen, const std::function<bool(uint32_t)>& coloured)
{
    if (!ScreenSized(screen))
        return -1.0;
    double sum = 0.0;
    int count = 0;
    for (uint32_t row = kGridTop; row <= kGridBottom; ++row)
        for (uint32_t col = 0; col < kGridLeft; ++col)
            if (coloured(screen.Pixel(row, col))) {
                sum += row;
                ++count;
            }
    return count > 0 ? sum / count : -1.0;
}

std::vector<Crossing> SquareEdges(const TraceColumns& trace)
{
    int highest = INT32_MAX;
    int lowest = -1;
    for (const ColumnRows& rows : trace)
        if (rows.Lit()) {
            highest = std::min(highest, rows.top);
            lowest = std::max(lowest, rows.bottom);
        }
    std::vector<Crossing> edges;
    if (lowest < 0)
        return edges;
    // Levels reaching from row 100 to row 300 give 100, so a column must span more than 100 rows
    // to count as an edge.
    const double halfSwing = (lowest - highest) / 2.0;
    const auto isEdge = [&](int c) {
        const ColumnRows& rows = trace[static_cast<size_t>(c)];
        return rows.Lit() && rows.bottom - rows.top > halfSwing;
    };
    for (int c = 0; c < kGridColumns;) {
        if (!isEdge(c)) {
            ++c;
            continue;
        }
        const int first = c;
        while (c < kGridColumns && isEdge(c))
            ++c;
        const int last = c - 1;
        // Such a run lacks a neighbour on one side; skipping it also keeps the two lookups below
        // inside the array.
        if (first == 0 || last == kGridColumns - 1)
            continue;
        const ColumnRows& before = trace[static_cast<size_t>(first - 1)];
        const ColumnRows& after = trace[static_cast<size_t>(last + 1)];
        // A spike that returns to its old level is dropped here, as the columns around it are too
        // close in level. Row numbers grow downwards, so a smaller middle after the run means
        // upward.
        if (before.Lit() && after.Lit() && std::abs(before.Middle() - after.Middle()) > halfSwing)
            edges.push_back({(first + last) / 2.0, after.Middle() < before.Middle()});
    }
    return edges;
}

std::vector<Crossing> RowCrossings(const TraceColumns& trace, double row, double hysteresis)
{
    std::vector<Crossing> crossings;
    std::optional<bool> above;  // of the column last seen beyond the hysteresis
    int lastBeyond = 0;
    for (int c = 0; c < kGridColumns; ++c) {
        const ColumnRows& rows = trace[static_cast<size_t>(c)];
        // Columns inside the band change nothing. With row 240 and hysteresis 3, middles 250, 241,
        // 239, 230 give one upward crossing, fitted over all four columns.
        if (!rows.Lit() || std::abs(rows.Middle() - row) <= hysteresis)
            continue;
        const bool nowAbove = rows.Middle() < row;
        if (above && *above != nowAbove)
            crossings.push_back({CrossingColumn(trace, lastBeyond, c, row), nowAbove});
        above = nowAbove;
        lastBeyond = c;
    }
    return crossings;
}

std::vector<double> UpwardSpacings(const std::vector<Crossing>& crossings)
{
    std::vector<double> spacings;
    std::optional<double> previous;
    for (const Crossing& c : crossings) {
        if (!c.upward)
            continue;
        if (previous)
            spacings.push_back(c.column - *previous);
        previous = c.column;
    }
    return spacings;
}

std::string CompareCrossings(const std::vector<Crossing>& before, const std::vector<Crossing>& after,
                             double tolerance, double ratio)
{
    // With ratio 2, column 400 is expected at 350 + 2 * 50 = 450.
    const auto moved = [&](double column) { return kGridCentre + ratio * (column - kGridCentre); };
    std::ostringstream missing;
    for (const Crossing& c : before) {
        const double expected = moved(c.column);
        if (InsideGrid(expected, tolerance) && !Holds(after, expected, c.upward, tolerance))
            missing << ' ' << expected;
    }
    std::ostringstream extra;
    for (const Crossing& c : after) {
        const bool matched = std::ranges::any_of(before, [&](const Crossing& b) {
            return b.upward == c.upward && std::abs(moved(b.column) - c.column) <= tolerance;
        });
        if (InsideGrid(c.column, tolerance) && !matched)
            extra << ' ' << c.column;
    }
    // Two empty lists also agree.
    if (missing.view().empty() && extra.view().empty())
        return {};
    std::ostringstream text;
    text << "expected from" << Describe(before) << " (x" << ratio << "), found" << Describe(after)
         << "; missing:" << missing.view() << "; unexpected:" << extra.view();
    return text.str();
}
