/*
 * Implements the front end that the temperature compensation drives, on borrowed references and
 * one saved set of user settings. The saved fields mean something only after SaveSettings, and a
 * second save overwrites the first, so saves must not be nested.
 */
#pragma once
// The start-up temperature measurement on the instrument's own vertical and horizontal
// systems and acquisition core.

#include <array>
#include <cstdint>

#include "app/temp_measurement.h"

class DsoCore;
class FpgaBus;
class ParamStore;
class SysRunState;
class SysTools;
class Xsystem;
class Ysystem;

class InstrumentTempMeasurement final : public TempMeasurementFrontEnd {
public:
    InstrumentTempMeasurement(Ysystem& vertical, Xsystem& horizontal, DsoCore& core, FpgaBus& bus, SysRunState& state,
                              SysTools& tools, ParamStore& params);

    void SaveSettings() override;
    void ApplyQuietSetting() override;
    void ApplyReferenceSetting() override;
    // False when the acquisition failed.
    bool AcquireMinMax(ChannelCodes& min, ChannelCodes& max) override;
    void AcquireMeans(ChannelCodes& means) override;
    void RestoreSettings() override;

private:
    struct ChannelSettings {
        int scaleIndex = 0;
        int position = 0;
        int coupling = 0;
    };

    void SetBothChannels(int scaleIndex);
    // Expects the channel's position and scale to be set already.
    void ReapplyChannel(int ch);
    void SettleWait();

    Ysystem& vertical_;
    Xsystem& horizontal_;
    DsoCore& core_;
    FpgaBus& bus_;
    SysRunState& state_;
    SysTools& tools_;
    ParamStore& params_;
    // Bit n set means channel n was on when the settings were saved.
    uint16_t onMask_ = 0;
    int64_t trigPos_ = 0;
    int timebaseIndex_ = 0;
    std::array<ChannelSettings, 2> channels_{};
};
