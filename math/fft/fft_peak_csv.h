#pragma once
// The readout of FFT peaks: a column's frequency, a level's amplitude, and the text export of
// the peak list ("FFT", "ID,Freq,Amp", then one "id,freq,amp," line a peak).

#include <cstdint>
#include <span>
#include <string>

#include "math/fft/fft_peaks.h"

struct FftReadoutScale {
    double hzPerColumn = 0.0;
    double hzPerBin = 0.0;
    int32_t startBin = 0;
    float position = 127.0F;  // P, the math position
    double unitsPerCode = 0.0;  // S: volts or decibels a division / 25

    double Frequency(int32_t column) const;
    double Amplitude(float level) const;
};

// The amplitudes are in volts whatever the vertical type: clients parse this format.
std::string BuildPeakCsv(std::span<const FftPeak> peaks, const FftReadoutScale& scale);
