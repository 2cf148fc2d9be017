// The low-pass word of a loaded settings block filters each frame the core reads once, however
// often the frame is built again.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "acquisition/capture/dso_settings.h"
#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/vertical/vertical_rig.h"
#include "platform/fpga_registers.h"

namespace {

namespace hf = horizontal_field;

class DsoCoreLowPassTest : public ::testing::Test {
protected:
    DsoCoreLowPassTest()
    {
        rig.LoadBothChannelsAt1V();
        rig.core.Init(&rig.board.bus, rig.info.get());
        rig.SetState(state_field::kSourceOnMask, uint16_t{1});
        rig.SetState(state_field::kAcqOnMask, uint16_t{1});
        DsoSettings settings(*rig.info);
        settings.SetHorizontal(0, hf::kInterpFactor, 1.0);
        settings.SetHorizontal(0, hf::kRecordPointsPerPixel, 20.0);
        settings.SetHorizontal(0, hf::kStoppedPointsPerPixel, 20.0);
        settings.SetHorizontal(0, hf::kStartPx, uint32_t{0});
        settings.SetHorizontal(0, hf::kEndPx, uint32_t{699});
    }

    // Restarts acquisition, then polls bit 0 of the frame-done register once per simulated
    // millisecond; after 5000 polls without it the result is false, so a test fails instead of
    // hanging.
    bool AcquireFrame()
    {
        rig.board.bus.ResetAcquire();
        for (int ms = 0; ms < 5000; ++ms) {
            if ((rig.board.bus.ReadReg(fpga_reg::kFrameDone) & 1) != 0)
                return true;
            rig.board.clock.SleepFor(1);
        }
        return false;
    }
    std::vector<uint8_t> Frame()
    {
        // Returned by value, so an earlier snapshot keeps its bytes when the core's copy is
        // filtered later.
        std::vector<uint8_t> copy(kRecordSamples);
        rig.core.CopyChCopy(0, copy, static_cast<int>(copy.size()));
        return copy;
    }

    VerticalRig rig;
};

TEST_F(DsoCoreLowPassTest, FiltersEachFrameOnce)
{
    ASSERT_TRUE(AcquireFrame());
    // Acquisition is stopped so that the second read below can give the same samples as this one.
    rig.state.SetRunStatus(0, run_status::kStop);
    ASSERT_EQ(rig.core.ReadDisplayFrame(0, 7000), 0);
    const std::vector<uint8_t> raw = Frame();
    // A nearly flat frame could pass the filter unchanged, so the comparison with raw needs a
    // spread of more than 20 codes.
    ASSERT_GT(*std::max_element(raw.begin(), raw.end()) - *std::min_element(raw.begin(), raw.end()), 20);

    rig.SetState(state_field::kLowPassWord, int16_t{1});
    ASSERT_EQ(rig.core.BuildTraces(), 0);
    const std::vector<uint8_t> filtered = Frame();
    EXPECT_NE(filtered, raw);
    // Built again without a read in between: filtering the already filtered samples a second time
    // would show here as a difference.
    ASSERT_EQ(rig.core.BuildTraces(), 0);
    EXPECT_EQ(Frame(), filtered);

    // A new read brings back unfiltered samples although the low-pass word is still 1, so the
    // filter works in the build and not in the read. The build after it has to filter again,
    // exactly once.
    ASSERT_EQ(rig.core.ReadDisplayFrame(0, 7000), 0);
    ASSERT_EQ(Frame(), raw);
    ASSERT_EQ(rig.core.BuildTraces(), 0);
    EXPECT_EQ(Frame(), filtered);
}

}  // namespace
