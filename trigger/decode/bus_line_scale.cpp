/*
 * Builds the linear mapping from record time to screen column, with the zoom mapping made from the
 * main one by shifting its origin.
 */
#include "trigger/decode/bus_line_scale.h"

#include <cmath>

namespace {

constexpr double kColumnsPerDivision = 50;

}  // namespace

std::optional<BusLineScale> MakeBusLineScale(double secondsPerDivision, double sampleRate, int trigPx,
                                             int64_t windowStart)
{
    const double samplesPerColumn = sampleRate * secondsPerDivision / kColumnsPerDivision;
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    if (!(sampleRate > 0) || !(samplesPerColumn > 0) || !std::isfinite(samplesPerColumn))
        return std::nullopt;
    BusLineScale scale;
    scale.originColumn = kTraceLeftColumn + trigPx + static_cast<double>(windowStart) / samplesPerColumn;
    // At 1e9 samples per second and 1 us per division a column holds 20 samples, which gives 0.05
    // columns per ns.
    scale.columnsPerNs = sampleRate / 1e9 / samplesPerColumn;
    if (!std::isfinite(scale.originColumn) || !std::isfinite(scale.columnsPerNs))
        return std::nullopt;
    return scale;
}

std::optional<BusLineScale> MakeZoomBusLineScale(double mainSecondsPerDivision, double zoomSecondsPerDivision,
                                                 double sampleRate, int trigPx, int windowFirstPx,
                                                 int64_t windowStart)
{
    std::optional<BusLineScale> scale = MakeBusLineScale(zoomSecondsPerDivision, sampleRate, 0, windowStart);
    if (!scale || !(mainSecondsPerDivision > 0))
        return std::nullopt;
    // The trigger's distance from the window's first pixel, in zoom columns.
    scale->originColumn += (trigPx - windowFirstPx) * (mainSecondsPerDivision / zoomSecondsPerDivision);
    if (!std::isfinite(scale->originColumn))
        return std::nullopt;
    return scale;
}
