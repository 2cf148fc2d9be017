#include "core/util/decade_math.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace {

constexpr uint8_t kSpanLowestCode = 27;
constexpr uint8_t kSpanHighestCode = 227;
constexpr double kSpanCodes = kSpanHighestCode - kSpanLowestCode;

// Negative exponents divide so that 10^-3 is the double nearest 0.001, as the literal is.
double PowerOfTen(int exponent)
{
    return exponent >= 0 ? std::pow(10.0, exponent) : 1.0 / std::pow(10.0, -exponent);
}

}  // namespace

double RoundToDecimals(int decimals, double v)
{
    if (!std::isfinite(v))
        return v;
    // Wide enough for any double with a few hundred decimals; beyond that v is kept as it is.
    std::array<char, 700> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), v,
                                       std::chars_format::fixed, std::max(decimals, 0));
    if (written.ec != std::errc{})
        return v;
    double rounded = v;
    std::from_chars(text.data(), written.ptr, rounded);
    return rounded;
}

double DecadeFloor(double v)
{
    constexpr double kSmallestDecade = 1e-9;
    constexpr double kOneTolerance = 1e-9;
    if (!(v >= kSmallestDecade))
        return kSmallestDecade;
    if (std::isinf(v))
        return v;
    if (std::fabs(v - 1.0) <= kOneTolerance)
        return 1.0;
    // log10 can land a hair beside an exact decade; the comparisons settle it.
    int exponent = static_cast<int>(std::floor(std::log10(v)));
    while (PowerOfTen(exponent) > v)
        --exponent;
    while (PowerOfTen(exponent + 1) <= v)
        ++exponent;
    return PowerOfTen(exponent);
}

int64_t PowerOfTenBelow(double v)
{
    constexpr int kLargestExponent = 18;  // 1e19 does not fit an int64
    constexpr double kAboveOne = 1.0 + 1e-15;
    int64_t power = 1;
    for (int exponent = 0; exponent < kLargestExponent && v / 10.0 > kAboveOne; ++exponent) {
        v /= 10.0;
        power *= 10;
    }
    return power;
}

int64_t StepForValue(int64_t v, int64_t s)
{
    if (s <= 0)
        return 0;
    int64_t base = s;
    if (v > 999'999'999)
        base = 10'000'000;
    else if (v > 999'999)
        base = 10'000;
    else if (v >= 1'000)
        base = 10;
    const int64_t multiples = base / s + (base % s != 0 ? 1 : 0);
    return multiples * s;
}

int64_t ThousandDecadeOffset(int64_t v)
{
    if (v < 1)
        return 0;
    if (v < 1'000)
        return v;
    int64_t power = 1'000;
    while (power <= v / 1'000)
        power *= 1'000;
    return v - power + 1;
}

int64_t SignedMod64(int64_t a, uint64_t b)
{
    if (b == 0)
        return a;
    // Work on the magnitude so that INT64_MIN has one too.
    const uint64_t magnitude = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
    const uint64_t remainder = magnitude % b;
    return a < 0 ? static_cast<int64_t>(0 - remainder) : static_cast<int64_t>(remainder);
}

bool IsInSpan200(uint8_t code) { return code >= kSpanLowestCode && code <= kSpanHighestCode; }

uint16_t MapSpan200(uint8_t code, uint16_t low, uint16_t high)
{
    const double t = std::clamp(code, kSpanLowestCode, kSpanHighestCode) - kSpanLowestCode;
    const double row = high - (static_cast<double>(high) - low) * t / kSpanCodes;
    return static_cast<uint16_t>(row);
}
