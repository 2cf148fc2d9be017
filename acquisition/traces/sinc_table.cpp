#include "acquisition/traces/sinc_table.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace {

// Fitted to the fixed rows: a low-pass at 0.78 of Nyquist under a Kaiser window five taps
// wide on each side, so the computed phases blend with the fixed ones.
constexpr double kCutoff = 0.78;
constexpr double kKaiserBeta = 3.5;
constexpr double kHalfWidth = 5.0;

double Sinc(double x)
{
    if (std::abs(x) < 1e-12)
        return 1.0;
    const double a = std::numbers::pi * x;
    return std::sin(a) / a;
}

double KaiserWindow(double distance)
{
    const double u = distance / kHalfWidth;
    if (std::abs(u) >= 1.0)
        return 0.0;
    return std::cyl_bessel_i(0.0, kKaiserBeta * std::sqrt(1.0 - u * u)) /
           std::cyl_bessel_i(0.0, kKaiserBeta);
}

// Phase 0 sits on x[n - 4] and phase 99 on x[n - 3]; tap k multiplies x[n + 1 - k].
SincRow ComputedRow(size_t phase)
{
    const double at = static_cast<double>(phase) / static_cast<double>(kSincPhases - 1);
    std::array<double, kSincTaps> taps{};
    double sum = 0.0;
    for (size_t k = 0; k < kSincTaps; ++k) {
        const double distance = 5.0 - static_cast<double>(k) - at;
        taps[k] = Sinc(kCutoff * distance) * KaiserWindow(distance);
        sum += taps[k];
    }
    SincRow row{};
    int32_t total = 0;
    for (size_t k = 0; k < kSincTaps; ++k) {
        row[k] = static_cast<int32_t>(std::lround(taps[k] * kSincUnity / sum));
        total += row[k];
    }
    // Rounding leaves a few counts over or under; the largest tap absorbs them.
    const auto largest = std::max_element(row.begin(), row.end());
    *largest += kSincUnity - total;
    return row;
}

std::optional<SincRow> FixedRow(size_t phase)
{
    for (const auto& [fixed, row] : kFixedSincRows)
        if (fixed == phase)
            return row;
    return std::nullopt;
}

SincTable BuildTable()
{
    SincTable table{};
    for (size_t phase = 0; phase < kSincPhases / 2; ++phase) {
        const size_t mirror = kSincPhases - 1 - phase;
        if (auto row = FixedRow(phase)) {
            table[phase] = *row;
        } else if (auto mirrored = FixedRow(mirror)) {
            table[phase] = *mirrored;
            std::reverse(table[phase].begin(), table[phase].end());
        } else {
            table[phase] = ComputedRow(phase);
        }
        table[mirror] = table[phase];
        std::reverse(table[mirror].begin(), table[mirror].end());
    }
    return table;
}

}  // namespace

const SincTable& InterpolationTable()
{
    static const SincTable table = BuildTable();
    return table;
}
