#pragma once
// Temperature compensation of the channel offsets: the sensor, the start-up adjustment that
// may re-measure the temperature coefficients, and the once-a-second thread step.

#include <array>
#include <cstdint>
#include <functional>

#include "framework/draw/temperature_diagnostics_source.h"

class CaliData;
class Clock;
class SysMutex;
class SysRunState;
class TempMeasurementFrontEnd;
class TempSensor;

// Halves away from zero, saturated to the 32-bit range (a garbage calibration temperature
// must not overflow the conversion).
int32_t RoundCorrection(double value);

class TempCompensation final : public TemperatureDiagnosticsSource {
public:
    struct Outputs {
        std::function<void(int channel, int32_t correction)> setChTempAdj;
        // Event 177 of the SYSTEM page.
        std::function<void(int channel, int32_t correction)> postTempAdjEvent;
    };

    TempCompensation(TempSensor& sensor, SysRunState& state, CaliData& cali, SysMutex& mutex, Outputs outputs);

    void OpenTempSensor();
    // Takes `mutex` for its whole run. True when the coefficients were measured and saved.
    bool StartupTempAdjust(TempMeasurementFrontEnd& frontEnd);
    // One pass of the thread, without its sleep.
    void ThreadStep();
    // The thread body: a step a second, for ever.
    [[noreturn]] void RunThread(Clock& clock);

    // Under _SysMutex, as the drawer calls it.
    ChannelTemperatureValues ChannelValues(int channel) const override;

private:
    struct ChannelWork {
        float a = 0.0f;
        float b = 0.0f;
        float productB = 0.0f;
        int32_t m1 = 0;
        int32_t m2 = 0;
        int32_t correction = 0;
    };

    // Degrees Celsius; nothing when there is no sensor or the read failed.
    bool ReadCelsius(float& celsius);
    void ApplyStoredCoefficients(float difference);
    void SetCorrections(int32_t ch1, int32_t ch2);
    bool MeasureCoefficients(TempMeasurementFrontEnd& frontEnd, float difference, float current);

    TempSensor& sensor_;
    SysRunState& state_;
    CaliData& cali_;
    SysMutex& mutex_;
    Outputs outputs_;
    // Guarded by mutex_; lastCelsius_ is the thread's alone.
    float difference_ = 0.0f;
    std::array<ChannelWork, 2> work_{};
    float lastCelsius_ = 0.0f;
};
