/*
 * Keeps a correction per channel against temperature drift since self-calibration. A correction is
 * the calibration temperature minus the current one, times coefficient a, rounded to an integer.
 * StartupTempAdjust fills work_ with coefficients, stored or freshly measured, and ThreadStep
 * computes from those, so start-up belongs before RunThread. Both take the mutex around their use
 * of the instrument state; MeasureCoefficients runs under the lock its caller holds.
 */
#include "app/temp_compensation.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <mutex>

#include "app/temp_measurement.h"
#include "core/state/run_codes.h"
#include "core/state/sys_mutex.h"
#include "core/state/sys_run_state.h"
#include "core/state/volts_codes.h"
#include "core/store/cali_data.h"
#include "platform/clock.h"
#include "platform/temp_sensor.h"

namespace {

constexpr float kCelsiusPerCount = 0.0625f;
constexpr uint64_t kSelfCaliRunningBit = 0x80;
constexpr float kMaxPlausibleCelsius = 80.0f;
constexpr int64_t kThreadPeriodMs = 1000;
constexpr float kMeasureDifference = 10.0f;
constexpr int kMeanTakes = 5;
// A quiet input stays within a screen's tenth around the middle code.
constexpr int32_t kQuietSpan = 25;
constexpr int32_t kQuietOffset = 50;
constexpr float kReferenceVoltsPerCode = 4e-5f;
constexpr double kNewCoefficientWeight = 0.25;

// The channel means of five takes, each sum divided by five and truncated.
ChannelCodes AverageOfTakes(TempMeasurementFrontEnd& frontEnd)
{
    ChannelCodes sums{};
    for (int take = 0; take < kMeanTakes; ++take) {
        ChannelCodes means{};
        frontEnd.AcquireMeans(means);
        sums[0] += means[0];
        sums[1] += means[1];
    }
    return {sums[0] / kMeanTakes, sums[1] / kMeanTakes};
}

// A channel passes with a span of at most 25 codes and a midpoint within 50 of kCentrePosition.
// Min 110 and max 136 fail on the span of 26, wherever the centre lies.
bool InputsQuiet(const ChannelCodes& min, const ChannelCodes& max)
{
    for (size_t ch = 0; ch < 2; ++ch)
        if (max[ch] - min[ch] > kQuietSpan || std::abs(kCentrePosition - (max[ch] + min[ch]) / 2) > kQuietOffset)
            return false;
    return true;
}

}  // namespace

// Rounds halves away from zero, 2.5 to 3 and -2.5 to -3, and turns NaN into 0. Results beyond
// int32_t are clamped before the cast, because converting an out-of-range double is undefined.
int32_t RoundCorrection(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::trunc(value >= 0.0 ? value + 0.5 : value - 0.5);
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

TempCompensation::TempCompensation(TempSensor& sensor, SysRunState& state, CaliData& cali, SysMutex& mutex, Outputs outputs)
    : sensor_(sensor), state_(state), cali_(cali), mutex_(mutex), outputs_(std::move(outputs))
{
}

void TempCompensation::OpenTempSensor()
{
    const int result = sensor_.Open();
    if (result < 0)
        std::printf("can not open file %s, %d\n", kTempSensorDevice, result);
}

bool TempCompensation::ReadCelsius(float& celsius)
{
    int16_t sixteenths = 0;
    if (!sensor_.IsOpen() || !sensor_.Read(sixteenths)) {
        std::puts("Read Temp  Error !");
        return false;
    }
    celsius = static_cast<float>(sixteenths) * kCelsiusPerCount;
    return true;
}

void TempCompensation::SetCorrections(int32_t ch1, int32_t ch2)
{
    work_[0].correction = ch1;
    work_[1].correction = ch2;
    outputs_.setChTempAdj(0, ch1);
    outputs_.setChTempAdj(1, ch2);
}

// Uses the coefficients from the calibration data without changing them. With a difference of 12
// and a = 0.3, the product 3.6 becomes a correction of 4.
void TempCompensation::ApplyStoredCoefficients(float difference)
{
    for (size_t ch = 0; ch < 2; ++ch) {
        ChannelWork& work = work_[ch];
        work.a = cali_.CoefficientA(ch);
        work.b = cali_.CoefficientB(ch);
        work.correction = RoundCorrection(static_cast<double>(difference) * work.a);
        work.productB = difference * work.b;
        outputs_.setChTempAdj(static_cast<int>(ch), work.correction);
    }
}

bool TempCompensation::StartupTempAdjust(TempMeasurementFrontEnd& frontEnd)
{
    const std::lock_guard lock(mutex_);
    const float calibration = state_.GetSelfCaliTemp();
    float current = -1.0f;
    if (!ReadCelsius(current))
        current = -1.0f;
    const float difference = calibration - current;
    difference_ = std::fabs(difference);

    // A measurement needs automatic sweep, a gap of at least 10 degrees, a reading above 0 (a
    // failed read left -1) and a factory mode other than 1. The gap also keeps the divisor in
    // MeasureCoefficients away from 0.
    if (state_.GetTrigSweep() != kSweepAuto || std::fabs(difference) < kMeasureDifference || !(current > 0.0f) ||
        state_.GetFactoryMode() == 1) {
        ApplyStoredCoefficients(difference);
        return false;
    }
    return MeasureCoefficients(frontEnd, difference, current);
}

bool TempCompensation::MeasureCoefficients(TempMeasurementFrontEnd& frontEnd, float difference, float current)
{
    // Each return after this must call RestoreSettings, since the settings applied below replace
    // the saved ones.
    frontEnd.SaveSettings();
    frontEnd.ApplyQuietSetting();
    ChannelCodes min{};
    ChannelCodes max{};
    if (!frontEnd.AcquireMinMax(min, max) || !InputsQuiet(min, max)) {
        // Coefficients measured over a signal would spoil the calibration file.
        ApplyStoredCoefficients(difference);
        frontEnd.RestoreSettings();
        std::puts("Temperature measurement skipped: an input is not quiet");
        return false;
    }
    const ChannelCodes m1 = AverageOfTakes(frontEnd);
    frontEnd.ApplyReferenceSetting();
    const ChannelCodes m2 = AverageOfTakes(frontEnd);

    for (size_t ch = 0; ch < 2; ++ch) {
        ChannelWork& work = work_[ch];
        // With a difference of 10, m2 5 codes below centre and m1 20 codes below m2, a is 0.5 and
        // b is 20 * 4e-5 / 10 = 8e-5. The correction then comes back to 5, the offset just
        // measured.
        const float a = static_cast<float>(kCentrePosition - m2[ch]) / difference;
        const float b = static_cast<float>(m2[ch] - m1[ch]) * kReferenceVoltsPerCode / difference;
        work.a = a;
        work.b = b;
        work.productB = difference * b;
        work.m1 = m1[ch];
        work.m2 = m2[ch];
        // Only the stored a is smoothed: a new 0.8 over a stored 0.4 saves 0.25 * 0.8 + 0.75 * 0.4
        // = 0.5. The running correction uses the raw 0.8, and b is stored as measured.
        const double smoothed = kNewCoefficientWeight * a + (1.0 - kNewCoefficientWeight) * cali_.CoefficientA(ch);
        cali_.SetCoefficients(ch, static_cast<float>(smoothed), b);
        work.correction = RoundCorrection(static_cast<double>(difference) * a);
        outputs_.setChTempAdj(static_cast<int>(ch), work.correction);
        outputs_.postTempAdjEvent(static_cast<int>(ch), work.correction);
    }
    state_.SaveCaliData(false);
    frontEnd.RestoreSettings();

    std::printf("SelfTemperature = %f   CurrTemp = %f\n", static_cast<double>(state_.GetSelfCaliTemp()),
                static_cast<double>(current));
    std::printf("20v  %d   %d\n", m2[0], m2[1]);
    std::printf("1mv  %d   %d\n", m1[0], m1[1]);
    std::printf("RCoeff  %f   %f\n", static_cast<double>(work_[0].a), static_cast<double>(work_[1].a));
    std::printf("mvrefv  %f   %f\n", static_cast<double>(work_[0].b), static_cast<double>(work_[1].b));
    std::printf("\n");
    return true;
}

void TempCompensation::ThreadStep()
{
    float celsius = 0.0f;
    // The sensor is read before the lock is taken, so a slow read does not hold up other users of
    // the mutex.
    const bool read = ReadCelsius(celsius);

    const std::lock_guard lock(mutex_);
    const bool selfCaliRunning = (state_.GetFuncActive() & kSelfCaliRunningBit) != 0;
    // Zero corrections during self-calibration keep earlier offsets out of what it measures. This
    // comes before the reading checks, so a failed read does not prevent it.
    if (selfCaliRunning) {
        SetCorrections(0, 0);
        return;
    }
    if (!read || !(celsius > 0.0f)) {
        std::printf("not get temp, err %d\r\n", 0);
        return;
    }
    if (celsius > kMaxPlausibleCelsius)
        return;

    state_.SetCurrTemp(celsius);
    const float difference = state_.GetSelfCaliTemp() - celsius;
    difference_ = difference;
    if (std::trunc(celsius) == std::trunc(lastCelsius_) || state_.IsDebugMsgOn() != 1)
        return;

    for (ChannelWork& work : work_) {
        work.correction = RoundCorrection(static_cast<double>(difference) * work.a);
        work.productB = difference * work.b;
    }
    SetCorrections(work_[0].correction, work_[1].correction);
    // Both channels get their correction, but an event is posted only for channels that are on: a
    // mask of 2 posts for the second alone.
    const uint16_t onMask = state_.GetSourceOnMask();
    for (int ch = 0; ch < 2; ++ch)
        if (onMask & (1u << ch))
            outputs_.postTempAdjEvent(ch, work_[static_cast<size_t>(ch)].correction);
}

// Never returns. Each step releases the lock before the sleep.
void TempCompensation::RunThread(Clock& clock)
{
    for (;;) {
        ThreadStep();
        clock.SleepFor(kThreadPeriodMs);
    }
}

// Any channel other than 1 gives the first channel's values.
ChannelTemperatureValues TempCompensation::ChannelValues(int channel) const
{
    const ChannelWork& work = work_[channel == 1 ? 1 : 0];
    return {work.correction, work.m2, work.m1, work.a, work.b, work.productB};
}
