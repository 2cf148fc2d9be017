/*
 * Splits numbers into a mantissa and a prefix code, and turns codes back into multipliers,
 * integers or text. The signed splits work on the magnitude, step it by 1000 while the code
 * follows, and put the sign back at the end. The multiplier tables are indexed from zero, so a
 * code carrying a family number in its high byte is reduced to its low byte first. Codes of
 * different families share low bytes, so a code must go to the table of the function that made it.
 */
#include "core/text/unit_scaling.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>

namespace {

// A mantissa stays within these bounds so that a value printed as "1.000" or "999.999" keeps
// its prefix instead of showing as "1000.000" of the smaller one.
constexpr double kLowerLimit = 0.999999;
constexpr double kUpperLimit = 999.999;

constexpr std::array<double, 5> kMicroMegaScale = {1e-6, 1e-3, 1.0, 1e3, 1e6};
constexpr std::array<double, 5> kDownScale = {1.0, 1e-3, 1e-6, 1e-9, 1e-12};
constexpr std::array<double, 4> kUpScale = {1.0, 1e3, 1e6, 1e9};
// In the order of the time codes' low byte: seconds first, picoseconds last.
constexpr std::array<int64_t, 5> kIntegerScale = {1'000'000'000'000, 1'000'000'000, 1'000'000,
                                                  1'000, 1};

struct SiPrefix {
    double scale;
    const char* text;
};

// Indexed by si_code.
constexpr std::array<SiPrefix, 11> kSiPrefixes = {{
    {1e-15, "f"},
    {1e-12, "p"},
    {1e-9, "n"},
    {1e-6, "u"},
    {1e-3, "m"},
    {1.0, ""},
    {1e3, "k"},
    {1e6, "M"},
    {1e9, "G"},
    {1e12, "T"},
    {1e15, "P"},
}};

// Derived at compile time from kSiPrefixes, so the multipliers and the printed prefixes cannot
// drift apart.
constexpr std::array<double, kSiPrefixes.size()> kSiScale = [] {
    std::array<double, kSiPrefixes.size()> scale{};
    for (size_t i = 0; i < kSiPrefixes.size(); ++i)
        scale[i] = kSiPrefixes[i].scale;
    return scale;
}();

// Absorbs the rounding of values such as 1e-3 computed as 0.000999999...
constexpr double kSiTolerance = 1e-15;

double RoundToSingle(double magnitude)
{
    // Converting a double beyond the float range is undefined; such a value keeps its precision.
    if (std::fabs(magnitude) > std::numeric_limits<float>::max())
        return magnitude;
    return static_cast<float>(magnitude);
}

// Moves a magnitude towards 1 .. 999.999 in steps of 1000, the code following it within
// lowest .. highest. The first step down needs 0.999999 or below; further ones only below 1.
ScaledValue WalkThousands(double magnitude, uint16_t code, uint16_t lowest, uint16_t highest)
{
    // With code 2 and limits 0..4, 1500 becomes 1.5 with code 3. At the highest code the mantissa
    // may stay large: 1e10 ends as 10000 with code 4. A NaN fails both tests and comes back with
    // its starting code.
    if (magnitude > kUpperLimit) {
        while (magnitude > kUpperLimit && code < highest) {
            magnitude /= 1000.0;
            ++code;
        }
    } else if (magnitude <= kLowerLimit) {
        // The code drops before it is compared with `lowest`, so the starting code must be above
        // it or the unsigned value would wrap. 0.0005 from code 2 becomes 0.5, then 500 with code
        // 0.
        do {
            magnitude *= 1000.0;
            --code;
        } while (magnitude < 1.0 && code > lowest);
    }
    return {magnitude, code};
}

template <typename Table>
double EntryOrZero(const Table& table, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= table.size())
        return 0.0;
    return static_cast<double>(table[static_cast<size_t>(index)]);
}

int64_t SaturatingTruncate(double x)
{
    // 2^63 is exact as a double while the int64 maximum is not, so the upper test is >= and the
    // lower one a strict <, since -2^63 itself fits. The tests come before the cast, which is
    // undefined out of range.
    constexpr double kTwoToThe63 = 9223372036854775808.0;
    if (std::isnan(x))
        return 0;
    if (x >= kTwoToThe63)
        return std::numeric_limits<int64_t>::max();
    if (x < -kTwoToThe63)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(x);
}

}  // namespace

void ScaleMicroToMega(ScaledValue& out, double v)
{
    // Zero has no magnitude to walk and gets a fixed code.
    if (v == 0.0) {
        out = {0.0, micro_mega_code::kMicro};
        return;
    }
    const ScaledValue walked = WalkThousands(std::fabs(v), micro_mega_code::kNone,
                                             micro_mega_code::kMicro, micro_mega_code::kMega);
    // Rounded after the walk, so the steps themselves run in double precision.
    out = {std::copysign(RoundToSingle(walked.value), v), walked.code};
}

void ScaleTimeUnit(ScaledValue& out, double v)
{
    if (v == 0.0) {
        out = {0.0, time_code::kSeconds};
        return;
    }
    double magnitude = std::fabs(v);
    uint16_t code = time_code::kSeconds;
    // Steps down only: 0.0025 becomes 2.5 with kMilli, while 2500 stays 2500 seconds.
    while (magnitude < 1.0 && code < time_code::kPico) {
        magnitude *= 1000.0;
        ++code;
    }
    out = {std::copysign(RoundToSingle(magnitude), v), code};
}

void ScaleFreqUnit(ScaledValue& out, double v)
{
    // Written as a negation so that a NaN takes this branch along with zero and negative values.
    if (!(v > 0.0))
        out = {0.0, freq_code::kNone};
    else if (v >= 1e9)
        out = {RoundToSingle(v / 1e9), freq_code::kGiga};
    else if (v >= 1e6)
        out = {RoundToSingle(v / 1e6), freq_code::kMega};
    else if (v >= 1e3)
        out = {RoundToSingle(v / 1e3), freq_code::kKilo};
    else
        out = {RoundToSingle(v), freq_code::kNone};
}

void ScaleByteUnit(ScaledValue& out, double v)
{
    if (!(v > 0.0)) {
        out = {0.0, byte_code::kBytes};
        return;
    }
    uint16_t code = byte_code::kBytes;
    // 1536 becomes 1.5 with kKilo. Past kGiga the mantissa simply grows beyond 1024.
    while (v >= 1024.0 && code < byte_code::kGiga) {
        v /= 1024.0;
        ++code;
    }
    out = {v, code};
}

void ScaleFemtoToPeta(ScaledValue& out, double v)
{
    if (v == 0.0) {
        out = {0.0, si_code::kFemto};
        return;
    }
    const ScaledValue walked =
        WalkThousands(std::fabs(v), si_code::kNone, si_code::kFemto, si_code::kPeta);
    // No RoundToSingle here, so the mantissa keeps its double precision.
    out = {std::copysign(walked.value, v), walked.code};
}

double UnitPrefixScale(int /*unitKind*/, int index) { return EntryOrZero(kMicroMegaScale, index); }

double UnitPrefixScale11(int /*unitKind*/, int index) { return EntryOrZero(kSiScale, index); }

double DownPrefixScale(int index) { return EntryOrZero(kDownScale, index); }

double UpPrefixScale(int index) { return EntryOrZero(kUpScale, index); }

int64_t ScaledToFixed64(const ScaledValue& scaled)
{
    // The low byte drops the family part: 2.5 with time code 257 uses entry 1 and gives
    // 2,500,000,000.
    const size_t index = scaled.code & 0xFFu;
    if (index >= kIntegerScale.size())
        return 0;
    return SaturatingTruncate(scaled.value * static_cast<double>(kIntegerScale[index]));
}

std::string FormatWithSiPrefix(double v)
{
    // The negated test also turns away a NaN.
    if (!(v > 0.0) || v > kSiPrefixes.back().scale)
        return {};
    size_t row = 0;  // values below 1e-15 still print in femto
    for (size_t i = 1; i < kSiPrefixes.size(); ++i) {
        // The scales ascend, so the last match is the largest prefix that fits: 0.0025 ends at row
        // 4 and prints "2.5m".
        if (v >= kSiPrefixes[i].scale - kSiTolerance)
            row = i;
    }
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f%s", v / kSiPrefixes[row].scale,
                  kSiPrefixes[row].text);
    return text.data();
}
