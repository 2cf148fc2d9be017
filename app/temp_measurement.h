#pragma once
// The front-end side of the start-up temperature measurement: the two settings it measures
// at, the samples it takes and the instrument's own settings around it.

#include <array>
#include <cstdint>

using ChannelCodes = std::array<int32_t, 2>;

class TempMeasurementFrontEnd {
public:
    virtual ~TempMeasurementFrontEnd() = default;

    // Keeps the settings the measurement changes and arms acquisition 0.
    virtual void SaveSettings() = 0;
    // Both channels on at position 127: the quiet-input setting (volts/div index 3, DC
    // coupling) and the reference setting (index 16); each ends after its settle wait.
    virtual void ApplyQuietSetting() = 0;
    virtual void ApplyReferenceSetting() = 0;
    // False when no frame came.
    virtual bool AcquireMinMax(ChannelCodes& min, ChannelCodes& max) = 0;
    virtual void AcquireMeans(ChannelCodes& means) = 0;
    virtual void RestoreSettings() = 0;
};
