// The horizontal system with the vertical system and the trigger control on the simulated
// board: where the trigger lands in read-back frames and how the raster shows the record.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "acquisition/capture/frame_readback.h"
#include "xsystem_rig.h"

namespace {

namespace sf = state_field;
namespace hf = horizontal_field;

constexpr int kTimebase200us = 19;
// Rows above these show the square's top (code 164) rather than its bottom (code 89): in the
// whole raster, in the main band of the zoom layout and in its zoom band.
constexpr int kHighRows = 100;
constexpr int kHighRowsMainBand = 30;
constexpr int kHighRowsZoomBand = 70;
constexpr uint8_t kSecondChannelBit = 0x80;

// The first rising crossing of the frame's mid code from `from` on; -1 when none.
int RisingEdge(const std::vector<uint8_t>& frame, size_t from)
{
    const auto [low, high] = std::minmax_element(frame.begin(), frame.end());
    const int mid = (*low + *high) / 2;
    for (size_t i = std::max<size_t>(from, 1); i < frame.size(); ++i)
        if (frame[i - 1] < mid && frame[i] >= mid)
            return static_cast<int>(i);
    return -1;
}

using Raster = std::array<uint8_t, kDisplayFrameBytes>;

// Columns between the first two edges (half a period) of CH1's trace drawn in rows
// [top, top + rows); -1 with fewer than two edges.
int RasterHalfPeriod(const Raster& raster, int top, int rows, int highRows)
{
    const auto ch1 = [](uint8_t cell) { return cell != 0 && (cell & kSecondChannelBit) == 0; };
    std::vector<int> edges;
    std::optional<bool> wasHigh;
    for (int column = 0; column < 700; ++column) {
        int topmost = -1;
        for (int row = top; row < top + rows && topmost < 0; ++row)
            if (ch1(raster[static_cast<size_t>(row * 700 + column)]))
                topmost = row - top;
        if (topmost < 0)
            continue;
        const bool high = topmost < highRows;
        if (wasHigh && high != *wasHigh)
            edges.push_back(column);
        wasHigh = high;
    }
    return edges.size() < 2 ? -1 : edges[1] - edges[0];
}

// CH1's 1 kHz 3 Vpp square at 1 V/div, edge trigger at its midpoint, normal sweep, 200 us/div.
class SquareOnBoard : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 3 V square centred on 0 V, so the trigger level at the screen centre is its
        // midpoint: the 1.5 V of the 0-3 V square.
        SimSignal square = rig.board.signals.Get(SimInput::Ch1);
        square.offset = 0.0;
        std::string error;
        rig.board.signals.Set(SimInput::Ch1, square, error);
        rig.LoadBothChannelsAt1V();
        rig.SetState(sf::kTrigType, int16_t{0});
        rig.SetState(sf::kTrigSourceCode, int16_t{0});
        rig.SetState(sf::kTrigSweep, int16_t{1});
        rig.SetState(sf::kTrigSlope, uint16_t{0});
        rig.core.Init(&rig.board.bus, rig.info.get());
        rig.params.PutU8(42, kTimebase200us);
        rig.params.PutU32(46, 35'000'000);
        xsystem.LoadXsystem(&rig.resources, rig.info.get());
        rig.state.SetRunStatus(0, run_status::kAuto);
        rig.trigger.Apply();
    }

    // The frame that starts at the record's first sample, 400 samples a kept point.
    std::optional<std::vector<uint8_t>> Frame()
    {
        rig.board.clock.Advance(20);
        const int64_t start = Record(hf::kLowerLimit) - xsystem.GetTrigPos(0);
        return ReadFrame(rig.board.bus, FrameReadout{0, static_cast<int32_t>(start), 400 * 16});
    }

    std::unique_ptr<Raster> HeldRaster()
    {
        auto raster = std::make_unique<Raster>();
        rig.board.bus.SetRunBit();
        rig.board.bus.ReadFrame(*raster);
        return raster;
    }

    template <LeScalar T>
    T Record(LeField<T> field) const
    {
        return ::Load(std::span<const uint8_t>(rig.info->bytes), InHorizontalRecord(0, field));
    }

    VerticalRig rig;
    Xsystem xsystem{rig.board.key.Key()};
};

}  // namespace

TEST_F(SquareOnBoard, TheTriggerSitsAtTheScreenCentreAndMovesWithTheDelay)
{
    const std::optional<std::vector<uint8_t>> frame = Frame();
    ASSERT_TRUE(frame);
    const int edge = RisingEdge(*frame, 3400);
    EXPECT_NEAR(edge, 3500, 1);
    EXPECT_NEAR(RisingEdge(*frame, static_cast<size_t>(edge + 100)) - edge, 2500, 1);

    const size_t first = rig.board.WriteCount();
    xsystem.ApplyTrigDelay(0, 50);
    EXPECT_EQ(LastPair(rig.board.WritesSince(first), 50, 52), 400'000);
    const std::optional<std::vector<uint8_t>> moved = Frame();
    ASSERT_TRUE(moved);
    EXPECT_NEAR(RisingEdge(*moved, 3900), 4000, 1);
}

TEST_F(SquareOnBoard, AStoppedFasterTimeBaseStretchesTheHeldRaster)
{
    ASSERT_TRUE(Frame());
    xsystem.LatchAcqSettings(0);
    EXPECT_NEAR(RasterHalfPeriod(*HeldRaster(), 0, 200, kHighRows), 125, 2);
    rig.state.SetRunStatus(0, run_status::kStop);
    xsystem.StepTimebase(0, -1);
    EXPECT_NEAR(RasterHalfPeriod(*HeldRaster(), 0, 200, kHighRows), 250, 2);
}

TEST_F(SquareOnBoard, TheZoomLayoutShowsTheWindowBelowTheMainView)
{
    ASSERT_TRUE(Frame());
    xsystem.LatchAcqSettings(0);
    rig.SetState(sf::kZoomOn, int16_t{1});
    xsystem.SetZoom(1);
    ASSERT_TRUE(Frame());
    const std::unique_ptr<Raster> raster = HeldRaster();
    EXPECT_NEAR(RasterHalfPeriod(*raster, 0, 60, kHighRowsMainBand), 125, 2);
    EXPECT_NEAR(RasterHalfPeriod(*raster, 60, 140, kHighRowsZoomBand), 250, 2);
    EXPECT_NE(rig.board.State("zoom_window"), "off");
}
