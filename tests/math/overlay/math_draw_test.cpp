// The Math overlay's threshold line and its blending.

#include <gtest/gtest.h>

#include <vector>

#include "framework/draw/image_cache.h"
#include "framework/draw/picture_catalog_entry.h"
#include "framework/fonts/font_store.h"
#include "math/overlay/math_draw.h"
#include "platform/clock.h"

namespace {

// Sleeping only moves the time on, so the test passes through seconds without waiting.
class SteppedClock final : public Clock {
public:
    int64_t NowMs() const override { return now_; }
    void SleepFor(int64_t milliseconds) override { now_ += milliseconds; }

private:
    int64_t now_ = 1000;
};

TEST(MathDraw, TheThresholdRowFollowsPositionAndThreshold)
{
    // Position and threshold add up, two rows a code: the row is 233 - 2 * ((position - 127) +
    // (threshold - 100)). For 127 and 131 that is 233 - 62 = 171.
    EXPECT_EQ(ThresholdLineRow({127, 100}, false), 233);
    EXPECT_EQ(ThresholdLineRow({127, 131}, false), 171);
    EXPECT_EQ(ThresholdLineRow({100, 100}, false), 287);
    EXPECT_EQ(ThresholdLineRow({0, 0}, false), 433);   // clamped to 200 rows
    EXPECT_EQ(ThresholdLineRow({255, 200}, false), 33);
    // With the flag set the middle is row 305, and 10 codes above 100 raise the line by 14 rows.
    EXPECT_EQ(ThresholdLineRow({127, 110}, true), 291);
    EXPECT_EQ(ThresholdLineRow({0, 0}, true), 445);    // clamped to 140 rows
}

TEST(MathDraw, AStepKeepsTheLineFor3500MsAndTheLaterThresholdWins)
{
    ImageCache pictures;
    FontStore fonts;
    SteppedClock clock;
    _math_draw draw(pictures, fonts, clock);
    draw.SetThresholdPopup(math_draw_popup::kThreshold1);
    // 3000 ms is still within the 3500 ms, so the flag must stand.
    clock.SleepFor(3000);
    draw.SetThresholdPopup(math_draw_popup::kThreshold1);
    EXPECT_EQ(draw.PopupFlags(), math_draw_popup::kThreshold1);
    // The new threshold replaces the first one; the two flags are not combined.
    draw.SetThresholdPopup(math_draw_popup::kThreshold2);
    EXPECT_EQ(draw.PopupFlags(), math_draw_popup::kThreshold2);
    draw.SetThresholdPopup(7);  // no line of its own: only the time restarts
    EXPECT_EQ(draw.PopupFlags(), math_draw_popup::kThreshold2);
}

TEST(MathDraw, BlendingMixesTheLayerAndLeavesKeyPixelsAlone)
{
    ImageCache pictures;
    FontStore fonts;
    SteppedClock clock;
    _math_draw draw(pictures, fonts, clock);
    uint32_t* layer = draw.GetBuffer(0);
    layer[100 * 800 + 200] = 0x00FF8000;
    layer[100 * 800 + 201] = kTransparentColor;
    std::vector<uint32_t> frame(800 * 480, 0x00804020);
    // Row, column, width and height: the region covers columns 200 and 201, and 202 shows that it
    // ends there.
    draw.SetBlendRegion(100, 200, 2, 1);
    draw.BlendRegion(frame.data(), 1);
    // The frame weighs 23/128 and the layer 210/256, which add up to one. Red is 23 + 209 = 232,
    // green 11 + 105 = 116, blue 5. Each part is cut off before the sum, so the shifts cannot be
    // merged.
    const uint32_t r = ((23 * 0x80) >> 7) + ((210 * 0xFF) >> 8);
    const uint32_t g = ((23 * 0x40) >> 7) + ((210 * 0x80) >> 8);
    const uint32_t b = (23 * 0x20) >> 7;
    EXPECT_EQ(frame[100 * 800 + 200], (r << 16) | (g << 8) | b);
    EXPECT_EQ(frame[100 * 800 + 201], 0x00804020u);
    EXPECT_EQ(frame[100 * 800 + 202], 0x00804020u);
    // With 0 the layer is copied as it is, and the key colour lands in the frame too.
    draw.BlendRegion(frame.data(), 0);
    EXPECT_EQ(frame[100 * 800 + 200], 0x00FF8000u);
    EXPECT_EQ(frame[100 * 800 + 201], kTransparentColor);
}

}  // namespace
