#pragma once
// The texts of the FFT display record that the graticule labels an FFT view with and the math
// readout shows. The math side keeps the record; the drawer only reads it while an FFT is shown.

#include <string>

class FftDisplayRecordProvider {
public:
    static constexpr int kLevelCount = 7;

    virtual ~FftDisplayRecordProvider() = default;
    virtual std::string StartText() const = 0;
    virtual std::string CentreText() const = 0;
    virtual std::string EndText() const = 0;
    // Level row 0 (top) .. kLevelCount - 1: its value and its unit.
    virtual std::string LevelValueText(int index) const = 0;
    virtual std::string LevelUnitText(int index) const = 0;
    // Volts or decibels a division, the sample rate and hertz a division, for the math readout.
    virtual std::string ScaleLabelText() const = 0;
};
