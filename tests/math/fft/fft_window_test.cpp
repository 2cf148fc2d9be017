/*
 * Checks window coefficients at known points and the refusal of bad arguments. The vectors start
 * at -5, a value that none of these windows produces, so a coefficient that was skipped or written
 * by mistake shows up.
 */
#include "math/fft/fft_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t kLength = 8192;

struct WindowCase {
    int32_t type;
    float ends;
    float middle;
};

TEST(FftWindowTest, EndsAndMiddleOfEveryWindow)
{
    // Hamming ends at 0.54 - 0.46 = 0.08. The flat top dips just below zero at its ends, so
    // coefficients can be negative.
    const WindowCase cases[] = {
        {fft_window::kHamming, 0.08F, 1.0F},      {fft_window::kBlackman, 0.0F, 1.0F},
        {fft_window::kRectangular, 1.0F, 1.0F},   {fft_window::kHann, 0.0F, 1.0F},
        {fft_window::kFlatTop, -0.000421F, 1.0F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<float> w(kLength, -5.0F);
        ASSERT_EQ(BuildFftWindow(w, c.type, kLength), 0);
        EXPECT_NEAR(w.front(), c.ends, 1e-5);
        EXPECT_NEAR(w.back(), c.ends, 1e-5);
        // With an even length the centre falls between coefficients 4095 and 4096, so both are
        // checked.
        EXPECT_NEAR(w[kLength / 2 - 1], c.middle, 1e-5);
        EXPECT_NEAR(w[kLength / 2], c.middle, 1e-5);
        // Symmetric about the middle, to the float angles' rounding.
        EXPECT_NEAR(w[1000], w[kLength - 1 - 1000], 1e-5);
    }
}

TEST(FftWindowTest, FillsOnlyTheGivenLength)
{
    std::vector<float> w(16, -5.0F);
    ASSERT_EQ(BuildFftWindow(w, fft_window::kHann, 8), 0);
    EXPECT_NEAR(w[7], 0.0F, 1e-6);
    EXPECT_FLOAT_EQ(w[8], -5.0F);
}

TEST(FftWindowTest, OnePointWindowIsFinite)
{
    // First and last point coincide here, so length - 1 is 0 and must not turn the angle into a
    // NaN.
    std::vector<float> w(1, -5.0F);
    ASSERT_EQ(BuildFftWindow(w, fft_window::kHamming, 1), 0);
    EXPECT_FLOAT_EQ(w[0], 0.08F);
}

TEST(FftWindowTest, BadTypeOrLengthLeavesTheCoefficients)
{
    struct Case {
        int32_t type;
        int32_t length;
        size_t size;
    };
    // In order: two types outside 0 to 4, two lengths below 1, one length past 1'048'576, and one
    // longer than its buffer.
    const Case cases[] = {
        {5, 8192, 8192}, {-1, 8192, 8192}, {0, 0, 8192}, {0, -3, 8192}, {0, 1'048'577, 1'048'577}, {0, 9000, 8192},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.length);
        std::vector<float> w(c.size, -5.0F);
        EXPECT_EQ(BuildFftWindow(w, c.type, c.length), -1);
        EXPECT_FLOAT_EQ(w.front(), -5.0F);
        EXPECT_FLOAT_EQ(w.back(), -5.0F);
    }
}

}  // namespace
