#pragma once
// What the calibration and auto set-up routines need of the SYSTEM page: run/stop, the
// trigger-level auto-set, the horizontal knob, the raw ADC capture test and a channel's
// measured amplitude. The page implements it; nothing here knows the page.

#include <cstdint>

class AcquisitionControl {
public:
    // As the RUN/STOP key (code 91) with its value.
    virtual void RunStop(int32_t code, int32_t value) = 0;
    // The trigger level to the middle of the trigger source's signal.
    virtual void TriggerLevelAutoSet() = 0;
    // The time-base and horizontal-position knobs (codes 73..78, 277); keyFlags 0 for a key
    // press or a command, non-zero for a turned knob.
    virtual void HorizontalKnob(int32_t code, int32_t count, uint32_t keyFlags) = 0;
    // One raw capture into the display raster: 1 clean, -1 time-out or bad capture.
    virtual int16_t AdcCaptureTest() = 0;
    // The amplitude of channel ch in the measure page's scaled form (a 300 mV input reads 300).
    virtual float MeasureAmplitude(int32_t ch) = 0;

protected:
    ~AcquisitionControl() = default;
};
