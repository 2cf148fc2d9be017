/*
 * Turns peak columns and screen levels back into frequencies and amplitudes and prints them as
 * numbered text lines.
 */
#include "math/fft/fft_peak_csv.h"

#include <array>
#include <cstdio>

double FftReadoutScale::Frequency(int32_t column) const
{
    // Column 3 at 10 Hz a column, from bin 20 at 5 Hz a bin, gives 30 + 100 = 130 Hz.
    return column * hzPerColumn + startBin * hzPerBin;
}

double FftReadoutScale::Amplitude(float level) const
{
    return static_cast<double>(level - position) * unitsPerCode;
}

std::string BuildPeakCsv(std::span<const FftPeak> peaks, const FftReadoutScale& scale)
{
    std::string text = "FFT\nID,Freq,Amp\n";
    std::array<char, 96> line{};
    int id = 0;
    for (const FftPeak& peak : peaks) {
        std::snprintf(line.data(), line.size(), "%d,%e,%e,\n", ++id, scale.Frequency(peak.column),
                      scale.Amplitude(peak.level));
        text += line.data();
    }
    return text;
}
