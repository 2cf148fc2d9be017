// The XY cursors over settable vertical and horizontal systems: the readout texts the queries
// read, the points drawn in the plot, and the polar form, units and ratios of the panel.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "acquisition/capture/acquired_frames.h"
#include "core/state/sys_run_info.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/image_cache.h"
#include "framework/fonts/font_store.h"
#include "measure/cursor/cursor_draw.h"
#include "measure/cursor/cursor_xy_text.h"
#include "platform/clock.h"
#include "screen_layer.h"
#include "support/readout_fakes.h"

namespace {

// Covers the XY display in two parts. The fixture sets both XY traces and the cursor positions,
// draws cursors and readout, and reads the layer's texts; the last two tests call the text
// functions directly. The texts come in groups of three, for line A, line B and their difference:
// time first, then CH1, CH2, radius, angle, product and ratio. Colour 0xFF8A14 finds the markers
// of the time kind in the plot.
constexpr uint32_t kTimeColour = 0xFF8A14;
constexpr int kTimeIndexOf1us = 12;

class NoFrames final : public AcquiredFrames {
public:
    void SetNewFrame() override {}
    // One frame is reported, so the readout has captured data to show.
    uint32_t GetFrameCount() const override { return 1; }
};

class CursorXyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fonts_.LoadAsciiFonts(SCOPE_DATA_DIR "/HarmonyFont");
        horizontal_.timebase.fill(kTimeIndexOf1us);
        horizontal_.horizOffset = 0;
        vertical_.realScale.fill(1.0f);
        vertical_.acqPos.fill(127);
        // Puts the XY cursors inside the plot. Their defaults are zero, and a test that turns a
        // cursor column into a trace index by taking off 50 would go below the array.
        layer_->InitLayout();
        layer_->GetCursorParams()->timeBaseMode = 1;
        // With the position at 127 and 25 codes a volt, 152 is (152 - 127) / 25 = 1 V and 102 is
        // -1 V.
        Fill(_cursor_draw::kXyTraceCh1, 152);  // 1 V
        Fill(_cursor_draw::kXyTraceCh2, 102);  // -1 V
    }
    void Fill(int copy, uint16_t code)
    {
        for (uint16_t& point : layer_->TraceCopy(copy))
            point = code;
    }
    const std::array<std::string, _cursor_draw::kReadoutTexts>& Readout(int xyType)
    {
        // The layout kNotYt goes with the XY kind in the last but one field: 0 for the time kind,
        // 1 for the amplitude kind. The YT types and the source mask stay 0.
        const CursorReadoutInputs in{state_, horizontal_, vertical_, frames_, math_, cursor_layout::kNotYt, 0, 0, xyType, 0};
        // Markers in the plot come from this call and the texts from the next, so one Readout
        // serves both sorts of test.
        layer_->DrawXyCursors(*screen_, in);
        layer_->DrawXyReadout(*screen_, in);
        return layer_->GetReadoutTexts();
    }
    CursorParams& Params() { return *layer_->GetCursorParams(); }

    FontStore fonts_;
    ImageCache pictures_;
    std::unique_ptr<_cursor_draw> layer_ = std::make_unique<_cursor_draw>(pictures_, &fonts_);
    std::unique_ptr<ScreenLayer> screen_ = std::make_unique<ScreenLayer>(&fonts_);
    std::unique_ptr<_SysRunInfo> info_ = std::make_unique<_SysRunInfo>();
    ManualClock clock_{0};
    SysRunState state_{*info_, clock_};
    FakeHorizontal horizontal_;
    FakeScaleVertical vertical_;
    NoFrames frames_;
    NoLogicMath math_;
};

TEST_F(CursorXyTest, TheTimeKindReadsBothChannelsAtTheLines)
{
    const auto& texts = Readout(0);
    EXPECT_EQ(texts[3], "1.000000e+00");
    EXPECT_EQ(texts[5], "0.000000e+00");
    EXPECT_EQ(texts[6], "-1.000000e+00");
    EXPECT_EQ(texts[9], "1.414214e+00");        // radius
    // The angle of (1, -1) is -45 degrees. Only the leading digits are compared, which leaves room
    // for rounding in the conversion.
    EXPECT_EQ(texts[12].substr(0, 5), "-4.50");  // atan2 in degrees
    EXPECT_EQ(texts[15], "-1.000000e+00");       // product
    EXPECT_EQ(texts[18], "-1.000000e+00");       // ratio
    EXPECT_EQ(layer_->XyValues()[1].b, -1.0);
}

TEST_F(CursorXyTest, AnInvalidCh1PointUnderLineAShowsNoValueWhereItCounts)
{
    // Only CH1 under line A loses its value. Its A and difference texts go, and so do those of
    // radius, angle, product and ratio, which need both channels. CH2 and everything at line B
    // stay.
    layer_->TraceCopy(_cursor_draw::kXyTraceCh1)[Params().xyTimeXA - 50] = 0;
    const auto& texts = Readout(0);
    for (const size_t none : {3u, 5u, 9u, 11u, 12u, 14u, 15u, 17u, 18u, 20u})
        EXPECT_EQ(texts[none], "***") << none;
    for (const size_t shown : {4u, 6u, 7u, 8u, 10u, 13u, 16u, 19u})
        EXPECT_NE(texts[shown], "***") << shown;
    EXPECT_EQ(layer_->XyValues()[0].validA, 0);
    EXPECT_EQ(layer_->XyValues()[0].validDelta, 0);
}

TEST_F(CursorXyTest, TimeMarkersAppearOnlyForCodesInsideThePlot)
{
    // The limits themselves are outside: 28 to 226 draws and 27 or 227 does not. CH2 stays at 102,
    // inside the plot, so CH1 alone can suppress the markers.
    for (const auto& [code, drawn] : {std::pair{uint16_t{27}, false}, std::pair{uint16_t{28}, true},
                                      std::pair{uint16_t{226}, true}, std::pair{uint16_t{227}, false}}) {
        // A fresh screen for each code, or markers of an earlier one would still be found.
        screen_ = std::make_unique<ScreenLayer>(&fonts_);
        Fill(_cursor_draw::kXyTraceCh1, code);
        Readout(0);
        EXPECT_EQ(screen_->AnyIn(160, 450, 40, 334, kTimeColour), drawn) << code;
    }
}

TEST_F(CursorXyTest, HertzInTheTimeRowKeepsTheSignAndHasNoValueAtZero)
{
    // Time is counted from column 400 here, so line A at 300 is two divisions early: 1 / -2 µs =
    // -500000 Hz. The difference of 2 µs gives a positive frequency.
    Params().xyXUnit = 1;
    Params().xyTimeXA = 300;  // -2 µs
    Params().xyTimeXB = 400;  // 0
    const auto& texts = Readout(0);
    EXPECT_EQ(texts[0], "-5.000000e+05");
    EXPECT_EQ(texts[1], "*");
    EXPECT_EQ(texts[2], "5.000000e+05");
}

TEST_F(CursorXyTest, TheAmplitudeKindOnTheCentreHasNoRatio)
{
    // Column 190 is the centre of the plot and reads 0 for CH1, which is the divisor of the ratio.
    Params().xyAmpXA = 190;
    vertical_.ch[0].pos = 127;
    // Must be a reference: the test writes a text before drawing and later checks that the layer
    // has left it alone.
    auto& texts = layer_->GetReadoutTexts();
    texts[0] = "kept";
    Readout(1);
    EXPECT_EQ(texts[0], "kept");  // the time row is not this kind's
    EXPECT_EQ(texts[3], "0.000000e+00");
    EXPECT_EQ(texts[18], "*");
    // 90 degrees is scaled by pi / 3.1416, which gives 89.99979.
    EXPECT_EQ(texts[12], "8.999979e+01");  // straight up, with pi as 3.1416
}

TEST(XyTextTest, PolarFormAndItsOrigin)
{
    const PolarPoint down = ToPolar(0, -1);
    EXPECT_DOUBLE_EQ(down.radius, 1.0);
    EXPECT_EQ(XyAngle(down.degrees).shown, "-90.0\xB0");
    // The origin has a radius but no direction, so ToPolar leaves the angle empty and both texts
    // become "***".
    const PolarPoint origin = ToPolar(0, 0);
    EXPECT_EQ(origin.radius, 0.0);
    EXPECT_FALSE(origin.degrees.has_value());
    EXPECT_EQ(XyAngle(origin.degrees).shown, "***");
    EXPECT_EQ(XyAngle(origin.degrees).stored, "***");
}

TEST(XyTextTest, UnitsOfProductsAndRatios)
{
    constexpr int kV = 0, kA = 1, kW = 2, kU = 3;
    // Equal volts give VV, volts and amperes in either order give W, and other pairs fall back to
    // U.
    EXPECT_EQ(XyProduct(1.5e-3, kV, kV, false).shown, "1.5mVV");
    EXPECT_EQ(XyProduct(2.0, kV, kA, false).shown, "2.0W");
    EXPECT_EQ(XyProduct(2.0, kA, kV, false).shown, "2.0W");
    EXPECT_EQ(XyProduct(2.0, kV, kW, false).shown, "2.0U");
    // The last argument turns the prefixes off, so two million is written out in full instead of
    // as 2.0M.
    EXPECT_EQ(XyProduct(2e6, kV, kV, true).shown, "2000000.0VV");
    EXPECT_EQ(XyProduct(2e6, kV, kU, true).shown, "2000000.0U");
    EXPECT_EQ(XyProduct(2e6, kV, kV, false).shown, "2.0MVV");
    EXPECT_EQ(XyRatio(1.5e-3, 1.0, kV, kV).shown, "1.5mV/V");
    // The order of the units counts for a ratio: V with W gives A, but W with V gives U.
    EXPECT_EQ(XyRatio(2.0, 1.0, kV, kW).shown, "2.0A");
    EXPECT_EQ(XyRatio(2.0, 1.0, kW, kV).shown, "2.0U");
    // A divisor of 9e-6 is taken as zero. The panel shows "***" while the stored text is "*", so
    // the two must not be swapped.
    const XyValueText tiny = XyRatio(1.0, 9e-6, kV, kV);
    EXPECT_EQ(tiny.shown, "***");
    EXPECT_EQ(tiny.stored, "*");
}

}  // namespace
