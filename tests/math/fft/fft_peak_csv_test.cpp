/*
 * Checks the text of the peak table, where a frequency is the column times hzPerColumn plus
 * startBin times hzPerBin.
 */
#include "math/fft/fft_peak_csv.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FftPeakCsvTest, HeadersThenOneLineAPeak)
{
    FftReadoutScale scale;
    scale.hzPerBin = 6.103515625;
    scale.hzPerColumn = 4096 * 6.103515625 / 700;
    scale.unitsPerCode = 1.0 / 25;
    EXPECT_EQ(BuildPeakCsv({}, scale), "FFT\nID,Freq,Amp\n");
    // 28 x 25000 / 700 = 1000 Hz, and (144.875 - 127) / 25 = 0.715.
    const std::vector<FftPeak> peaks{{144.875F, 28}, {127.0F, 0}};
    EXPECT_EQ(BuildPeakCsv(peaks, scale), "FFT\nID,Freq,Amp\n1,1.000000e+03,7.150000e-01,\n2,0.000000e+00,0.000000e+00,\n");
    scale.startBin = 10;
    EXPECT_EQ(BuildPeakCsv(std::vector<FftPeak>{{127.0F, 0}}, scale), "FFT\nID,Freq,Amp\n1,6.103516e+01,0.000000e+00,\n");
}

}  // namespace
