// Copying a reference file's settings into reference sources 6 and 7.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "sys_run_state_fixture.h"

namespace {

namespace hf = horizontal_field;

// Supplies a stored record, image_, to copy from, next to the fixture's live record info_, which
// receives the settings. SetStored prepares fields in the first and Ref reads results from the
// second, so a test never checks the copy against its own source by mistake.
class CopySettingsToRefTest : public SysRunStateTest {
protected:
    CopySettingsToRefTest()
    {
        // Every byte distinct from the live record, so a copy shows wherever it lands.
        for (size_t i = 0; i < kRunInfoSize; ++i)
            image_->bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    }

    // A field of the stored horizontal record of source `source` in the image.
    template <LeScalar T>
    void SetStored(int source, LeField<T> field, T value)
    {
        // The field's offset counts from the start of a horizontal record; InHorizontalRecord
        // moves it to the record of the given source.
        Store(image_->bytes, InHorizontalRecord(static_cast<size_t>(source), field), value);
    }
    template <LeScalar T>
    T Ref(int ref, LeField<T> field) const
    {
        return Load(info_->bytes, InHorizontalRecord(static_cast<size_t>(ref), field));
    }

    // A running frame: interpolation off, its own limits around the centre.
    void StoreRunningFrame(int source, int16_t frameIndex, int16_t currentIndex)
    {
        // The frame's index and the current one are passed separately because their difference
        // decides whether the copy has to stretch the frame. The limits lie 1000 either side of
        // 35,000,000, while the trigger sits 100 above it.
        SetStored(source, hf::kAcqTimebaseIndex, frameIndex);
        SetStored(source, hf::kTimebaseIndex, currentIndex);
        SetStored(source, hf::kInterpFactor, 2.0);
        SetStored(source, hf::kSamplesPerPixel, 3.0);
        SetStored(source, hf::kPointsPerColumn, 2.0);
        SetStored(source, hf::kCappedPointsPerPixel, 4.0);
        SetStored(source, hf::kTrigPos, int64_t{35'000'100});
        SetStored(source, hf::kOwnLowerLimit, int64_t{34'999'000});
        SetStored(source, hf::kOwnUpperLimit, int64_t{35'001'000});
    }

    std::unique_ptr<_SysRunInfo> image_ = std::make_unique<_SysRunInfo>();
};

// Stored sources 0 to 2 and references 6 and 7 are used successfully by the other tests; the cases
// here step just outside those ranges, leave out the image or pass a mode beyond 2.
TEST_F(CopySettingsToRefTest, BadArgumentsChangeNothing)
{
    struct Case {
        std::string name;
        int mode;
        int stored;
        int ref;
        bool withImage;
    };
    const std::vector<Case> cases{
        {"no image", 0, 0, 6, false},    {"stored source 3", 0, 3, 6, true},
        {"stored source -1", 1, -1, 7, true}, {"reference 5", 1, 0, 5, true},
        {"reference 8", 0, 1, 8, true},   {"mode 3", 3, 0, 6, true},
    };
    // The record is not cleared between cases, so a change made by one call would also show in the
    // cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(state_.CopySettingsToRef(c.mode, c.stored, c.ref, c.withImage ? image_.get() : nullptr),
                  -1);
        EXPECT_EQ(info_->bytes, _SysRunInfo{}.bytes) << DifferingOffsets(*info_, _SysRunInfo{});
    }
}

TEST_F(CopySettingsToRefTest, ModeTwoCopiesTheTwentyTwoByteBlockAndReturnsMinusOne)
{
    // Here -1 does not mean that nothing happened: the block has been copied all the same, so a
    // caller cannot take the result as a plain failure.
    EXPECT_EQ(state_.CopySettingsToRef(2, 1, 7, image_.get()), -1);
    _SysRunInfo expected{};
    // Bytes 440 to 461 go to the same place in the live record; neither the stored source nor the
    // reference shifts them.
    std::copy_n(image_->bytes.begin() + 440, 22, expected.bytes.begin() + 440);
    EXPECT_EQ(info_->bytes, expected.bytes) << DifferingOffsets(*info_, expected);
}

TEST_F(CopySettingsToRefTest, ModeOneCopiesTheVerticalRecordAndLatchesThePositionWhenStopped)
{
    for (const int16_t status : {run_status::kAuto, run_status::kStop}) {
        SCOPED_TRACE(status);
        *info_ = _SysRunInfo{};
        std::vector<std::pair<int, int32_t>> latched;
        SysRunStateHooks hooks;
        // Makes the position depend on the source, so the 107 expected below proves that reference
        // 7 was asked for, not stored source 1.
        hooks.getChPos = [](int source) { return 100 + source; };
        hooks.setChAcqPos = [&](int source, int32_t pos) { latched.emplace_back(source, pos); };
        state_.BindHooks(std::move(hooks));
        state_.SetRunStatus(0, status);
        // Taken after SetRunStatus, which writes to the record itself; an earlier copy would
        // differ in the status bytes.
        const _SysRunInfo before = *info_;

        EXPECT_EQ(state_.CopySettingsToRef(1, 1, 7, image_.get()), 1);

        _SysRunInfo expected = before;
        std::copy_n(image_->bytes.begin() + VerticalRecordOffset(1), kVerticalRecordSize,
                    expected.bytes.begin() + VerticalRecordOffset(7));
        EXPECT_EQ(info_->bytes, expected.bytes) << DifferingOffsets(*info_, expected);
        // Only a stopped instrument latches, once, with the position of the reference; in the
        // kAuto state the hook must stay silent.
        const std::vector<std::pair<int, int32_t>> wanted =
            status == run_status::kStop ? std::vector<std::pair<int, int32_t>>{{7, 107}}
                                  : std::vector<std::pair<int, int32_t>>{};
        EXPECT_EQ(latched, wanted);
    }
}

TEST_F(CopySettingsToRefTest, ModeZeroWhenStoppedOrReadyFixesScaleAndCentresTheTrigger)
{
    for (const int16_t status : {run_status::kReady, run_status::kStop}) {
        SCOPED_TRACE(status);
        *info_ = _SysRunInfo{};
        state_.SetRunStatus(0, status);
        const _SysRunInfo before = *info_;
        EXPECT_EQ(state_.CopySettingsToRef(0, 2, 6, image_.get()), 1);

        _SysRunInfo expected = before;
        std::copy_n(image_->bytes.begin() + HorizontalRecordOffset(2), kHorizontalRecordSize,
                    expected.bytes.begin() + HorizontalRecordOffset(6));
        // The width written follows the type of `value`: 1.0 stores an eight-byte double and
        // int64_t{...} an eight-byte integer. A plain 1 would store only four bytes.
        const auto set = [&](size_t offset, auto value) {
            StoreLe(expected.bytes, HorizontalRecordOffset(6) + offset, value);
        };
        // These fixed values replace what the record copy above has just brought in, so they have
        // to be set after it. The offsets are plain numbers, counted from the start of the
        // horizontal record, and independent of the field constants.
        for (size_t offset : {32, 112, 144})
            set(offset, 1.0);
        for (size_t offset : {96, 120, 128})
            set(offset, 10.0);
        for (size_t offset : {328, 464, 736})
            set(offset, int64_t{35'000'000});
        EXPECT_EQ(info_->bytes, expected.bytes) << DifferingOffsets(*info_, expected);
    }
}

TEST_F(CopySettingsToRefTest, ModeZeroRunningWithTheSameTimeBaseKeepsTheFrameLimits)
{
    StoreRunningFrame(0, 12, 12);
    // Read from the image in advance: with equal time bases this field is expected to arrive as a
    // plain copy, unlike in the stretched case.
    const int64_t centreRefBefore = Load(image_->bytes, InHorizontalRecord(0, hf::kCenterRefPos));
    state_.SetRunStatus(0, run_status::kAuto);
    EXPECT_EQ(state_.CopySettingsToRef(0, 0, 6, image_.get()), 1);
    // Indexes 12 and 12 give a ratio of 1, so limits and samples per pixel arrive unscaled, and
    // the trigger position appears as the reference position.
    EXPECT_EQ(Ref(6, hf::kRefOwnLowerLimit), 34'999'000);
    EXPECT_EQ(Ref(6, hf::kRefOwnUpperLimit), 35'001'000);
    EXPECT_EQ(Ref(6, hf::kRefPos), 35'000'100);
    EXPECT_EQ(Ref(6, hf::kCenterRefPos), centreRefBefore);
    EXPECT_EQ(Ref(6, hf::kSamplesPerPixel), 3.0);
    EXPECT_EQ(Ref(6, hf::kAcqTimebaseIndex), 12);
}

TEST_F(CopySettingsToRefTest, ModeZeroRunningStretchesAFrameOfAnotherTimeBase)
{
    StoreRunningFrame(1, 19, 21);  // 200 us/div to 1 ms/div: r = 5
    state_.SetRunStatus(0, run_status::kAuto);
    EXPECT_EQ(state_.CopySettingsToRef(0, 1, 7, image_.get()), 1);
    EXPECT_EQ(Ref(7, hf::kAcqTimebaseIndex), 21);
    EXPECT_EQ(Ref(7, hf::kCenterRefPos), 35'000'100);
    EXPECT_EQ(Ref(7, hf::kRefPos), 35'000'100);
    // The three scales grow by r: 3 * 5 = 15, 2 * 5 = 10 and 4 * 5 = 20.
    EXPECT_DOUBLE_EQ(Ref(7, hf::kSamplesPerPixel), 15.0);
    EXPECT_DOUBLE_EQ(Ref(7, hf::kPointsPerColumn), 10.0);
    EXPECT_DOUBLE_EQ(Ref(7, hf::kCappedPointsPerPixel), 20.0);
    EXPECT_EQ(Ref(7, hf::kRefStretch), 1.0);
    // The limits spread around 35,000,000, not around the trigger: 35,000,000 - 1000 * 5 =
    // 34,995,000, and likewise 35,005,000 above. The tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(Ref(7, hf::kRefOwnLowerLimit), 34'995'000, 1);
    EXPECT_NEAR(Ref(7, hf::kRefOwnUpperLimit), 35'005'000, 1);
}

TEST_F(CopySettingsToRefTest, ModeZeroRunningSplitsLargeSampleScalesIntoAStretch)
{
    struct Case {
        double interp;
        double samplesPerPixel;
        double sampleScale;
        double stretch;
        double samplesAfter;
    };
    // Samples per pixel are held at 10 and the excess goes into the stretch: 25 / 10 = 2.5, so 10
    // * 2.5 gives 25 again. A value of 8 is below the limit and keeps a stretch of 1.
    const std::vector<Case> cases{
        {1.0, 25.0, 25.0, 2.5, 10.0},
        {1.0, 8.0, 8.0, 1.0, 8.0},
        {100.0, 25.0, -7.0, 1.0, 25.0},  // interpolated: the sample scale is not touched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.interp) + " " + std::to_string(c.samplesPerPixel));
        StoreRunningFrame(0, 12, 12);
        SetStored(0, hf::kInterpFactor, c.interp);
        SetStored(0, hf::kSamplesPerPixel, c.samplesPerPixel);
        // A marker that a calculated scale would replace; finding -7 afterwards proves that the
        // interpolated case left the field alone.
        SetStored(0, hf::kRefSampleScale, -7.0);
        state_.SetRunStatus(0, run_status::kAuto);
        EXPECT_EQ(state_.CopySettingsToRef(0, 0, 6, image_.get()), 1);
        EXPECT_EQ(Ref(6, hf::kRefSampleScale), c.sampleScale);
        EXPECT_EQ(Ref(6, hf::kRefStretch), c.stretch);
        EXPECT_EQ(Ref(6, hf::kSamplesPerPixel), c.samplesAfter);
    }
}

TEST_F(CopySettingsToRefTest, ModeZeroRunningRefusesATimeBaseIndexOutsideTheTable)
{
    // One index below the table and one above it. The frame's own index stays at 12, so the
    // refusal can only come from the current one.
    for (const int16_t bad : {int16_t{-1}, int16_t{42}}) {
        StoreRunningFrame(0, 12, bad);
        state_.SetRunStatus(0, run_status::kAuto);
        const _SysRunInfo before = *info_;
        EXPECT_EQ(state_.CopySettingsToRef(0, 0, 6, image_.get()), -1) << bad;
        // The refusal has to come before the first write, or reference 6 would be left half
        // filled.
        EXPECT_EQ(info_->bytes, before.bytes) << DifferingOffsets(*info_, before);
    }
}

}  // namespace
