#pragma once
// Where the bus line draws an event: at the column where the trace draws the event's sample.
// Record times count from the deep window's first sample; the trigger sample sits at the
// trigger pixel and every column holds sample rate x time/div / 50 record samples.

#include <cstdint>
#include <optional>

#include "acquisition/capture/dso_buffers.h"

inline constexpr int kTraceLeftColumn = 50;

struct BusLineScale {
    double originColumn = 0;      // the screen column of the window's first sample
    double columnsPerNs = 0;

    double ColumnOf(int64_t ns) const { return originColumn + static_cast<double>(ns) * columnsPerNs; }
    double NsOf(double column) const { return (column - originColumn) / columnsPerNs; }
};

// None when the time base or the sample rate gives no finite scale: nothing is placed then.
std::optional<BusLineScale> MakeBusLineScale(double secondsPerDivision, double sampleRate, int trigPx,
                                             int64_t windowStart);

// The bus line under the zoom window: the zoom time base's columns, the window's first column
// showing the sample of main-screen pixel `windowFirstPx`.
std::optional<BusLineScale> MakeZoomBusLineScale(double mainSecondsPerDivision, double zoomSecondsPerDivision,
                                                 double sampleRate, int trigPx, int windowFirstPx,
                                                 int64_t windowStart);
