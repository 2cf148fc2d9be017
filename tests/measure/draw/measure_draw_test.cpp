// The Measure overlay's own arithmetic: the blend into the frame, the texts of values and DVM
// readings, the rows of levels.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "framework/fonts/font_store.h"
#include "measure/draw/measure_draw.h"
#include "measure/draw/measure_pic_catalog.h"
#include "measure/draw/measure_value_text.h"

namespace {

// The overlay reads its pictures relative to the working directory: the build's Data/.
class MeasureDrawTest : public ::testing::Test {
protected:
    // The old directory is saved in the initialiser list, before the body changes it. The default
    // member initialisers also run before the body, so the overlay is built in the old directory,
    // and only what it reads later is found under Data/.
    MeasureDrawTest() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(std::filesystem::path(SCOPE_DATA_DIR).parent_path());
    }
    ~MeasureDrawTest() override { std::filesystem::current_path(previous_); }

    std::filesystem::path previous_;
    FontStore fonts_;
    // It has to stay declared after fonts_, whose address it takes: members are built in this
    // order and destroyed in reverse.
    std::unique_ptr<_measure_draw> overlay_ = std::make_unique<_measure_draw>(&fonts_);
};

TEST_F(MeasureDrawTest, BlendMixesTheLayerOverTheFrameAndLeavesKeyPixels)
{
    std::vector<uint32_t> frame(static_cast<size_t>(Draw::kRows) * Draw::kColumns, 0x00804020u);
    uint32_t* layer = overlay_->GetBuffer(7);
    ASSERT_EQ(layer, overlay_->GetBuffer(1)) << "every layer number is the overlay's own";
    overlay_->SetWindowToPicture(measure_pic::kCh1Badge, 100, 200);
    // The layer is indexed like the frame, by whole-screen row and column, so one index serves
    // both. This is the window's top left pixel.
    const size_t at = 100 * Draw::kColumns + 200;
    layer[at] = 0x00FF8000u;
    layer[at + 1] = measure_colour::kKey;
    // With 1 the window is blended: the layer weighs 210/256 and the frame 23/128, which together
    // make one. Each product is cut to a whole number before the sum. Pixels in the key colour
    // leave the frame as it was.
    overlay_->ComposeWindow(frame.data(), 1);
    // 0xFF: 255·210>>8 + 0x80·23>>7 = 209 + 23; 0x80: 105 + 11; 0x00: 0 + 5.
    EXPECT_EQ(frame[at], 0x00E87405u);
    EXPECT_EQ(frame[at + 1], 0x00804020u);
    overlay_->ComposeWindow(frame.data(), 0);
    EXPECT_EQ(frame[at + 1], measure_colour::kKey) << "a copy takes whole rows";

    // kCount is no picture, so the window becomes empty. The 1 written next would be overwritten
    // by the layer's colour if anything were still copied.
    overlay_->SetWindowToPicture(measure_pic::kCount, 100, 200);
    frame[at] = 1;
    overlay_->ComposeWindow(frame.data(), 0);
    EXPECT_EQ(frame[at], 1u) << "an empty window composes nothing";
}

// Decimals shrink as the whole part grows, to keep four digits. 9999.6 rounds up to 10000, which
// is where the fifth digit comes from, and a minus sign is not counted.
TEST(MeasureValueText, DvmReadingsKeepFourOrFiveDigits)
{
    EXPECT_EQ(FormatDvmNumber(123.456), "123.5");
    EXPECT_EQ(FormatDvmNumber(5.4321), "5.432");
    EXPECT_EQ(FormatDvmNumber(9999.6), "10000");
    EXPECT_EQ(FormatDvmNumber(-42.126), "-42.13");
}

// The prefix is put in front unchanged, and a pulse count has neither decimals nor unit. \xB5 and
// \xB0 are single Latin-1 bytes. A hex escape swallows any hex digits after it, so a unit letter
// from A to F would need a split literal.
TEST(MeasureValueText, ValuesCarryTheirFamilysUnit)
{
    EXPECT_EQ(FormatMeasureValue(" ", item::kPeriod, {2.0, time_code::kMicro}, 0), " 2.00\xB5s");
    EXPECT_EQ(FormatMeasureValue(": ", item::kFreq, {500.0, freq_code::kKilo}, 0), ": 500.00kHz");
    EXPECT_EQ(FormatMeasureValue("", item::kPhase, {36.0, 0x400}, 0), "36.00\xB0");
    EXPECT_EQ(FormatMeasureValue("", item::kPulse, {7.0, 0x300}, 0), "7");
    EXPECT_EQ(FormatMeasureValue("", item::kArea, {21.0, 0x500}, 0), "21.00\xB5Vs");
    EXPECT_EQ(FormatMeasureValue("", item::kPkPk, {3.0, 2}, 0), "3.00V");
}

// One division is 50 rows, scaled by 0.7 in zoom, 0.3 in XY and 0.5 in the split view. At 1.0 per
// division, -500 with code 1 is half a volt down, 25 rows. CH2's level 102 lies 25 below 127, at
// two rows each, so its zero is 50 rows down. The last case shows that the row is not limited to
// the screen.
TEST(MeasureDraw, ValueToRowFollowsTheDisplayMode)
{
    MeasureScene scene;
    scene.channels[0] = {true, 0, 127, 1.0};
    scene.channels[1] = {true, 0, 102, 0.5};
    struct Case {
        MeasureDisplayMode mode;
        ChannelIndex channel;
        ScaledValue value;
        int row;
    };
    const Case cases[] = {
        {MeasureDisplayMode::kNormal, ChannelIndex::kCh1, {1.0, 2}, 233 - 50},
        {MeasureDisplayMode::kNormal, ChannelIndex::kCh1, {-500.0, 1}, 233 + 25},
        {MeasureDisplayMode::kNormal, ChannelIndex::kCh2, {0.0, 2}, 233 + 50},
        {MeasureDisplayMode::kZoom, ChannelIndex::kCh1, {1.0, 2}, 306 - 35},
        {MeasureDisplayMode::kXy, ChannelIndex::kCh1, {1.0, 2}, 93 - 15},
        {MeasureDisplayMode::kMultiScopeSplit, ChannelIndex::kCh2, {0.0, 2}, 341 + 25},
        {MeasureDisplayMode::kNormal, ChannelIndex::kCh1, {0.001, 4}, 233 - 50000},
    };
    for (const Case& c : cases) {
        scene.mode = c.mode;
        EXPECT_EQ(_measure_draw::ValueToRow(scene, c.value, c.channel), c.row) << static_cast<int>(c.mode);
    }
}

}  // namespace
