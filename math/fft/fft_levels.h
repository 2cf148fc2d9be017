#pragma once
// Screen levels of the FFT traces: magnitudes (ADC codes) as vertical codes of the math
// channel, 25 codes a division, kept within the grid's 27..227 before they become bytes.

#include <cstddef>
#include <cstdint>

inline constexpr float kFftLowestLevel = 27.0F;
inline constexpr float kFftHighestLevel = 227.0F;
// Columns of a full-width FFT trace; a trace keeps each column's right neighbour behind them.
inline constexpr int32_t kFftColumns = 700;
inline constexpr size_t kFftTraceValues = 2 * kFftColumns;

struct FftLevelScale {
    bool decibels = false;
    float position = 127.0F;  // the math position m
    // Vrms: source codes to math codes; dBVrms: decibels a division / 25.
    float gain = 1.0F;
    double voltsPerCode = 0.0;  // kv of the source, for dBVrms

    // Vrms m + a * g; dBVrms m + 20 * log10(a * kv) / g. Unclamped: -inf for a zero in dB.
    float ToScreen(float magnitude) const;
};

// Within 27..227; NaN and -inf become 27, so a conversion to an integer is always defined.
float ClampFftLevel(float level);
