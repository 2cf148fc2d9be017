// The readout table of the YT and multi-scope displays over settable vertical and horizontal
// systems: which rows it has, their texts, the values kept for the queries and its size.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "acquisition/capture/acquired_frames.h"
#include "core/state/run_codes.h"
#include "core/state/sys_run_info.h"
#include "core/state/sys_run_state.h"
#include "core/text/unit_scaling.h"
#include "framework/draw/image_cache.h"
#include "framework/fonts/font_store.h"
#include "measure/cursor/cursor_draw.h"
#include "measure/cursor/cursor_value_text.h"
#include "platform/clock.h"
#include "screen_layer.h"
#include "support/readout_fakes.h"

namespace {

// Runs the readout from trace codes and cursor positions to the table. A test changes the fakes or
// the layer's record, calls Readout, and reads the rows it returns. It then asks the layer for the
// numeric records, which have to agree with the texts. Codes become values through the fake
// vertical system and columns become times through the fake horizontal one. The white here is that
// of the table's rules.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kTimeIndexOf1us = 12;  // 1 µs/div

// Reports one frame by default, so values are shown unless a test sets the count to 0.
class Frames final : public AcquiredFrames {
public:
    void SetNewFrame() override {}
    uint32_t GetFrameCount() const override { return count; }
    uint32_t count = 1;
};

class LogicMath final : public LogicMathSource {
public:
    int32_t IsLogicMathResult() const override { return logic; }
    // Set to 1 to make the MATH trace count as a logic result, which is read as 0 or 1 and not in
    // volts.
    int32_t logic = 0;
};

// The starting state is CH1 shown, 1 µs a division and all traces on code 127, which reads as zero
// volts. The members are declared in the order they depend on each other: state_ is built from
// info_ and clock_, so it has to follow them.
class CursorReadoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fonts_.LoadAsciiFonts(SCOPE_DATA_DIR "/HarmonyFont");
        horizontal_.timebase.fill(kTimeIndexOf1us);
        // Trace points are counted from column 50, so point 300 is column 50 + 300 = 350, where
        // time is zero.
        horizontal_.trigPx.fill(300);  // origin column 350
        state_.SetSourceOnMask(0x1);
        for (int copy = 0; copy < 5; ++copy)
            Fill(copy, 127);
    }

    void Fill(int copy, uint16_t code)
    {
        for (uint16_t& point : layer_->TraceCopy(copy))
            point = code;
    }
    // Takes a screen column, which must be 50 or more because the copy starts at that column. It
    // changes only the first point of the column.
    void Put(int copy, uint16_t x, uint16_t code) { layer_->TraceCopy(copy)[x - 50] = code; }
    CursorLineSet& Lines() { return layer_->GetCursorParams()->lines[0]; }

    CursorReadoutInputs Inputs(int type, uint32_t mask, uint8_t layout = cursor_layout::kNormal)
    {
        // The type fills both type fields, so a test gets the kind it asks for whichever of them
        // the layout reads. The 0 after them is the XY kind, unused here.
        return {state_, horizontal_, vertical_, frames_, math_, layout, type, type, 0, mask};
    }
    const std::vector<CursorReadoutRow>& Readout(int type, uint32_t mask, uint8_t layout = cursor_layout::kNormal)
    {
        // The rows are built while drawing, so this has to come before ReadoutRows. The result
        // refers to the layer's list: finish with it before calling Readout again.
        layer_->DrawYtReadout(*screen_, Inputs(type, mask, layout));
        return layer_->ReadoutRows();
    }

    FontStore fonts_;
    ImageCache pictures_;
    std::unique_ptr<_cursor_draw> layer_ = std::make_unique<_cursor_draw>(pictures_, &fonts_);
    std::unique_ptr<ScreenLayer> screen_ = std::make_unique<ScreenLayer>(&fonts_);
    std::unique_ptr<_SysRunInfo> info_ = std::make_unique<_SysRunInfo>();
    ManualClock clock_{0};
    SysRunState state_{*info_, clock_};
    FakeHorizontal horizontal_;
    FakeScaleVertical vertical_;
    Frames frames_;
    LogicMath math_;
};

TEST_F(CursorReadoutTest, TimeRowsShowTheColumnsTimesAndTheSourceValues)
{
    // Fifty columns are a division of 1 µs. Column 125 is (125 - 350) / 50 = -4.5 divisions,
    // column 375 is 0.5, and the two are 5 divisions apart.
    Lines().xA = 125;
    Lines().xB = 375;
    Put(0, 125, 127);
    Put(0, 375, 202);  // 3 divisions of 25 codes above the position at 1 V/div
    const auto& rows = Readout(cursor_type::kTime, 0x1);
    // Stops the test here if the count is wrong, since the indexing below would otherwise run past
    // the list.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "X");
    // The micro sign is the single byte 0xB5 in these texts, not a UTF-8 sequence.
    EXPECT_EQ(rows[0].a, "-4.50\xB5s");
    EXPECT_EQ(rows[0].b, "500.00ns");
    EXPECT_EQ(rows[0].delta, "5.00\xB5s");
    EXPECT_DOUBLE_EQ(layer_->GetTimeValues().a, -4.5e-6);
    EXPECT_EQ(rows[1].name, "YCH1");
    EXPECT_EQ(rows[1].b, "3.00V");
    EXPECT_EQ(rows[1].delta, "3.00V");
    const CursorValueRecord ch1 = layer_->GetSourceTimeValues(0);
    EXPECT_EQ(ch1.validDelta, 1);
    EXPECT_DOUBLE_EQ(ch1.b, 3.0);
    EXPECT_DOUBLE_EQ(ch1.delta, 3.0);
}

TEST_F(CursorReadoutTest, ACodeOutsideTheTraceShowsNoValueForItsLineAndTheDifference)
{
    // 250 and above count as no data, like 0. Line B keeps its valid code, so its own value stays,
    // while the difference needs both lines.
    for (const uint16_t code : {0, 250, 251, 255}) {
        Put(0, Lines().xA, code);
        const auto& rows = Readout(cursor_type::kTime, 0x1);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].a, "***") << code;
        EXPECT_EQ(rows[1].delta, "***") << code;
        EXPECT_EQ(rows[1].b, "0.00\xB5V") << code;  // zero splits to the smallest prefix
        const CursorValueRecord ch1 = layer_->GetSourceTimeValues(0);
        EXPECT_EQ(ch1.validA, 0);
        EXPECT_EQ(ch1.validB, 1);
        EXPECT_EQ(ch1.validDelta, 0);
    }
}

TEST_F(CursorReadoutTest, NoFrameYetWhileReadyShowsNoValuesAndClearsTheFlags)
{
    frames_.count = 0;
    // The frame count alone is not the case tested: it is zero frames together with the ready
    // state. The traces still hold 127, which would otherwise read as zero.
    state_.SetRunStatus(0, run_status::kReady);
    const auto& rows = Readout(cursor_type::kTime, 0x1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].a, "***");
    EXPECT_EQ(rows[1].b, "***");
    EXPECT_EQ(rows[1].delta, "***");
    const CursorValueRecord ch1 = layer_->GetSourceTimeValues(0);
    EXPECT_EQ(ch1.validA + ch1.validB + ch1.validDelta, 0);
}

TEST_F(CursorReadoutTest, HertzWithBothLinesOnTheOriginShowsNoValues)
{
    layer_->GetCursorParams()->xUnit = 1;
    // Both times and their difference are zero here, and zero has no frequency.
    Lines().xA = Lines().xB = 350;
    const auto& rows = Readout(cursor_type::kTime, 0x0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].a, "***");
    EXPECT_EQ(rows[0].b, "***");
    EXPECT_EQ(rows[0].delta, "***");
    Lines().xA = 125;
    // The sign is dropped: -4.5 µs gives 1 / 4.5 µs = 222.2 kHz.
    EXPECT_EQ(Readout(cursor_type::kTime, 0x0)[0].a, "222.2kHz");
    EXPECT_NEAR(layer_->GetTimeValues().a, 222222.2, 0.1);
}

TEST_F(CursorReadoutTest, SlowTimeBasesTakeTheScreenCentreAsOrigin)
{
    // From this index on the origin is column 400 and the trigger point no longer counts. With
    // index 25 the origin is 350 again, so line A at 400 is a division away from zero.
    horizontal_.timebase[0] = 26;  // 50 ms/div
    Lines().xA = 400;
    Lines().xB = 450;
    const auto& rows = Readout(cursor_type::kTime, 0x0);
    EXPECT_EQ(rows[0].a, "0.00s");
    EXPECT_EQ(rows[0].b, "50.00ms");
    horizontal_.timebase[0] = 25;
    EXPECT_NE(Readout(cursor_type::kTime, 0x0)[0].a, "0.00s");
}

TEST_F(CursorReadoutTest, AShownReferenceAddsItsOwnTimeRow)
{
    // Bits 0 and 6: CH1 and the first reference used here, whose number 6 also indexes its own
    // trigger point and time base.
    state_.SetSourceOnMask(0x41);
    horizontal_.trigPx[6] = 100;  // origin column 150
    horizontal_.timebase[6] = kTimeIndexOf1us + 3;  // 10 µs/div
    Lines().xA = 150;
    Lines().xB = 200;
    EXPECT_EQ(Readout(cursor_type::kTime, 0x1).size(), 2u);  // no reference drawn last yet
    // The reference row takes its scale from the last drawn reference, so being shown is not
    // enough. Line B at 200 is one division from the origin at 150, which is 10 µs on that time
    // base.
    state_.SetLastRefSource(6);
    const auto& rows = Readout(cursor_type::kTime, 0x1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].name, "Ref X");
    EXPECT_EQ(rows[1].a, "0.00s");
    EXPECT_EQ(rows[1].b, "10.00\xB5s");
    EXPECT_DOUBLE_EQ(layer_->GetRefTimeValues().b, 10e-6);
}

TEST_F(CursorReadoutTest, ALogicMathResultReadsZeroOrOne)
{
    state_.SetSourceOnMask(0x8);
    math_.logic = 1;
    vertical_.ch[3].pos = 127;
    // MATH is source 3 in the masks, records and vertical settings, but its trace is copy 2.
    Put(2, Lines().xA, 127);  // on the position: low
    Put(2, Lines().xB, 150);  // 46 rows above it: high
    const auto& rows = Readout(cursor_type::kTime, 0x8);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].name, "YMath");
    EXPECT_EQ(rows[1].a, "0");
    EXPECT_EQ(rows[1].b, "1");
    EXPECT_EQ(rows[1].delta, "1");
    EXPECT_EQ(layer_->GetSourceTimeValues(3).b, 1.0);
    // The level turns high at 45 rows above the position: row 188 is 233 - 45 and reads 1, row 189
    // is only 44 above and reads 0.
    Lines().yA = 188;  // 45 rows above the position row 233
    Lines().yB = 189;
    const auto& levels = Readout(cursor_type::kVoltage, 0x8);
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0].a, "1");
    EXPECT_EQ(levels[0].b, "0");
}

TEST_F(CursorReadoutTest, MathValuesTakeTheFemtoToPetaPrefixes)
{
    state_.SetSourceOnMask(0x8);
    // The scale is per division of 25 codes, so 75 nV makes 3 nV a code. Line A lies one code
    // above the position and line B on it.
    vertical_.ch[3].scale = ScaledValue{75.0, si_code::kNano};  // 3 nV a code
    Put(2, Lines().xA, 128);
    Put(2, Lines().xB, 127);
    const auto& rows = Readout(cursor_type::kTime, 0x8);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].a, "3.00nV");
    EXPECT_EQ(rows[1].b, "0.00V");
    EXPECT_NEAR(layer_->GetSourceTimeValues(3).a, 3e-9, 1e-21);
}

TEST_F(CursorReadoutTest, LevelRowsMeasureFromThePositionRow)
{
    state_.SetSourceOnMask(0x9);
    // Fifty rows are a division of 1 V, so 100 rows up is 2 V, 100 rows down is -2 V, and the
    // difference is 4 V. VOLTAGE has no time row, which leaves one row for each of the two
    // sources.
    Lines().yA = 133;  // 100 rows above the position row 233: 2 divisions
    Lines().yB = 333;
    vertical_.scaleIndex[3] = 0;
    const auto& rows = Readout(cursor_type::kVoltage, 0x9);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].a, "2.00V");
    EXPECT_EQ(rows[0].b, "-2.00V");
    EXPECT_EQ(rows[0].delta, "4.00V");
    EXPECT_DOUBLE_EQ(layer_->GetSourceLevelValues(0).b, -2.0);
    EXPECT_EQ(layer_->GetSourceLevelValues(0).validB, 1);
}

TEST_F(CursorReadoutTest, NoChosenSourceLeavesTheTimeRowOrNothing)
{
    // TIME and SCREEN keep the row of column times when no source is chosen. VOLTAGE has only
    // source rows, so its table is empty and the count goes back to 0.
    EXPECT_EQ(Readout(cursor_type::kTime, 0x0).size(), 1u);
    EXPECT_EQ(Readout(cursor_type::kScreen, 0x0).size(), 1u);
    EXPECT_EQ(Readout(cursor_type::kVoltage, 0x0).size(), 0u);
    EXPECT_EQ(layer_->GetReadoutRowCount(), 0);
}

TEST_F(CursorReadoutTest, SevenRowsMakeATable160RowsTall)
{
    // 0xCB has bits 0, 1, 3, 6 and 7, which makes five source rows. The time row and the row of
    // reference 7 bring it to seven.
    state_.SetSourceOnMask(0xCB);
    state_.SetLastRefSource(7);
    const auto& rows = Readout(cursor_type::kTime, 0xCB);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(layer_->GetReadoutRowCount(), 7);
    // The table sits at (52, 35); its rules run from its top to its last row's bottom.
    EXPECT_EQ(screen_->At(35, 122), kWhite);
    // The table starts at row 35 and is 160 rows tall, so its last row is 35 + 159 = 194. The
    // seventh row takes the last 20, from 175 on.
    EXPECT_EQ(screen_->At(194, 122), kWhite);
    EXPECT_NE(screen_->At(195, 122), kWhite);
    EXPECT_EQ(screen_->At(175, 60), kWhite);  // the rule above the seventh row
    EXPECT_EQ(screen_->At(175, 331), kWhite);
    EXPECT_NE(screen_->At(175, 332), kWhite);
}

TEST_F(CursorReadoutTest, MultiScopeWithTheChannelOffShowsNoValues)
{
    // Only bit 1 is on, so CH1 is hidden. The multi-scope table still gives it a row under TIME
    // although the mask is empty, but without values.
    state_.SetSourceOnMask(0x2);
    EXPECT_TRUE(Readout(cursor_type::kVoltage, 0x0, cursor_layout::kMultiScope).empty());
    const auto& rows = Readout(cursor_type::kTime, 0x0, cursor_layout::kMultiScope);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].name, "YCH1");
    EXPECT_EQ(rows[1].a, "***");
    EXPECT_EQ(layer_->GetSourceTimeValues(0).validA, 0);
}

TEST_F(CursorReadoutTest, MultiScopeTimeRowCarriesTheInverse)
{
    // The multi-scope layouts read msLines, so moving the lines of the YT display would change
    // nothing here.
    CursorLineSet& lines = layer_->GetCursorParams()->msLines[0];
    lines.xA = 350;
    lines.xB = 400;  // one division: 1 µs
    const auto& rows = Readout(cursor_type::kTime, 0x0, cursor_layout::kMultiScopeSplit);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].inverse, "1.0MHz");
    EXPECT_DOUBLE_EQ(layer_->GetTimeValues().inverse, 1e6);
}

TEST(FormatInverseTest, WritesTheFrequencyOfTheMagnitude)
{
    struct Case {
        double t;
        const char* text;
        double hertz;
    };
    for (const Case c : {Case{5e-6, "200.0kHz", 200e3}, Case{-5e-6, "200.0kHz", 200e3}, Case{1e-13, "***", 7.0},
                         Case{-1e-13, "***", 7.0}, Case{2e-9, "500.0MHz", 500e6}}) {
        std::string text;
        // A value that no case produces: for a time too close to zero FormatInverse writes "***"
        // and leaves the number as it was, so 7.0 must survive.
        double hertz = 7.0;
        FormatInverse(text, hertz, c.t);
        EXPECT_EQ(text, c.text) << c.t;
        EXPECT_NEAR(hertz, c.hertz, 1e-3) << c.t;
    }
}

}  // namespace
