#pragma once
// Physical quantities as a mantissa and a unit prefix, the multipliers of the prefixes and
// the short SI text used by readouts, menu values and SCPI answers.

#include <cstdint>
#include <string>

// The code names the prefix; which family it belongs to depends on the function that made it.
struct ScaledValue {
    double value = 0.0;
    uint16_t code = 0;
};

// Steps of 1000 from micro to mega (volts, amperes, watts).
namespace micro_mega_code {
inline constexpr uint16_t kMicro = 0;
inline constexpr uint16_t kMilli = 1;
inline constexpr uint16_t kNone = 2;
inline constexpr uint16_t kKilo = 3;
inline constexpr uint16_t kMega = 4;
}  // namespace micro_mega_code

// Seconds and their fractions; the low byte indexes the down and integer scale tables.
namespace time_code {
inline constexpr uint16_t kSeconds = 256;
inline constexpr uint16_t kMilli = 257;
inline constexpr uint16_t kMicro = 258;
inline constexpr uint16_t kNano = 259;
inline constexpr uint16_t kPico = 260;
}  // namespace time_code

// Hertz, and also points and samples per second; the low byte indexes the up scale table.
namespace freq_code {
inline constexpr uint16_t kNone = 512;
inline constexpr uint16_t kKilo = 513;
inline constexpr uint16_t kMega = 514;
inline constexpr uint16_t kGiga = 515;
}  // namespace freq_code

// Steps of 1024.
namespace byte_code {
inline constexpr uint16_t kBytes = 0;
inline constexpr uint16_t kKilo = 1;
inline constexpr uint16_t kMega = 2;
inline constexpr uint16_t kGiga = 3;
}  // namespace byte_code

// Steps of 1000 from femto to peta.
namespace si_code {
inline constexpr uint16_t kFemto = 0;
inline constexpr uint16_t kPico = 1;
inline constexpr uint16_t kNano = 2;
inline constexpr uint16_t kMicro = 3;
inline constexpr uint16_t kMilli = 4;
inline constexpr uint16_t kNone = 5;
inline constexpr uint16_t kKilo = 6;
inline constexpr uint16_t kMega = 7;
inline constexpr uint16_t kGiga = 8;
inline constexpr uint16_t kTera = 9;
inline constexpr uint16_t kPeta = 10;
}  // namespace si_code

// Splits. The micro-to-mega, time and frequency mantissas are rounded to single precision;
// the byte and femto-to-peta mantissas keep double precision.
void ScaleMicroToMega(ScaledValue& out, double v);
void ScaleTimeUnit(ScaledValue& out, double v);
void ScaleFreqUnit(ScaledValue& out, double v);
void ScaleByteUnit(ScaledValue& out, double v);
void ScaleFemtoToPeta(ScaledValue& out, double v);

// Multipliers of a prefix index. The unit kind (V, A, W, U, dB) does not change the
// multiplier. An index outside the table gives 0.
double UnitPrefixScale(int unitKind, int index);    // micro_mega_code
double UnitPrefixScale11(int unitKind, int index);  // si_code
double DownPrefixScale(int index);                  // low byte of a time_code
double UpPrefixScale(int index);                    // low byte of a freq_code

// The mantissa times 1e12, 1e9, 1e6, 1e3 or 1 chosen by the low byte of the code, truncated:
// a time value so becomes picoseconds. Saturates at the int64 limits; 0 for an unknown code
// or a NaN.
int64_t ScaledToFixed64(const ScaledValue& scaled);

// "%.1lf" and an SI prefix ("2.5m", "5.0"); empty for zero, negative values, NaN and values
// above 1e15.
std::string FormatWithSiPrefix(double v);
