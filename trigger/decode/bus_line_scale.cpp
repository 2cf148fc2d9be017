#include "trigger/decode/bus_line_scale.h"

#include <cmath>

namespace {

constexpr double kColumnsPerDivision = 50;

}  // namespace

std::optional<BusLineScale> MakeBusLineScale(double secondsPerDivision, double sampleRate, int trigPx,
                                             int64_t windowStart)
{
    const double samplesPerColumn = sampleRate * secondsPerDivision / kColumnsPerDivision;
    if (!(sampleRate > 0) || !(samplesPerColumn > 0) || !std::isfinite(samplesPerColumn))
        return std::nullopt;
    BusLineScale scale;
    scale.originColumn = kTraceLeftColumn + trigPx + static_cast<double>(windowStart) / samplesPerColumn;
    scale.columnsPerNs = sampleRate / 1e9 / samplesPerColumn;
    if (!std::isfinite(scale.originColumn) || !std::isfinite(scale.columnsPerNs))
        return std::nullopt;
    return scale;
}
