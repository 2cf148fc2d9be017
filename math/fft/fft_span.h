#pragma once
// The FFT span: a start and an end bin of the N/2 bins, at least 10 bins apart when moved by
// the knob, and the centre and width setters of the remote commands.

#include <cstdint>

inline constexpr int32_t kMinFftSpanBins = 10;

struct FftSpanEdges {
    int32_t start = 0;
    int32_t end = 0;
};

// Moves the edges by `startMove` and `endMove` bins within 0..halfPoints, at least 10 apart;
// true when a limit stopped a move.
bool MoveFftSpan(FftSpanEdges& span, int32_t halfPoints, int32_t startMove, int32_t endMove);

// The span's width kept around `centre` (limited to 5..halfPoints - 5), shrunk where it would
// pass an end.
FftSpanEdges CentreFftSpan(FftSpanEdges span, int32_t centre, int32_t halfPoints);

// `width` bins (10..halfPoints) around the span's centre, moved inside at the ends.
FftSpanEdges WidenFftSpan(FftSpanEdges span, int32_t width, int32_t halfPoints);

// The number keyboard's centre: 0..2 at or below 0, N/2 - 2..N/2 at or above N/2, else the
// span's width around it, shrunk evenly where it would pass an end.
FftSpanEdges EnterFftCentre(FftSpanEdges span, int32_t centre, int32_t halfPoints);

// The number keyboard's width around the span's centre: all bins above N/2, centre +-10 up to
// 19 bins, else centre +- width / 2 moved inside at the ends.
FftSpanEdges EnterFftWidth(FftSpanEdges span, int32_t width, int32_t halfPoints);
