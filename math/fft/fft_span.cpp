/*
 * Computes new start and end bins when a span's edges, centre or width change. The functions keep
 * no state: MoveFftSpan updates its argument and reports a limit, the others return the result.
 * Where a request would pass an end, the span is shifted or shrunk, and halved widths round down
 * to whole bins.
 */
#include "math/fft/fft_span.h"

#include <algorithm>

bool MoveFftSpan(FftSpanEdges& span, int32_t halfPoints, int32_t startMove, int32_t endMove)
{
    FftSpanEdges moved{span.start + startMove, span.end + endMove};
    bool hit = false;
    if (startMove != 0 && endMove != 0) {
        // With 4096 bins, 5..100 moved by -10 on both edges becomes 0..90, so a pan into the limit
        // narrows the span.
        if (moved.start < 0 || moved.end > halfPoints) {
            hit = true;
            // The edge at the limit stops; the other keeps its move.
            moved.start = std::max(moved.start, 0);
            moved.end = std::min(moved.end, halfPoints);
        }
        // Edges closed from 100..112 to 104..108 reopen around 106 as 101..111.
        if (moved.end - moved.start < kMinFftSpanBins) {
            hit = true;
            if (moved.end >= halfPoints)
                moved = {halfPoints - kMinFftSpanBins, halfPoints};
            else if (moved.start <= 0)
                moved = {0, kMinFftSpanBins};
            else  // a width shrunk below the least keeps its centre
                moved = {(moved.start + moved.end) / 2 - kMinFftSpanBins / 2,
                         (moved.start + moved.end) / 2 + kMinFftSpanBins / 2};
        }
    } else if (startMove != 0) {
        // The inner maximum keeps the clamp's upper bound from falling below its lower one, which
        // would be undefined. From 100..200, a start move of 95 stops at 190.
        const int32_t kept = std::clamp(moved.start, 0, std::max(span.end - kMinFftSpanBins, 0));
        hit = kept != moved.start;
        moved.start = kept;
    } else if (endMove != 0) {
        const int32_t kept = std::clamp(moved.end, std::min(span.start + kMinFftSpanBins, halfPoints), halfPoints);
        hit = kept != moved.end;
        moved.end = kept;
    }
    span = moved;
    return hit;
}

FftSpanEdges CentreFftSpan(FftSpanEdges span, int32_t centre, int32_t halfPoints)
{
    const int32_t c = std::clamp(centre, kMinFftSpanBins / 2, std::max(halfPoints - kMinFftSpanBins / 2, kMinFftSpanBins / 2));
    int32_t width = span.end - span.start;
    // A width of 200 around bin 50 shrinks to 100, giving 0..100.
    width = std::min({width, 2 * c, 2 * (halfPoints - c)});
    return {c - width / 2, c + width / 2};
}

FftSpanEdges WidenFftSpan(FftSpanEdges span, int32_t width, int32_t halfPoints)
{
    const int32_t w = std::clamp(width, kMinFftSpanBins, std::max(halfPoints, kMinFftSpanBins));
    const int32_t c = span.start + (span.end - span.start) / 2;
    FftSpanEdges out{c - w / 2, c + w / 2};
    if (out.start < 0)
        out = {0, w};
    if (out.end > halfPoints)
        out = {halfPoints - w, halfPoints};
    return out;
}

FftSpanEdges EnterFftCentre(FftSpanEdges span, int32_t centre, int32_t halfPoints)
{
    constexpr int32_t kEdgeSpan = 2;
    if (centre <= 0)
        return {0, kEdgeSpan};
    if (centre >= halfPoints)
        return {halfPoints - kEdgeSpan, halfPoints};
    // No least width applies here: centre 3 gives at most 0..6.
    const int32_t half = std::min({(span.end - span.start) / 2, centre, halfPoints - centre});
    return {centre - half, centre + half};
}

FftSpanEdges EnterFftWidth(FftSpanEdges span, int32_t width, int32_t halfPoints)
{
    constexpr int32_t kNarrowest = 19;
    constexpr int32_t kNarrowHalf = 10;
    if (width > halfPoints)
        return {0, halfPoints};
    const int32_t c = span.start + (span.end - span.start) / 2;
    // Widths of 19, 20 and 21 all give 20 bins.
    const int32_t half = width <= kNarrowest ? kNarrowHalf : width / 2;
    FftSpanEdges out{c - half, c + half};
    if (out.start < 0)
        out = {0, 2 * half};
    if (out.end > halfPoints)
        out = {halfPoints - 2 * half, halfPoints};
    // Matters only when `halfPoints` is below 20, where the fixed half of 10 no longer fits.
    return {std::max(out.start, 0), std::min(out.end, halfPoints)};
}
