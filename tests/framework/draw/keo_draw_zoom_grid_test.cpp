/*
 * Calls the drawer's grid and zoom mark methods directly and probes single pixels of layer 1,
 * without composing a whole screen. The fixture supplies a fresh rig per test, so pixels from one
 * test cannot satisfy another. Most probes come in pairs, a lit dot and a dark neighbour, which
 * pins both the position and the spacing of the dots.
 */
#include <gtest/gtest.h>

#include "framework/draw/zoom_span_source.h"
#include "keo_screen_rig.h"

namespace {

constexpr uint32_t kGrid = 0x808080;
constexpr uint32_t kZoomMark = 0x616161;

class FixedZoomSpan : public ZoomSpanSource {
public:
    explicit FixedZoomSpan(ZoomSpan span) : span_(span) {}
    ZoomSpan GetZoomSpan() const override { return span_; }

private:
    ZoomSpan span_;
};

struct Dot {
    int row;
    int col;
    bool lit;
};

class KeoDrawZoomGridTest : public ::testing::Test {
protected:
    // A dot with lit false passes on any colour but the grid grey, so it does not prove that the
    // pixel is black.
    void ExpectDots(const std::vector<Dot>& dots)
    {
        for (const Dot& d : dots)
            EXPECT_EQ(rig_.At(1, d.row, d.col) == kGrid, d.lit) << d.row << ", " << d.col;
    }

    KeoScreenRig rig_;
};

TEST_F(KeoDrawZoomGridTest, ZoomWindowsCarryTheirCentreLinesAndDivisions)
{
    rig_.drawer->DrawZoomGrid();
    ExpectDots({{92, 55, true},   {93, 55, true},   {94, 55, true},   {91, 55, false}, {95, 55, false},
                {33, 401, true},  {40, 401, true},  {36, 401, false}, {48, 55, true},  {63, 55, true},
                {45, 100, true},  {49, 100, true},  {43, 100, false}, {304, 55, true}, {306, 55, true},
                {200, 55, true},  {235, 55, true},  {201, 55, false}});
}

TEST_F(KeoDrawZoomGridTest, XYSquareMovesLeftWhileCursorsAreOn)
{
    struct Case {
        int16_t cursorOn;
        int centreCol;
    };
    // A new rig per case keeps the dots of the first square out of the second one's layer.
    for (const Case c : {Case{0, 400}, Case{1, 190}}) {
        KeoScreenRig rig;
        KeoViewState view;
        view.cursorOn = c.cursorOn;
        rig.drawer->SetView(view);
        rig.drawer->SetGridBrightness(64);
        rig.drawer->DrawXYGrid();
        EXPECT_EQ(rig.At(1, 165, c.centreCol), kGrid) << c.cursorOn;
        EXPECT_EQ(rig.At(1, 172, c.centreCol), kGrid) << c.cursorOn;
        EXPECT_EQ(rig.At(1, 170, c.centreCol), 0u) << c.cursorOn;
        // The probe sits 5 columns inside a point 140 left of the centre: 400 gives column 265 and
        // 190 gives column 55.
        EXPECT_EQ(rig.At(1, 305, c.centreCol - 140 + 5), kGrid) << c.cursorOn;
        EXPECT_EQ(rig.At(1, 200, c.centreCol - 140 + 5), kGrid) << c.cursorOn;
        EXPECT_EQ(rig.At(1, 93, 55), kGrid) << c.cursorOn;
    }
}

TEST_F(KeoDrawZoomGridTest, GridTypeThreeLeavesTheZoomWindowsEmpty)
{
    KeoViewState view;
    view.gridType = 3;
    rig_.drawer->SetView(view);
    rig_.drawer->DrawZoomGrid();
    rig_.drawer->DrawXYGrid();
    ExpectDots({{93, 55, false}, {305, 55, false}, {305, 405, false}});
}

TEST_F(KeoDrawZoomGridTest, SpanEdgesAreMarkedInTheMainWindow)
{
    rig_.drawer->DrawZoomMarks();
    EXPECT_EQ(rig_.At(1, 40, 100), 0u) << "no span source, no marks";

    // The inputs hold the span source by pointer, so it has to stay alive until the marks are
    // drawn.
    const FixedZoomSpan span({100, 900});
    KeoScreenInputs inputs;
    inputs.zoomSpan = &span;
    rig_.drawer->SetScreenInputs(inputs);
    rig_.drawer->DrawZoomMarks();
    // Span start 100 is expected at column 100, but end 900 at column 755 with 756 still black.
    // Both marks fill rows 40 to 146.
    for (const int col : {100, 755}) {
        EXPECT_EQ(rig_.At(1, 39, col), 0u) << col;
        EXPECT_EQ(rig_.At(1, 40, col), kZoomMark) << col;
        EXPECT_EQ(rig_.At(1, 146, col), kZoomMark) << col;
        EXPECT_EQ(rig_.At(1, 147, col), 0u) << col;
    }
    EXPECT_EQ(rig_.At(1, 90, 756), 0u);
}

}  // namespace
