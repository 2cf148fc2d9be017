#pragma once
// The constant tables and the exact time-base arithmetic of the horizontal system. Time/div
// values are handled in whole picoseconds so that every table step gives exact pixel rates
// and ADC samples per pixel (200 ns/div is 4 samples, not 3.9999...).

#include <array>
#include <cstdint>

namespace horizontal {

inline constexpr int kScreenPixels = 700;
inline constexpr int kLastPixel = 699;
inline constexpr int kCentrePixel = 350;
inline constexpr int kPixelsPerDiv = 50;
inline constexpr int kNoDataPixel = 700;
inline constexpr double kAdcRate = 1e9;
inline constexpr int kFirstUsableIndex = 3;
inline constexpr int kLastUsableIndex = 39;
inline constexpr int kInterpolatingFactor = 100;

// Memory depths by code; code 0 (automatic) holds a marker, 7e6 caps the automatic depth.
inline constexpr std::array<double, 8> kMemDepthPoints{1, 7000, 70000, 700000, 7e6, 28e6, 56e6, 70e6};
inline constexpr double kAutoDepthCeiling = 7e6;

bool IsUsableIndex(int index);
// The seconds of a usable index, 0 otherwise.
double TimebaseSeconds(int index);
// The picoseconds of any table index, 0 outside the table.
int64_t TimebasePs(int index);
// 50 / time/div: pixels per second.
double PixelRate(int index);
// ADC samples (1 ns each) per pixel.
double AdcSamplesPerPixel(int index);
// Points of a depth in thousands (the keys of the depth map); 0 for a key not in the map.
int64_t DepthKiloToPoints(int64_t kilo);
// Register 40's code of an acquisition mode: 1, 2, 3 give 1, 2, 4; others 0.
uint16_t AcqModeCode(int mode);

// The decimation count split into the ADC prescaler (1, 2, 4, 5) and what remains for the
// decimator; `code` is register 42's code of the prescaler.
struct PrescaleSplit {
    uint16_t code;
    int prescaler;
    int64_t remaining;
};
PrescaleSplit SplitDecimation(int64_t count);

// The roll counter's split: divisible by 5 gives code 4, even code 2, else code 1.
struct RollSplit {
    uint16_t code;
    int64_t remaining;
};
RollSplit SplitRollCount(int64_t count);

// The first count from trunc(x) up that divides the samples per pixel into a whole number;
// the search ends at the samples per pixel rounded up, which always divides it.
int64_t WholeDecimation(double samplesPerPixel, double x);

}  // namespace horizontal
