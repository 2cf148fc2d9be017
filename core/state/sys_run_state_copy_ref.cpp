// Copies a stored source's settings from a reference file's record into reference 6 or 7.

#include <cmath>
#include <cstring>
#include <limits>

#include "core/state/source_ids.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "core/state/time_base_table.h"

namespace sf = state_field;
namespace hf = horizontal_field;

namespace {

// Fills reference 6 or 7 of the live state block from a state image, one group of settings per
// call, chosen by the mode. The vertical record and the reference settings are copied as they
// stand. The horizontal record is copied and then rewritten in place: with the instrument stopped
// or ready it gets fixed values, otherwise its scale is capped and fitted to the time base. That
// choice follows the live run status, not a status held in the image. A horizontal record is
// checked before the copy, so a refused one leaves the reference untouched.
constexpr int kModeHorizontal = 0;
constexpr int kModeVertical = 1;
constexpr int kModeRefSettings = 2;
constexpr int kMaxStoredSource = 2;
constexpr double kMaxRefSamplesPerPixel = 10.0;

// Must hold for both indexes of a record before AdjustRunningRef runs, because that function uses
// them on the table unchecked.
bool IsTimebaseIndex(int16_t index)
{
    return index >= 0 && index < static_cast<int>(kTimePerDivSeconds.size());
}

// Positions from a file may hold anything; out of range they stop at the int64 limits.
int64_t SaturatingInt64(double v)
{
    // The largest int64 has no exact double and rounds up to 2^63, which no longer fits. The test
    // below is therefore >= and not >.
    constexpr auto kLimit = static_cast<double>(std::numeric_limits<int64_t>::max());  // 2^63
    // Comparisons with NaN are false, so it would slip past both limits and reach a cast that is
    // undefined for it.
    if (std::isnan(v))
        return 0;
    if (v >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (v <= -kLimit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// Scales the distance from the centre sample and leaves the centre itself fixed: with ratio 2, a
// position 100 samples before the centre moves to 200 before it.
int64_t RescaledAroundCentre(int64_t position, double ratio)
{
    const auto centre = static_cast<double>(hf::kCentreSample);
    return SaturatingInt64(centre + (static_cast<double>(position) - centre) * ratio);
}

// The destination sets the length, so the source must be at least as long. memmove stays defined
// even if the two ranges overlap.
void CopyBytes(std::span<uint8_t> to, std::span<const uint8_t> from)
{
    std::memmove(to.data(), from.data(), to.size());
}

// A frame taken while stopped or ready: fixed scale, no stretch, trigger at the centre.
void AdjustStoppedRef(std::span<uint8_t> rec)
{
    for (const LeField<double> field : {hf::kInterpFactor, hf::kPointsPerColumn, hf::kRefStretch})
        Store(rec, field, 1.0);
    for (const LeField<double> field :
         {hf::kSamplesPerPixel, hf::kCappedPointsPerPixel, hf::kRecordPointsPerPixel})
        Store(rec, field, kMaxRefSamplesPerPixel);
    for (const LeField<int64_t> field : {hf::kCenterRefPos, hf::kTrigPos, hf::kRefPos})
        Store(rec, field, hf::kCentreSample);
}

// A running frame keeps its sample scale; when the time base changed after the frame was
// taken, the reference is stretched to the time/div now shown.
void AdjustRunningRef(std::span<uint8_t> rec)
{
    const double samplesPerPixel = Load(rec, hf::kSamplesPerPixel);
    // At factor 1.0 a scale above the cap is split in two: 25 samples per pixel become 10 with a
    // stretch of 2.5, while the reference sample scale keeps 25. With another factor the sample
    // scale stays as copied.
    if (Load(rec, hf::kInterpFactor) == 1.0) {
        Store(rec, hf::kRefSampleScale, samplesPerPixel);
        if (samplesPerPixel > kMaxRefSamplesPerPixel) {
            Store(rec, hf::kRefStretch, samplesPerPixel / kMaxRefSamplesPerPixel);
            Store(rec, hf::kSamplesPerPixel, kMaxRefSamplesPerPixel);
        } else {
            Store(rec, hf::kRefStretch, 1.0);
        }
    } else {
        Store(rec, hf::kRefStretch, 1.0);
    }

    const int16_t current = Load(rec, hf::kTimebaseIndex);
    const int16_t frame = Load(rec, hf::kAcqTimebaseIndex);
    if (current == frame) {
        Store(rec, hf::kRefOwnLowerLimit, Load(rec, hf::kOwnLowerLimit));
        Store(rec, hf::kRefOwnUpperLimit, Load(rec, hf::kOwnUpperLimit));
    } else {
        // Time/div now over time/div of the frame: twice the time/div gives ratio 2.
        const double ratio = kTimePerDivSeconds[static_cast<size_t>(current)] /
                             kTimePerDivSeconds[static_cast<size_t>(frame)];
        Store(rec, hf::kAcqTimebaseIndex, current);
        Store(rec, hf::kCenterRefPos, Load(rec, hf::kTrigPos));
        // This works on the scale as left by the cap above, so 10 samples per pixel at ratio 2 end
        // as 20.
        for (const LeField<double> field :
             {hf::kSamplesPerPixel, hf::kPointsPerColumn, hf::kCappedPointsPerPixel})
            Store(rec, field, Load(rec, field) * ratio);
        Store(rec, hf::kRefOwnLowerLimit, RescaledAroundCentre(Load(rec, hf::kOwnLowerLimit), ratio));
        Store(rec, hf::kRefOwnUpperLimit, RescaledAroundCentre(Load(rec, hf::kOwnUpperLimit), ratio));
    }
    Store(rec, hf::kRefPos, Load(rec, hf::kTrigPos));
}

}  // namespace

// Returns 1 for a finished horizontal or vertical copy and -1 for a refused argument, mode or
// record. The reference settings mode returns -1 in either case, so its result cannot tell a copy
// from a refusal.
int SysRunState::CopySettingsToRef(int mode, int storedSource, int refSource,
                                   const _SysRunInfo* image)
{
    // Both numbers are turned into record offsets below, so the range test has to come before the
    // casts to size_t.
    if (!image || storedSource < 0 || storedSource > kMaxStoredSource || !IsReference(refSource))
        return -1;
    const auto from = static_cast<size_t>(storedSource);
    const auto to = static_cast<size_t>(refSource);
    const std::span<const uint8_t> stored = image->bytes;
    switch (mode) {
    case kModeHorizontal:
        return CopyHorizontalToRef(storedSource, refSource, *image) ? 1 : -1;
    case kModeVertical:
        CopyBytes(Bytes().subspan(VerticalRecordOffset(to), kVerticalRecordSize),
                  stored.subspan(VerticalRecordOffset(from), kVerticalRecordSize));
        // While stopped, the reference's frame position is set to its present vertical position.
        // This comes after the copy, so a getter that reads the state sees the new record.
        if (GetRunStatus(0) == run_status::kStop && hooks_.getChPos && hooks_.setChAcqPos)
            hooks_.setChAcqPos(refSource, hooks_.getChPos(refSource));
        return 1;
    case kModeRefSettings:
        // One block at the same offset on both sides: the source and reference numbers must pass
        // the check above but do not affect what is copied.
        CopyBytes(Bytes().subspan(sf::kRefSettingsBlock.offset, sf::kRefSettingsBlock.size),
                  stored.subspan(sf::kRefSettingsBlock.offset, sf::kRefSettingsBlock.size));
        return -1;  // -1 although copied: the reference loader's contract for this mode
    default:
        return -1;
    }
}

bool SysRunState::CopyHorizontalToRef(int storedSource, int refSource, const _SysRunInfo& image)
{
    const std::span<const uint8_t> from = std::span<const uint8_t>(image.bytes).subspan(
        HorizontalRecordOffset(static_cast<size_t>(storedSource)), kHorizontalRecordSize);
    const int16_t status = GetRunStatus(0);
    // The stopped path writes constants and never looks up the time/div table, which is why the
    // index check below applies to the other states alone.
    const bool stopped = status == run_status::kReady || status == run_status::kStop;
    // The time/div indexes come from a file; a record that names no step is not taken.
    if (!stopped && (!IsTimebaseIndex(Load(from, hf::kTimebaseIndex)) ||
                     !IsTimebaseIndex(Load(from, hf::kAcqTimebaseIndex))))
        return false;

    const std::span<uint8_t> rec =
        Bytes().subspan(HorizontalRecordOffset(static_cast<size_t>(refSource)), kHorizontalRecordSize);
    CopyBytes(rec, from);
    if (stopped)
        AdjustStoppedRef(rec);
    else
        AdjustRunningRef(rec);
    return true;
}
