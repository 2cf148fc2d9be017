// The acquisition core's trace members over a run-information record: which channels and
// records they read, and what they leave for measurements and the FFT display.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "acquisition/capture/dso_core.h"
#include "acquisition/capture/dso_settings.h"
#include "core/fpga/fpga_bus.h"
#include "platform/clock.h"
#include "support/private_sem_key.h"

namespace {

namespace hf = horizontal_field;

// Works without a board. No frame is ever read, so the copy buffer stays at code 0 and each
// expected trace value follows from the positions alone.
class DsoCoreTracesTest : public ::testing::Test {
protected:
    DsoCoreTracesTest()
    {
        core->Init(&bus, info.get());
        Set(state_field::kSourceOnMask, uint16_t{3});
        Set(state_field::kAcqOnMask, uint16_t{3});
        // Stopped, so the trace follows the present position and not only the one at acquisition.
        Set(state_field::kRunStatus.At(0), run_status::kStop);
        // At 10 points a column, columns 0 to 699 use the whole 7000-sample frame. Both records
        // start out equal, so a test shows which one is read by changing just one.
        for (size_t record : {0u, 1u}) {
            settings.SetHorizontal(record, hf::kInterpFactor, 1.0);
            settings.SetHorizontal(record, hf::kPointsPerColumn, 10.0);
            settings.SetHorizontal(record, hf::kStartPx, uint32_t{0});
            settings.SetHorizontal(record, hf::kEndPx, uint32_t{699});
        }
        Place(0, 150);
        Place(1, 100);
    }

    // T is deduced from the field and the value alike, so both must have the same type. That is
    // why callers write values such as uint16_t{3}.
    template <LeScalar T>
    void Set(LeField<T> field, T value)
    {
        settings.SetState(field, value);
    }
    // Acquired at 127, shown at `position`: the empty copy buffer (code 0) lands at
    // position - 127, clamped.
    void Place(int ch, int position)
    {
        VerticalSourceRecord vertical = settings.Vertical(ch);
        // Equal scale indices for now and for the acquisition leave a pure shift, with no scaling.
        vertical.Set(vertical_record::kIndex, int16_t{12});
        vertical.Set(vertical_record::kAcqIndex, int16_t{12});
        vertical.Set(vertical_record::kAcqPosition, 127);
        vertical.Set(vertical_record::kPosition, position);
    }
    uint8_t Max(int source, size_t column) const { return core->GetTraceBuffer(source)[column]; }
    // The minima follow the maxima in the same buffer, one trace width further on.
    uint8_t Min(int source, size_t column) const { return core->GetTraceBuffer(source)[kTraceColumns + column]; }

    // Declaration order matters: the bus is built from the clock and the key, and the settings
    // from the record.
    ManualClock clock;
    PrivateSemKey key;
    FpgaBus bus{clock, key.Key()};
    std::unique_ptr<_SysRunInfo> info = std::make_unique<_SysRunInfo>();
    DsoSettings settings{*info};
    std::unique_ptr<DsoCore> core = std::make_unique<DsoCore>();
};

TEST_F(DsoCoreTracesTest, BuildsEachChannelFromItsOwnVerticalRecord)
{
    ASSERT_EQ(core->BuildTraces(), 0);
    // CH1 gives 150 - 127 = 23. CH2 gives 100 - 127 = -27, which is clamped to 1 and not 0,
    // because 0 stands for an empty column.
    EXPECT_EQ(Max(0, 10), 23);
    EXPECT_EQ(Min(0, 10), 23);
    EXPECT_EQ(Max(1, 10), 1);
}

TEST_F(DsoCoreTracesTest, BuildsOnlyChannelsOnNowAndWhenTheFrameWasTaken)
{
    Set(state_field::kAcqOnMask, uint16_t{1});
    ASSERT_EQ(core->BuildTraces(), 0);
    EXPECT_EQ(Max(0, 10), 23);
    EXPECT_EQ(Max(1, 10), 0);

    // CH2 is now the only channel on, but the frame was taken with CH1 alone. No channel is in
    // both masks, so the build reports -1.
    Set(state_field::kSourceOnMask, uint16_t{2});
    EXPECT_EQ(core->BuildTraces(), -1);
}

TEST_F(DsoCoreTracesTest, ReadsTheColumnsOfTheChannelsRecordUnderMultiScope)
{
    // Only the second record starts at column 100. CH2 still fills column 50 at first, so it reads
    // the first record until multi-scope is set. The later 0 also shows that a rebuild clears old
    // columns.
    settings.SetHorizontal(1, hf::kStartPx, uint32_t{100});
    ASSERT_EQ(core->BuildTraces(), 0);
    EXPECT_EQ(Max(1, 50), 1);

    Set(state_field::kMultiScope, int16_t{1});
    ASSERT_EQ(core->BuildTraces(), 0);
    EXPECT_EQ(Max(1, 50), 0);
    EXPECT_EQ(Max(1, 100), 1);
    EXPECT_EQ(Max(0, 50), 23);
}

TEST_F(DsoCoreTracesTest, BuildsThePendingPassFailMaskFromTheNewTrace)
{
    // The mask is requested before any trace exists, so its bounds can only come from the build
    // that follows.
    ASSERT_EQ(core->SetPassFailMask(0, 5, 5), 0);
    ASSERT_EQ(core->BuildTraces(), 0);
    // The channel's trace sits at 23: the upper bound is 23 + 5, then 3 more.
    EXPECT_EQ(Max(kMaskUpperSlot, 300), 31);
}

TEST_F(DsoCoreTracesTest, AnInterpolatedChannelWithTheTriggerOutsideMemoryKeepsItsTrace)
{
    ASSERT_EQ(core->BuildTraces(), 0);
    settings.SetHorizontal(0, hf::kInterpFactor, 100.0);
    settings.SetHorizontal(0, hf::kInsertFactor, 10.0);
    // The trigger lies 1000 samples before the centre, below the lower limit of 35 before it. The
    // build still returns 0 but leaves the old 23, although the new position would give 200 - 127
    // = 73.
    settings.SetHorizontal(0, hf::kTrigPos, hf::kCentreSample - 1000);
    settings.SetHorizontal(0, hf::kLowerLimit, hf::kCentreSample - 35);
    Place(0, 200);
    ASSERT_EQ(core->BuildTraces(), 0);
    EXPECT_EQ(Max(0, 10), 23);

    settings.SetHorizontal(0, hf::kTrigPos, hf::kCentreSample);
    settings.SetHorizontal(0, hf::kInterpLowerLimit, hf::kCentreSample - 35);
    settings.SetHorizontal(0, hf::kInterpUpperLimit, hf::kCentreSample + 35);
    ASSERT_EQ(core->BuildTraces(), 0);
    EXPECT_EQ(Max(0, 10), 73);
}

TEST_F(DsoCoreTracesTest, FindsNoCrossingForAnAutoChannelTrigger)
{
    // The step from 60 to 200 lies between samples 39 and 40. A crossing is reported as the last
    // sample before it, 39.
    std::vector<uint8_t> buf(100, 60);
    std::fill(buf.begin() + 40, buf.end(), 200);
    Set(state_field::kEffectiveLevelCells.At(0), int16_t{127});
    int out = 0;
    Set(state_field::kRunStatus.At(0), run_status::kAuto);
    EXPECT_EQ(core->FindTrigCrossing(0, 0, buf, 0, 100, out, 1.0), -1);
    // Without a search the result is the middle of the range, (0 + 100) / 2 = 50, together with
    // -1.
    EXPECT_EQ(out, 50);
    Set(state_field::kRunStatus.At(0), run_status::kTriged);
    EXPECT_EQ(core->FindTrigCrossing(0, 0, buf, 0, 100, out, 1.0), 0);
    EXPECT_EQ(out, 39);
    Set(state_field::kMultiScope, int16_t{1});
    Set(state_field::kRunStatus.At(0), run_status::kAuto);
    EXPECT_EQ(core->FindTrigCrossing(0, 0, buf, 0, 100, out, 1.0), 0);
}

TEST_F(DsoCoreTracesTest, AlternatesTheSlopeOfAnEitherEdgeTriggerInModeOne)
{
    // Low, high, low: the rising edge ends at 29, the falling one at 59.
    std::vector<uint8_t> buf(90, 60);
    std::fill(buf.begin() + 30, buf.begin() + 60, 200);
    Set(state_field::kEffectiveLevelCells.At(1), int16_t{0x3F7F});  // only the low byte counts
    Set(state_field::kRunStatus.At(0), run_status::kTriged);
    Set(state_field::kTrigSlope, uint16_t{2});
    // The three calls are identical, so the changing result comes from state the core keeps
    // between them.
    std::array<int, 3> found{};
    for (int& out : found)
        ASSERT_EQ(core->FindTrigCrossing(1, 1, buf, 0, 90, out, 1.0), 0);
    EXPECT_EQ(found, (std::array{29, 59, 29}));
    int out = 0;
    // Buffer, level and slope are as before; only the first argument differs, and the falling edge
    // is found.
    ASSERT_EQ(core->FindTrigCrossing(0, 1, buf, 0, 90, out, 1.0), 0);
    EXPECT_EQ(out, 59);
}

TEST_F(DsoCoreTracesTest, MeasureSamplesNeedAHeldFrame)
{
    std::vector<uint16_t> out(7000, 9);
    // A channel out of range or an empty buffer is an error, -1. A valid channel without a held
    // frame is not, and gives 0 samples.
    EXPECT_EQ(core->GetMeasureSamples(2, out), -1);
    EXPECT_EQ(core->GetMeasureSamples(0, std::span<uint16_t>()), -1);
    EXPECT_EQ(core->GetMeasureSamples(0, out), 0);
    core->NoteFrameHeld(0, true);
    ASSERT_EQ(core->GetMeasureSamples(0, out), 7000);
    // Empty code 0 moved by 150 - 127. The 9 filled in beforehand shows that the value was really
    // written.
    EXPECT_EQ(out[6999], 23);
    core->NoteFrameHeld(0, false);
    EXPECT_EQ(core->GetMeasureSamples(0, out), 0);
}

TEST_F(DsoCoreTracesTest, ResampleFloatKeepsItsHistoryBetweenCalls)
{
    std::array<float, kAverageValues> in{};
    std::array<float, kAverageValues> out{};
    in.fill(4.0f);
    core->ResampleFloat(in, out, 1, 8);
    in.fill(10.0f);
    // The count of 3 is capped at the limit of 2, so the result is (4 + 10) / 2 = 7. The 4
    // survives only in the core's own history.
    core->ResampleFloat(in, out, 3, 2);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[700], 7.0f);
}

}  // namespace
