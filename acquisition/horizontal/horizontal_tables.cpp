/*
 * Answers table lookups and splits decimation counts with functions that keep no state and depend
 * on their arguments alone. Pixel rate and ADC samples per pixel both start from the whole
 * picoseconds of a time-base index, which keeps the two consistent with each other. An index or
 * depth key that is not in its table gives 0 rather than an error, so callers must be ready for a
 * zero.
 */
#include "acquisition/horizontal/horizontal_tables.h"

#include <cmath>

#include "core/state/time_base_table.h"

namespace horizontal {

namespace {

struct DepthPair {
    int64_t kilo;
    int64_t points;
};
// From 7 up a key is exactly points / 1000; keys 1, 2 and 3 stand for 700, 1400 and 2800. Only
// exact keys match, so 5 gives 0.
constexpr std::array<DepthPair, 15> kDepthMap{{{1, 700},
                                                {2, 1400},
                                                {3, 2800},
                                                {7, 7000},
                                                {14, 14000},
                                                {28, 28000},
                                                {70, 70000},
                                                {140, 140000},
                                                {280, 280000},
                                                {700, 700000},
                                                {1400, 1400000},
                                                {2800, 2800000},
                                                {7000, 7000000},
                                                {28000, 28000000},
                                                {56000, 56000000}}};

constexpr double kPsPerSecond = 1e12;
constexpr double kPsPerSample = 1000.0;

}  // namespace

bool IsUsableIndex(int index) { return index >= kFirstUsableIndex && index <= kLastUsableIndex; }

double TimebaseSeconds(int index)
{
    return IsUsableIndex(index) ? kTimePerDivSeconds[static_cast<size_t>(index)] : 0.0;
}

int64_t TimebasePs(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= kTimePerDivSeconds.size())
        return 0;
    // Rounding, not truncation, removes the binary error of values such as 200e-9.
    return std::llround(kTimePerDivSeconds[static_cast<size_t>(index)] * kPsPerSecond);
}

double PixelRate(int index)
{
    const int64_t ps = TimebasePs(index);
    // At 1 us/div this is 50e12 / 1e6 = 5e7 pixels per second; the zero test avoids the division
    // for an index off the table.
    return ps == 0 ? 0.0 : kPixelsPerDiv * kPsPerSecond / static_cast<double>(ps);
}

double AdcSamplesPerPixel(int index)
{
    return static_cast<double>(TimebasePs(index)) / (kPixelsPerDiv * kPsPerSample);
}

int64_t DepthKiloToPoints(int64_t kilo)
{
    for (const DepthPair& pair : kDepthMap)
        if (pair.kilo == kilo)
            return pair.points;
    return 0;
}

uint16_t AcqModeCode(int mode)
{
    switch (mode) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 4;
    default:
        return 0;
    }
}

PrescaleSplit SplitDecimation(int64_t count)
{
    // The order matters: 20 divides by 5 and by 4, and gives prescaler 5 with 4 remaining.
    if (count % 5 == 0)
        return {8, 5, count / 5};
    if (count % 4 == 0)
        return {4, 4, count / 4};
    if (count % 2 == 0)
        return {2, 2, count / 2};
    return {1, 1, count};
}

RollSplit SplitRollCount(int64_t count)
{
    if (count % 5 == 0)
        return {4, count / 5};
    if (count % 2 == 0)
        return {2, count / 2};
    return {1, count};
}

int64_t WholeDecimation(double samplesPerPixel, double x)
{
    auto count = static_cast<int64_t>(x);
    const auto last = static_cast<int64_t>(std::ceil(samplesPerPixel));
    // For 20 samples per pixel and x = 3.2 the search tries 3, then stops at 4. A start of 0 moves
    // on to 1, because fmod by zero is NaN and compares unequal to 0. A start at or past the end
    // is returned unchanged.
    while (count < last && std::fmod(samplesPerPixel, static_cast<double>(count)) != 0.0)
        ++count;
    return count;
}

}  // namespace horizontal
