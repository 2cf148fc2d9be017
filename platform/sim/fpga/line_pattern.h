#pragma once
// A two-level line that repeats: where it toggles within one period. A serial-bus stream is
// drawn as one such pattern per line, so the waveform stays in closed form however long it runs.

#include <optional>
#include <vector>

class LinePattern {
public:
    // The edges lie in [0, periodNs), ascending; an even count, so each period ends where it began.
    LinePattern(double periodNs, bool startsHigh, std::vector<double> edgesNs);

    double PeriodNs() const { return periodNs_; }
    double HighFraction() const { return highFraction_; }
    bool HighAt(double phaseNs) const;
    // The first edge of that direction at or after phaseNs, measured from the same period
    // start (so it may lie in the next period); nothing when the line never toggles.
    std::optional<double> NextEdge(bool rising, double phaseNs) const;
    // Whether an edge lies in [fromNs, toNs], with 0 <= fromNs < period and toNs < fromNs + period.
    bool EdgeWithin(double fromNs, double toNs) const;
    // The number of edges in [0, phaseNs].
    size_t EdgesUpTo(double phaseNs) const;

private:
    bool RisesAt(size_t edge) const { return startsHigh_ == (edge % 2 == 1); }

    double periodNs_;
    bool startsHigh_;
    std::vector<double> edgesNs_;
    double highFraction_ = 0;
};

// A line of a serial bus as an input carries it: the pattern between two voltages.
struct BusLine {
    LinePattern pattern;
    double lowVolts;
    double highVolts;
};
