#pragma once
// The serial-bus trigger settings as the bus programmers read them, taken from the five bus
// records of the trigger record, which TriggerApply keeps up to date. Settings the records do
// not name stay 0.

#include "acquisition/trigger/bus_trigger_settings.h"

class SysRunState;
class Xsystem;

class BusRecordSettings final : public BusTriggerSettingsSource {
public:
    BusRecordSettings(const SysRunState& state, const Xsystem& horizontal) : state_(state), horizontal_(horizontal) {}

    Rs232TriggerSettings Rs232() const override;
    I2cTriggerSettings I2c() const override;
    SpiTriggerSettings Spi() const override;
    CanTriggerSettings Can() const override;
    LinTriggerSettings Lin() const override;
    double Ch1SampleRate() const override;

private:
    const SysRunState& state_;
    const Xsystem& horizontal_;
};
