/*
 * Checks the clock, the temperature lines and the knob hint as drawn pixels. Where position
 * matters, the expected picture is not stored: the test draws the same text itself with the
 * drawer's own font calls on an empty layer and compares the two. The clock and temperature tests
 * call one draw method directly. The knob hint test runs full passes, because the hint depends on
 * the clock and on texts that an earlier redraw left in the drawer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/draw/temperature_diagnostics_source.h"
#include "keo_screen_rig.h"
#include "readout_rig.h"

namespace {

class FixedTemperatures : public TemperatureDiagnosticsSource {
public:
    ChannelTemperatureValues ChannelValues(int channel) const override
    {
        // The values depend on the channel alone: channel 0 gives 3, 120 and 125, channel 1 gives
        // 4, 121 and 124.
        return {3 + channel, 120 + channel, 125 - channel, 0.36, -0.0005, 0.01};
    }
};

class KeoDrawScreenTextsTest : public ::testing::Test {
protected:
    KeoDrawScreenTextsTest() { rig_.LoadFonts(); }

    // The pixels of a rectangle of a layer.
    std::vector<uint32_t> Area(int layer, int row0, int row1, int col0, int col1)
    {
        // Pixels are gathered row by row with exclusive ends, so two areas with the same bounds
        // compare position by position.
        std::vector<uint32_t> pixels;
        for (int row = row0; row < row1; ++row)
            for (int col = col0; col < col1; ++col)
                pixels.push_back(rig_.At(layer, row, col));
        return pixels;
    }
    void ClearLayer(int layer)
    {
        uint32_t* pixels = rig_.drawer->GetBuffer(static_cast<int16_t>(layer));
        std::fill(pixels, pixels + keo_draw::kPixels, 0u);
    }

    KeoScreenRig rig_;
};

TEST_F(KeoDrawScreenTextsTest, ClockWritesTwoDigitFieldsCentredInTheBottomBar)
{
    namespace sf = state_field;
    // Month, day, hour and minute have one digit each, so the padding to 03, 07, 09 and 05 shows.
    // The last field appears in neither line.
    const std::vector<uint32_t> stamp = {2026, 3, 7, 9, 5, 0};
    for (size_t i = 0; i < stamp.size(); ++i)
        rig_.Put(sf::kClockStamp.At(i), stamp[i]);
    rig_.drawer->DrawClock();
    // Taken before the layer is cleared, since the expected text is drawn into the same place.
    const std::vector<uint32_t> drawn = Area(2, 440, 480, 680, 800);

    ClearLayer(2);
    keo_draw& drawer = *rig_.drawer;
    // The size has to be set before the widths are measured, because each line starts half its
    // width left of column 765.
    drawer.SetFontSize(1);
    for (const auto& [row, text] : {std::pair{449, "09:05"}, std::pair{463, "2026.03.07"}})
        drawer.DrawText(row, 765 - drawer.TextWidth(keo_draw::kNarrowText, text) / 2, text, 0x808080, 2);
    EXPECT_EQ(drawn, Area(2, 440, 480, 680, 800));
    // Two blank areas would be equal as well, so the clock must have drawn something.
    EXPECT_NE(drawn, std::vector<uint32_t>(drawn.size(), 0u));
}

TEST_F(KeoDrawScreenTextsTest, TemperatureLinesNeedTheirSource)
{
    rig_.drawer->DrawTempDiagnostics();
    // The area has 190 rows and 350 columns; without a source all of it stays black.
    EXPECT_EQ(Area(1, 40, 230, 50, 400), std::vector<uint32_t>(190 * 350, 0u));

    const FixedTemperatures temperatures;
    KeoScreenInputs inputs;
    // The inputs hold an address, so the source is declared first and lives until the end of the
    // test.
    inputs.temperatures = &temperatures;
    rig_.drawer->SetScreenInputs(inputs);
    rig_.drawer->DrawTempDiagnostics();
    struct Line {
        int row;
        uint32_t colour;
    };
    for (const Line line : {Line{45, 0xE6E6E6}, Line{105, 0x01F801}, Line{125, 0xC70000}, Line{205, 0xE6E6E6}}) {
        const std::vector<uint32_t> area = Area(1, line.row, line.row + 18, 50, 400);
        EXPECT_TRUE(std::any_of(area.begin(), area.end(), [&](uint32_t p) { return TextColoured(p, line.colour); }))
            << line.row;
    }
}

TEST(KeoDrawKnobHintTest, ShowsTheTurnedKnobsTextForOneAndAHalfSeconds)
{
    namespace sf = state_field;
    struct Case {
        uint16_t kind;
        int64_t afterMs;
        bool shown;
    };
    // The hint is there at 1499 ms and gone at 1500. Kind 0 shows the scale text, kind 1 the time
    // base text, and kind 2 shows none.
    for (const Case c : {Case{0, 0, true}, Case{0, 1499, true}, Case{0, 1500, false}, Case{1, 0, true},
                         Case{1, 1499, true}, Case{2, 0, false}}) {
        ReadoutRig rig;
        rig.Put(sf::kSourceOnMask, uint16_t{3});
        rig.Put(sf::kChOnCount, int16_t{2});
        // This pass has to come before the knob turn, as the turn itself brings no text.
        rig.state->RequestRedraw();
        ASSERT_TRUE(rig.Pass());
        // The readouts of the redraw keep both texts.
        const std::string scale = rig.drawer->KnobHintScaleText();
        const std::string timebase = rig.drawer->KnobHintTimebaseText();
        ASSERT_FALSE(scale.empty());
        // With equal texts the comparison of ink columns could not tell which of them was shown.
        ASSERT_NE(scale, timebase);

        rig.state->NoteKnobTurn(c.kind);
        rig.clock.Advance(c.afterMs);
        // In the cases with no time passed the idle refresh is not due, so the mark is what makes
        // the pass draw.
        rig.drawer->SetWaveDirty();
        ASSERT_TRUE(rig.Pass());
        const std::pair<int, int> ink = rig.InkColumns(5, 315, 345, 150, 650, 0xE6E6E6);
        if (!c.shown) {
            // A first column of -1 means that no ink was found.
            EXPECT_EQ(ink.first, -1) << c.kind << " after " << c.afterMs;
            continue;
        }
        // The same text drawn where nothing else is shows where the hint must stand.
        const std::string& text = c.kind == 0 ? scale : timebase;
        rig.drawer->SetFontSize(7);
        const int width = rig.drawer->TextWidth(keo_draw::kNarrowText, text.c_str());
        rig.drawer->DrawText(320, 400 - width / 2, text.c_str(), 0xE6E6E6, 4);
        EXPECT_EQ(ink, rig.InkColumns(4, 315, 345, 150, 650, 0xE6E6E6)) << c.kind << " after " << c.afterMs;
    }
}

}  // namespace
