#pragma once
// The FFT display record: the texts the FFT view and the math readout draw (frequencies of the
// span, the seven levels, the scale label) and the span label of the split layout.

#include <array>
#include <string>

#include "framework/draw/fft_display_record_provider.h"

class FftDisplayRecord final : public FftDisplayRecordProvider {
public:
    std::string StartText() const override { return start; }
    std::string CentreText() const override { return centre; }
    std::string EndText() const override { return end; }
    std::string LevelValueText(int index) const override;
    std::string LevelUnitText(int index) const override;
    std::string ScaleLabelText() const override { return scaleLabel; }

    std::string start;
    std::string centre;
    std::string end;
    std::array<std::string, kLevelCount> levelValues;
    std::array<std::string, kLevelCount> levelUnits;
    std::string scaleLabel;
    std::string spanLabel;
    // Set by every change that needs the FFT texts drawn again.
    bool updated = false;
};
