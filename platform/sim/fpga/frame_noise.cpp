/*
 * Computes Gaussian noise, its spread and rare code jumps from a hash of the source's base and the
 * instant. There is no generator state to advance, so asking again for an instant repeats its
 * result in whatever order the calls come. The Gaussian and spread draws use hash bits to look up
 * a shared table of normal quantiles, which saves computing logarithms and roots for each sample.
 */
#include "platform/sim/fpga/frame_noise.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kQuantileBits = 12;
constexpr size_t kQuantiles = size_t{1} << kQuantileBits;
// Each draw uses up 12 bits of one 64-bit hash, 48 for four draws; more than five would run out of
// bits.
constexpr int kSpreadDraws = 4;
// Keeps the jumps independent of the Gaussian draws of the same instant.
constexpr uint64_t kJumpSalt = 0x6A09E667F3BCC909ull;

// The standard normal quantile (Acklam's rational approximation, relative error below
// 1.2e-9); only run to fill the table.
double NormalQuantile(double p)
{
    // a and b serve the middle of the distribution, c and d its two tails. p must lie strictly
    // between 0 and 1, since the tails take its logarithm.
    constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                            1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                            6.680131188771972e+01,  -1.328068155288572e+01};
    constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                            -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                            3.754408661907416e+00};
    const auto tail = [&](double q) {
        return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1.0);
    };
    constexpr double kLow = 0.02425;
    if (p < kLow)
        return tail(std::sqrt(-2.0 * std::log(p)));
    // The upper tail mirrors the lower one, with 1 - p in place of p and the sign turned.
    if (p > 1.0 - kLow)
        return -tail(std::sqrt(-2.0 * std::log(1.0 - p)));
    const double q = p - 0.5;
    const double r = q * q;
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
           (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1.0);
}

// Equally likely normal values, one for each 12-bit slice of a hash; a sample interpolates
// between neighbours, so the draws are continuous out to ±3.5 standard deviations.
const std::array<double, kQuantiles + 1>& Quantiles()
{
    static const std::array<double, kQuantiles + 1> table = [] {
        std::array<double, kQuantiles + 1> values{};
        // The half step takes the middle of each slice, so p runs from 1/8192 to 8191/8192 and
        // never reaches 0 or 1, where the quantile is infinite.
        for (size_t index = 0; index < kQuantiles; ++index)
            values[index] = NormalQuantile((static_cast<double>(index) + 0.5) / kQuantiles);
        // The extra entry gives the last slice a right-hand neighbour, so index + 1 is valid at
        // index 4095; the result is flat there.
        values[kQuantiles] = values[kQuantiles - 1];
        return values;
    }();
    return table;
}

}  // namespace

double NoiseSource::Gaussian(int64_t instantNs) const
{
    const std::array<double, kQuantiles + 1>& quantiles = Quantiles();
    const uint64_t hash = Hash(instantNs);
    // The top 12 bits choose the slice and the other 52 the position within it, from 0 to just
    // below 1. The two share no bits, so the position does not depend on the slice.
    const size_t index = hash >> (64 - kQuantileBits);
    constexpr double kFractionScale = 1.0 / static_cast<double>(uint64_t{1} << (64 - kQuantileBits));
    const double fraction = static_cast<double>(hash & ((uint64_t{1} << (64 - kQuantileBits)) - 1)) * kFractionScale;
    return quantiles[index] + (quantiles[index + 1] - quantiles[index]) * fraction;
}

std::pair<double, double> NoiseSource::DrawSpread(int64_t instantNs) const
{
    const std::array<double, kQuantiles + 1>& quantiles = Quantiles();
    uint64_t hash = Hash(instantNs);
    double smallest = quantiles[hash & (kQuantiles - 1)];
    double largest = smallest;
    for (int draw = 1; draw < kSpreadDraws; ++draw) {
        hash >>= kQuantileBits;
        // These draws take table entries without interpolating, which is enough for a column's
        // extremes.
        const double value = quantiles[hash & (kQuantiles - 1)];
        smallest = std::min(smallest, value);
        largest = std::max(largest, value);
    }
    return {smallest, largest};
}

std::optional<uint8_t> NoiseSource::Jump(int64_t instantNs, uint64_t period) const
{
    const uint64_t hash = SplitMix64(Hash(instantNs) ^ kJumpSalt);
    // A period of 0 turns jumps off and must be tested before the remainder, which would divide by
    // zero. A period of 1 jumps at every instant.
    if (period == 0 || hash % period != 0)
        return std::nullopt;
    // The code comes from the top byte because a hit fixes the low bits: with a period of 256 the
    // low byte would always be 0.
    return static_cast<uint8_t>(hash >> 56);
}
