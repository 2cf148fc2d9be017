// The cursor layer's record accessors, tracking marks, lines and labels, drawn into a layer
// of their own.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "framework/draw/image_cache.h"
#include "framework/fonts/font_store.h"
#include "measure/cursor/cursor_draw.h"
#include "screen_layer.h"

namespace {

// Drives a _cursor_draw directly: a test sets the layer's cursor record and trace copies, draws
// into a ScreenLayer and looks for pixels of a known colour. Cursor lines are looked for in white
// and tracking marks in the colour of CH1. Pixels stay on a screen once drawn, so a test that
// expects an empty area after an earlier drawing uses a second ScreenLayer.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kCh1 = 0xFFCC00;

class CursorDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The layer and the screen already hold the address of fonts_ by now, because member
        // initialisers run before SetUp. The fonts are loaded into that same store.
        fonts_.LoadAsciiFonts(SCOPE_DATA_DIR "/HarmonyFont");
        fonts_.LoadFonts(SCOPE_DATA_DIR "/HarmonyFont");
    }

    // CH1 shown and carrying cursors, with `code` under both time cursors' marks.
    void PutMarkCode(uint8_t code)
    {
        // Filling the whole copy puts the code under both cursors wherever a test has moved them.
        for (uint16_t& point : layer_->TraceCopy(0))
            point = code;
    }

    CursorLineView TimeView() const
    {
        // Bit 0 stands for CH1 in both masks: sourceMask says which sources carry cursors,
        // sourceOnMask which are shown. A mark needs both.
        CursorLineView view;
        view.type = cursor_type::kTime;
        view.sourceMask = 1;
        view.sourceOnMask = 1;
        return view;
    }

    // Declared before layer_ and screen_, whose initialisers use them. Members are destroyed in
    // reverse order, so the fonts and pictures also outlive both users.
    FontStore fonts_;
    ImageCache pictures_;
    std::unique_ptr<_cursor_draw> layer_ = std::make_unique<_cursor_draw>(pictures_, &fonts_);
    std::unique_ptr<ScreenLayer> screen_ = std::make_unique<ScreenLayer>(&fonts_);
};

TEST_F(CursorDrawTest, AMissingSourceAnswersTheUnsetRecordWithoutBeingAdded)
{
    const CursorValueRecord record = layer_->GetSourceTimeValues(3);
    // The flags of the unset record read as valid, so a caller cannot recognise a missing source
    // by them, only by the value.
    EXPECT_EQ(record.validA, 1);
    EXPECT_EQ(record.validDelta, 1);
    EXPECT_EQ(record.a, 2.2250738585072014e-308);
    EXPECT_EQ(record.inverse, 2.2250738585072014e-308);
    EXPECT_EQ(layer_->GetSourceLevelValues(7).b, 2.2250738585072014e-308);
    EXPECT_EQ(layer_->GetReadoutRowCount(), 0);
}

TEST_F(CursorDrawTest, JoinedTextsHideTheTimeRowWhenAsked)
{
    // Has to be a reference, since the loop below fills the layer's own texts and not a copy.
    auto& texts = layer_->GetReadoutTexts();
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = std::to_string(i);
    EXPECT_EQ(layer_->JoinReadoutTexts(false), "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,");
    // Hiding replaces the first three texts by "*" instead of dropping them, so the other 18 keep
    // their places in the list.
    EXPECT_EQ(layer_->JoinReadoutTexts(true), "*,*,*,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,");
}

TEST_F(CursorDrawTest, TheRecordStartsWithItsDefaultsAndTheXyLayoutComesWithInitLayout)
{
    CursorParams copy;
    layer_->CopyCursorParams(copy);
    EXPECT_EQ(copy.lines[0].xA, 250);
    EXPECT_EQ(copy.xyAmpXA, 0);
    // InitLayout changes the layer's record only, so the copy has to be taken again to see the XY
    // positions.
    layer_->InitLayout();
    layer_->CopyCursorParams(copy);
    EXPECT_EQ(copy.xyAmpXA, 155);
    EXPECT_EQ(copy.xyTimeXB, 450);
}

TEST_F(CursorDrawTest, MarksSpanSixColumnsEachSideAndStayOnTheGrid)
{
    CursorLineSet& lines = layer_->GetCursorParams()->lines[0];
    // A mark covers the columns from x - 6 up to x + 5, cut to 50..749. A line at 50 keeps 50 to
    // 55, and one at 750 keeps 744 to 749. Code 127 lies on row 433 - 2 * (127 - 27) = 233.
    lines.screenXA = 50;
    lines.screenXB = 750;
    PutMarkCode(127);
    layer_->DrawTrackMarks(*screen_, TimeView());
    for (int col = 50; col <= 55; ++col)
        EXPECT_EQ(screen_->At(233, col), kCh1) << col;
    EXPECT_NE(screen_->At(233, 56), kCh1);
    for (int col = 744; col <= 749; ++col)
        EXPECT_EQ(screen_->At(233, col), kCh1) << col;
    EXPECT_NE(screen_->At(233, 743), kCh1);
    EXPECT_NE(screen_->At(233, 750), kCh1);
}

TEST_F(CursorDrawTest, CodesOffTheGridDrawNoMark)
{
    // The values lie just outside 27..227 and at both ends of the byte. None of them draws, so one
    // screen can serve the whole loop.
    for (const uint8_t code : {0, 26, 228, 255}) {
        PutMarkCode(code);
        layer_->DrawTrackMarks(*screen_, TimeView());
        EXPECT_FALSE(screen_->AnyIn(0, Draw::kRows, 0, Draw::kColumns, kCh1)) << int{code};
    }
    // The highest code that still draws shows that the loop above failed to draw because of its
    // codes: 433 - 2 * 200 = row 33.
    PutMarkCode(227);
    layer_->DrawTrackMarks(*screen_, TimeView());
    EXPECT_EQ(screen_->At(33, 250), kCh1);
}

TEST_F(CursorDrawTest, AHiddenCursorSourceFallsBackToTheFirstShownOne)
{
    layer_->GetCursorParams()->source = 3;  // MATH, switched off
    PutMarkCode(127);
    CursorLineView view = TimeView();
    // Source 3 carries cursors but its bit is missing in sourceOnMask, so the mark goes to CH1,
    // which has both bits.
    view.sourceMask = 1u | 1u << 3;
    layer_->DrawTrackMarks(*screen_, view);
    EXPECT_EQ(screen_->At(233, 250), kCh1);
    // Not marked when the fallback carries no cursors.
    ScreenLayer clean(&fonts_);
    // CH1 is still the first shown source but no longer carries cursors, so nothing is left to
    // mark.
    view.sourceMask = 1u << 3;
    layer_->DrawTrackMarks(clean, view);
    EXPECT_FALSE(clean.AnyIn(0, Draw::kRows, 0, Draw::kColumns, kCh1));
}

TEST_F(CursorDrawTest, LabelsMoveInsideTheWindowAtItsEdges)
{
    CursorParams& params = *layer_->GetCursorParams();
    params.lines[0].screenXA = 740;
    params.selectedLine = 0;
    layer_->DrawYtCursors(*screen_, TimeView());
    // "AX" of a line at 740 starts at column 720, left of the line.
    EXPECT_TRUE(screen_->AnyLitIn(65, 85, 720, 730));
    EXPECT_FALSE(screen_->AnyLitIn(65, 85, 742, 770));

    ScreenLayer voltage(&fonts_);
    // Row 420 leaves 13 rows down to the grid's end at 433, too few for a label of the height
    // searched here.
    params.lines[0].screenYB = 420;
    params.selectedLine = 3;
    CursorLineView view = TimeView();
    view.type = cursor_type::kVoltage;
    layer_->DrawYtCursors(voltage, view);
    // "BY" near the bottom goes above its line, at row 402.
    EXPECT_TRUE(voltage.AnyLitIn(402, 418, 53, 75));
    EXPECT_FALSE(voltage.AnyLitIn(421, 433, 53, 75));
    EXPECT_TRUE(voltage.AnyLitIn(136, 152, 53, 75));  // "AY" below its line at 133
}

TEST_F(CursorDrawTest, TheSelectedLineIsSolidAndItsPartnerDashed)
{
    layer_->DrawYtCursors(*screen_, TimeView());
    int solid = 0;
    int dashed = 0;
    for (int row = 33; row < 433; ++row) {
        // Adds one for each white row. A solid line fills all 400 rows from 33 to 432, a dashed
        // one half of them.
        solid += screen_->At(row, 250) == kWhite;
        dashed += screen_->At(row, 550) == kWhite;
    }
    EXPECT_EQ(solid, 400);
    EXPECT_EQ(dashed, 200);
    EXPECT_NE(screen_->At(433, 250), kWhite);  // the end row is left out
    // Row 133 is where the default yA would put a horizontal line.
    EXPECT_FALSE(screen_->AnyIn(133, 134, 100, 200, kWhite));  // no horizontal lines for TIME
}

TEST_F(CursorDrawTest, RollBlankingKeepsWhatTheRollReachedInBothHalves)
{
    // The index counts ten per column, so 3500 reaches 350 columns. Past 7000 the count stays at
    // 700, which keeps the blanking inside the array.
    for (const auto& [index, reached] : {std::pair{0u, 0}, {3500u, 350}, {7000u, 700}, {9000u, 700}}) {
        std::array<uint16_t, _cursor_draw::kTracePoints> copy;
        copy.fill(100);
        _cursor_draw::BlankUnrolled(copy, index);
        int kept = 0;
        int keptHigh = 0;
        for (size_t point = 0; point < 700; ++point) {
            kept += copy[point] != 0;
            keptHigh += copy[700 + point] != 0;
        }
        EXPECT_EQ(kept, reached) << index;
        EXPECT_EQ(keptHigh, reached) << index;
        if (reached > 0) {
            // The kept columns are the ones at the right end, so the last column has data as soon
            // as the roll has reached any.
            EXPECT_EQ(copy[699], 100) << index;
        }
    }
}

TEST_F(CursorDrawTest, TheMathTraceBesideAnFftDrawsNothing)
{
    CursorLineView view = TimeView();
    // The same view without this flag draws white lines, so the flag alone keeps the screen empty.
    view.hiddenByFftSplit = true;
    layer_->DrawYtCursors(*screen_, view);
    EXPECT_FALSE(screen_->AnyIn(0, Draw::kRows, 0, Draw::kColumns, kWhite));
}

}  // namespace
