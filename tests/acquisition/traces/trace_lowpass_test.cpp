/*
 * Runs LowPassFrame in place over a synthetic record and judges the filter by what is left in the
 * frame: flat level, pass-band gain, rejection of fast signals, saturation at the code limits, and
 * the bytes behind the record. Each test fills the frame first, filters once with the shared
 * scratch buffer, and then reads the same frame back.
 */
#include "acquisition/traces/trace_lowpass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "acquisition/capture/dso_buffers.h"

namespace {

class LowPassTest : public ::testing::Test {
protected:
    LowPassTest() : frame(kSampleBufBytes, 0), scratch(kTraceScratchBytes, 0) {}

    // Writes the first kRecordSamples bytes and leaves the rest alone. The amplitude must stay at
    // 127 or less for the codes around 128 to fit a byte.
    void Sine(double period, double amplitude)
    {
        for (size_t i = 0; i < kRecordSamples; ++i)
            frame[i] = static_cast<uint8_t>(std::lround(128 + amplitude * std::sin(2 * std::numbers::pi * i / period)));
    }
    // Largest distance from 128 over the middle of the frame.
    int Swing() const
    {
        // The first 200 samples and those from 6800 on are left out, so effects at the ends of the
        // record do not count.
        int swing = 0;
        for (size_t i = 200; i < 6800; ++i)
            swing = std::max(swing, std::abs(frame[i] - 128));
        return swing;
    }

    std::vector<uint8_t> frame;
    std::vector<uint8_t> scratch;
};

TEST_F(LowPassTest, KeepsAFlatFrame)
{
    std::fill(frame.begin(), frame.begin() + kRecordSamples, 77);
    LowPassFrame(frame, scratch);
    EXPECT_TRUE(std::all_of(frame.begin(), frame.begin() + kRecordSamples, [](uint8_t v) { return v == 77; }));
}

// Unity gain in the pass band: a slow signal keeps its amplitude, it is not doubled.
TEST_F(LowPassTest, PassesASlowSignalAtItsAmplitude)
{
    Sine(200.0, 60.0);
    LowPassFrame(frame, scratch);
    EXPECT_NEAR(Swing(), 60, 2);
}

TEST_F(LowPassTest, RemovesNoiseNearTheSampleRate)
{
    // A period of 2.5 samples is 0.4 of the sample rate. Unfiltered, the samples would reach 60 x
    // sin(72°), about 57 codes from 128, so a swing of 1 means the signal is gone.
    Sine(2.5, 60.0);
    LowPassFrame(frame, scratch);
    EXPECT_LE(Swing(), 1);
}

// The ringing of a full-scale edge saturates instead of wrapping to the other end.
TEST_F(LowPassTest, SaturatesTheRingingOfAFullScaleSquare)
{
    for (size_t i = 0; i < kRecordSamples; ++i)
        frame[i] = (i / 200) % 2 == 0 ? 0 : 255;
    LowPassFrame(frame, scratch);
    for (size_t i = 0; i < kRecordSamples; ++i) {
        const size_t intoHalf = i % 200;
        // The 20 samples on either side of an edge are the transition itself and are not judged.
        // Further in, an undershoot that wrapped would read near 255 in a low half and fail the
        // bound of 20.
        if (intoHalf < 20 || intoHalf >= 180)
            continue;
        if ((i / 200) % 2 == 0) {
            EXPECT_LT(frame[i], 20) << i;
        } else {
            EXPECT_GT(frame[i], 235) << i;
        }
    }
}

TEST_F(LowPassTest, LeavesTheBytesBeyondTheFrame)
{
    std::fill(frame.begin() + kRecordSamples, frame.end(), 9);
    Sine(200.0, 60.0);
    LowPassFrame(frame, scratch);
    EXPECT_TRUE(std::all_of(frame.begin() + kRecordSamples, frame.end(), [](uint8_t v) { return v == 9; }));
}

}  // namespace
