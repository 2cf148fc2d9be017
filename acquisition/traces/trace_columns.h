#pragma once
// Pieces shared by the two ways of building a trace: the screen code of every stored code,
// the extremes of a run of samples, and the store of one column.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "acquisition/capture/dso_buffers.h"
#include "acquisition/traces/trace_transform.h"

// Screen code of each of the 256 stored codes, clamped to [low, high] (values above `top`
// become `high`), so that a column costs two look-ups whatever the vertical change.
using ScreenCodes = std::array<uint8_t, 256>;

inline ScreenCodes MakeScreenCodes(const VerticalTransform& y, int low, int top, int high)
{
    ScreenCodes codes{};
    for (int b = 0; b < 256; ++b) {
        const int v = y(b);
        codes[static_cast<size_t>(b)] = static_cast<uint8_t>(v > top ? high : std::max(v, low));
    }
    return codes;
}

struct Extremes {
    uint8_t max = 0;
    uint8_t min = 255;

    void Join(uint8_t v)
    {
        max = std::max(max, v);
        min = std::min(min, v);
    }
    void JoinRun(const uint8_t* from, size_t count)
    {
        if (count == 0)
            return;
        const auto [low, high] = std::minmax_element(from, from + count);
        Join(*low);
        Join(*high);
    }
};

// Column c holds the larger screen code of the pair in byte c and the smaller in 700 + c.
inline void StoreColumn(std::span<uint8_t, kTraceBytes> trace, size_t column, const ScreenCodes& codes,
                        const Extremes& e)
{
    const uint8_t a = codes[e.max];
    const uint8_t b = codes[e.min];
    trace[column] = std::max(a, b);
    trace[kTraceColumns + column] = std::min(a, b);
}

inline void ClearColumns(std::span<uint8_t, kTraceBytes> trace, size_t first, size_t end)
{
    end = std::min(end, kTraceColumns);
    for (size_t c = first; c < end; ++c) {
        trace[c] = 0;
        trace[kTraceColumns + c] = 0;
    }
}

// A count from a double of the horizontal record, kept far from overflow.
inline int64_t TruncatedCount(double value)
{
    if (!(value > 0.0))
        return 0;
    return static_cast<int64_t>(std::min(std::trunc(value), 1e12));
}
