/*
 * Answers level and edge questions about a repeating two-level line by binary search in its sorted
 * toggle times, with the level following from whether the number of edges passed is odd or even.
 */
#include "platform/sim/fpga/line_pattern.h"

#include <algorithm>

LinePattern::LinePattern(double periodNs, bool startsHigh, std::vector<double> edgesNs)
    : periodNs_(periodNs), startsHigh_(startsHigh), edgesNs_(std::move(edgesNs))
{
    // Starting high with edges at 2 and 5 in a period of 10 gives 2 + 5 = 7 high, a fraction of
    // 0.7.
    double high = 0;
    double from = 0;
    bool level = startsHigh_;
    for (const double edge : edgesNs_) {
        if (level)
            high += edge - from;
        from = edge;
        level = !level;
    }
    if (level)
        high += periodNs_ - from;
    highFraction_ = periodNs_ > 0 ? high / periodNs_ : (startsHigh_ ? 1.0 : 0.0);
}

size_t LinePattern::EdgesUpTo(double phaseNs) const
{
    return static_cast<size_t>(std::upper_bound(edgesNs_.begin(), edgesNs_.end(), phaseNs) - edgesNs_.begin());
}

bool LinePattern::HighAt(double phaseNs) const { return startsHigh_ != (EdgesUpTo(phaseNs) % 2 == 1); }

std::optional<double> LinePattern::NextEdge(bool rising, double phaseNs) const
{
    const auto first = static_cast<size_t>(std::lower_bound(edgesNs_.begin(), edgesNs_.end(), phaseNs) - edgesNs_.begin());
    for (size_t edge = first; edge < edgesNs_.size(); ++edge)
        if (RisesAt(edge) == rising)
            return edgesNs_[edge];
    // The search wraps into the next period: in that pattern the falling edge after phase 6 is 2 +
    // 10 = 12.
    for (size_t edge = 0; edge < std::min(first, edgesNs_.size()); ++edge)
        if (RisesAt(edge) == rising)
            return edgesNs_[edge] + periodNs_;
    return std::nullopt;
}

bool LinePattern::EdgeWithin(double fromNs, double toNs) const
{
    const auto any = [this](double from, double to) {
        const auto it = std::lower_bound(edgesNs_.begin(), edgesNs_.end(), from);
        return it != edgesNs_.end() && *it <= to;
    };
    // A stretch past the period's end is split: 8 to 13 becomes 8 to 10 and 0 to 3.
    return toNs < periodNs_ ? any(fromNs, toNs) : any(fromNs, periodNs_) || any(0, toNs - periodNs_);
}
