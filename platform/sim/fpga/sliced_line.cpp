/*
 * Turns a waveform into a start level and a list of toggle samples, then answers level queries by
 * binary search. SliceLine steps from crossing to crossing, and the searches rely on its ascending
 * order.
 */
#include "platform/sim/fpga/sliced_line.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMidLevel = 0.5;

}  // namespace

bool SlicedLine::HighAt(int64_t sample) const
{
    const auto after = std::upper_bound(toggles.begin(), toggles.end(), sample) - toggles.begin();
    // An odd number of toggles up to and including sample flips the start level: starting low with
    // toggles 3 and 7, samples 3 to 6 are high.
    return startsHigh != (after % 2 == 1);
}

size_t SlicedLine::ToggleFrom(int64_t sample) const
{
    return static_cast<size_t>(std::lower_bound(toggles.begin(), toggles.end(), sample) - toggles.begin());
}

SlicedLine SliceLine(const Waveform& line, SimTime firstNs, int64_t tsNs, int64_t count)
{
    SlicedLine sliced;
    sliced.startsHigh = line.Unit(firstNs) >= kMidLevel;
    bool high = sliced.startsHigh;
    SimTime from = firstNs;
    while (true) {
        const std::optional<SimTime> edge = line.NextUnitCrossing(kMidLevel, !high, from);
        if (!edge)
            break;
        // Rounds up to the later sample: an edge at 25 ns with 10 ns steps shows at sample 3.
        const auto sample = static_cast<int64_t>(std::ceil((*edge - firstNs) / static_cast<SimTime>(tsNs)));
        if (sample >= count)
            break;
        // Two edges between the same two samples cancel out.
        if (!sliced.toggles.empty() && sliced.toggles.back() == sample)
            sliced.toggles.pop_back();
        else
            sliced.toggles.push_back(std::max<int64_t>(sample, 1));
        high = !high;
        from = *edge;
    }
    return sliced;
}
