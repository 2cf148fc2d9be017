// Where the trigger lies in the memory record, and the pre-trigger and delay counts that put
// it there.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/horizontal/horizontal_tables.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/horizontal/xsystem_detail.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "platform/fpga_registers.h"

namespace hf = horizontal_field;
using namespace horizontal;
using namespace xsystem_detail;

namespace {

// The pixel form of the pre-trigger count divides by the tick as the FPGA's tools wrote it.
constexpr float kNegativeTickFloat = -4e-9f;
constexpr int64_t kInterpOwnHalfSpan = kCentrePixel;

}  // namespace

// Moves the trigger by a number of screen pixels while running, and programs the FPGA to match. A
// trigger at or after the record's lower limit becomes a pre-trigger count. An earlier one becomes
// a delay from the trigger to the start of the record, so one of the two counts is always zero.
// When stopped or waiting, StepTrigPos moves it on the existing data instead.
int Xsystem::ApplyTrigDelay(int source, int step)
{
    if (!Bound() || !IsRecord(source))
        return -1;
    SysRunState& state = *resources_.state;
    FpgaBus& bus = *resources_.bus;
    int acq = 0;
    if (state.IsMultiScope()) {
        // Outside multi-scope acq stays 0, so the code below works on record 0 whichever channel
        // was passed.
        acq = source > 1 ? 0 : source;
        bus.WriteReg(fpga_reg::kAcquisitionSelect, static_cast<uint16_t>(acq));
    }
    if (IsReference(source))
        return 0;
    const int16_t status = RunStatus(acq);
    if (status == run_status::kStop || status == run_status::kWait) {
        StepTrigPos(source, step);
        resources_.dsoCore->SetNewFrame();
        return 0;
    }
    const int rec = acq;
    const double halfDepth = DepthPoints(rec) / 2;
    const bool slowSweep = state.GetIndependentMode() != 0;
    const bool rollOn = state.GetRollMode() == 1;
    const bool scan = slowSweep && !rollOn;
    // A scan has no movable trigger: the position is pinned half the depth before the centre, the
    // step is dropped and the offset is later stored as 0.
    if (scan) {
        PutLocked(rec, hf::kTrigPos, hf::kCentreSample - static_cast<int64_t>(halfDepth));
        step = 0;
    }
    // These limits span the memory record at pointsPerPixel_. The own limits below span what the
    // screen shows and use the samples per pixel, so the two pairs can differ.
    const int64_t lower = hf::kCentreSample - int64_t{kCentrePixel} * pointsPerPixel_;
    const int64_t upper = hf::kCentreSample + int64_t{kCentrePixel} * pointsPerPixel_;
    const bool interpolating = Interpolating(rec);
    const auto samples = static_cast<int64_t>(Get(rec, hf::kSamplesPerPixel));
    int64_t stepSize = 1;
    Limits own{hf::kCentreSample - kInterpOwnHalfSpan, hf::kCentreSample + kInterpOwnHalfSpan};
    Limits interpSpan{0, 0};
    if (interpolating) {
        const int64_t halfSpan = static_cast<int64_t>(kScreenPixels / Get(rec, hf::kInsertFactor)) / 2;
        interpSpan = {hf::kCentreSample - halfSpan, hf::kCentreSample + halfSpan};
    } else {
        own = {hf::kCentreSample - kCentrePixel * samples, hf::kCentreSample + kCentrePixel * samples};
        // The floor of 1 protects the divisions by stepSize below when the samples per pixel
        // truncate to 0.
        stepSize = std::max<int64_t>(samples, 1);
    }

    int64_t position = Get(rec, hf::kTrigPos) + step * stepSize;
    // The distance is compared in whole steps. With a stepSize of 4 and a maximum of 1000 steps, a
    // position too far out is pulled back to 4000 samples before lower.
    if (position < lower && (lower - position) / stepSize > maxDelaySteps_) {
        position = lower - maxDelaySteps_ * stepSize;
        ShowPrompt(kPromptPreTriggerLimit);
    }
    if (position >= upper) {
        position = upper;
        ShowPrompt(kPromptPreTriggerLimit);
    }
    resources_.params->PutU32(kParamTrigPos[static_cast<size_t>(acq)], static_cast<uint32_t>(position));

    // Positive when the trigger lies left of the centre. At 4 samples per pixel, a trigger 400
    // samples before the centre gives 100: it is drawn 100 pixels left and the offset is 100 pixel
    // times. SetTrigPosFromOffset reverses this calculation.
    const int64_t delayPx = (hf::kCentreSample - position) / stepSize;
    const double timePerDiv = GetTimebaseSeconds(Get(rec, hf::kTimebaseIndex));
    const double offset = !slowSweep || rollOn ? static_cast<double>(delayPx) * timePerDiv / kPixelsPerDiv : 0.0;
    {
        SemLockGuard guard(lock_);
        Put(rec, hf::kTrigPos, position);
        Put(rec, hf::kLowerLimit, lower);
        Put(rec, hf::kUpperLimit, upper);
        Put(rec, hf::kOwnLowerLimit, own.lower);
        Put(rec, hf::kOwnUpperLimit, own.upper);
        Put(rec, hf::kViewFirst, own.lower);
        Put(rec, hf::kViewLast, own.upper);
        if (interpolating) {
            Put(rec, hf::kInterpLowerLimit, interpSpan.lower);
            Put(rec, hf::kInterpUpperLimit, interpSpan.upper);
        }
        Put(rec, hf::kTrigPx, static_cast<int32_t>(kCentrePixel - delayPx));
        PutOffset(rec, hf::kHorizOffset, offset);
        // The run limits follow only in the auto and triggered states; in other states they keep
        // their previous values.
        if (status == run_status::kAuto || status == run_status::kTriged) {
            Put(rec, hf::kRunLowerLimit, lower);
            Put(rec, hf::kRunUpperLimit, upper);
        }
    }

    // Cleared first because only the interpolating delay branch sets it. ApplyZoomWindow later
    // writes it to the FPGA, and an old remainder would shift the zoomed trace.
    fineDelayRemainder_ = 0.0f;
    int64_t pre = 0;
    int64_t preCount = 0;
    int64_t delay = 0;
    if (position >= lower) {
        pre = position - lower;
        if (scan)
            pre += -kCentrePixel * samples;
        double depthPoints = 0.0;
        // Here the count comes from the time offset, not from the samples. The negative divisor
        // makes a positive offset reduce it: 42 ns gives -10, so pre is kCentrePixel - 10.
        if (state.GetMemDepth(&depthPoints) == 0 && interpolating)
            pre = static_cast<int64_t>(offset / kNegativeTickFloat) + kCentrePixel;
        // The count is in groups of samples, four in record mode 2 and two otherwise: a pre of
        // 1000 becomes 250 or 500.
        preCount = Get(rec, hf::kRecordMode) == 2 ? pre / 4 : pre / 2;
    } else if (!interpolating) {
        // The delay is the time offset less half the record's duration, which is where the record
        // has to start, expressed in FPGA ticks.
        delay = static_cast<int64_t>((offset - halfDepth / Get(rec, hf::kSampleRate)) / kTickSeconds);
    } else {
        const double timePerPixel = timePerDiv / kPixelsPerDiv;
        // Whole ticks go to the delay counter and what is left over is kept in pixels. With a 4 ns
        // tick and 1 ns per pixel, a rest of 10.5 ns gives a delay of 2 and a remainder of 2
        // pixels.
        const double rest = offset - timePerPixel * halfDepth;
        delay = static_cast<int64_t>(rest / kTickSeconds);
        fineDelayRemainder_ =
            static_cast<float>(std::trunc((rest - static_cast<double>(delay) * kTickSeconds) / timePerPixel));
    }
    {
        SemLockGuard guard(lock_);
        Put(rec, hf::kPreTrigValue, static_cast<uint32_t>(pre));
        Put(rec, hf::kPreTrigCount, static_cast<int32_t>(preCount));
        Put(rec, hf::kDelayValue, static_cast<uint32_t>(delay));
        Put(rec, hf::kDelayCount, static_cast<int32_t>(delay));
    }
    bus.ClearWriteQueue();
    QueueRegPair(fpga_reg::kPreTriggerLow, static_cast<uint32_t>(preCount));
    QueueRegPair(fpga_reg::kDelayLow, static_cast<uint32_t>(delay));
    bus.FlushWriteQueue();
    ApplyExportWindow(rec);
    // Runs after the limits and the position are stored, because the bar is computed from those
    // fields.
    UpdateMemoryBar(rec);
    return 0;
}

// Moves the trigger over data already in memory. The waiting state works on kAltTrigPos and
// kAltHorizOffset, other states on kTrigPos and kHorizOffset. For a channel the result is then
// applied through StepTimebase with step 0.
int Xsystem::StepTrigPos(int source, int step)
{
    if (!Bound() || !IsRecord(source))
        return -1;
    const int acq = IsChannel(source) ? source : 0;
    const int16_t status = RunStatus(acq);
    const double timePerPixel = TimePerPixel(source);
    const bool interpolating = Interpolating(source);
    int64_t stepSize = 1;
    int64_t position = 0;
    if (status == run_status::kWait) {
        const double stopped = Get(source, hf::kStoppedPointsPerPixel);
        // A pixel is worth the truncated points per pixel. When interpolating, or below one point
        // per pixel, the step stays at one sample, which also keeps the divisions by stepSize
        // valid.
        if (!interpolating && std::trunc(stopped) >= 1.0)
            stepSize = static_cast<int64_t>(stopped);
        position = Get(source, hf::kAltTrigPos) + step * stepSize;
        const int64_t upper = hf::kCentreSample + int64_t{kCentrePixel} * pointsPerPixel_;
        if (position >= upper) {
            position = upper;
            ShowPrompt(kPromptPreTriggerLimit);
        }
        const int64_t latched = Get(source, hf::kCenterRefPos);
        // The waiting state measures its delay from kCenterRefPos, where ApplyTrigDelay measures
        // from the record's lower limit.
        if (position < latched && (latched - position) / stepSize > maxDelaySteps_) {
            position = latched - maxDelaySteps_ * stepSize;
            ShowPrompt(kPromptPreTriggerLimit);
            std::printf("DelayDelta > MaxDelayTrig\n");
        }
    } else {
        const double points = Get(source, hf::kRecordPointsPerPixel);
        if (!interpolating && std::trunc(points) > 0.0)
            stepSize = static_cast<int64_t>(points);
        position = Get(source, hf::kTrigPos) + step * stepSize;
    }
    int64_t delayPx = (hf::kCentreSample - position) / stepSize;
    // A reference trace has its own scale, so its trigger pixel is counted from kCenterRefPos.
    // Without a positive scale the count from the centre sample stands.
    if (IsReference(source)) {
        const double scale = Get(source, hf::kRefSampleScale);
        if (scale > 0.0)
            delayPx = static_cast<int64_t>(static_cast<double>(Get(source, hf::kCenterRefPos) - position) / scale);
    }
    const LeField<double> offsetField = status == run_status::kWait ? hf::kAltHorizOffset : hf::kHorizOffset;
    {
        SemLockGuard guard(lock_);
        Put(source, status == run_status::kWait ? hf::kAltTrigPos : hf::kTrigPos, position);
        Put(source, hf::kTrigPx, static_cast<int32_t>(kCentrePixel - delayPx));
        // Offset and position run in opposite directions: 3 steps to the right take 3 pixel times
        // off the offset. Both have to be updated before StepTimebase, since the stopped path may
        // rebuild kTrigPos from the offset.
        PutOffset(source, offsetField, Get(source, offsetField) - step * timePerPixel);
        Put(source, hf::kPendingPosChange, int64_t{0});
    }
    if (IsChannel(source))
        StepTimebase(source, 0);
    return 0;
}

int Xsystem::ResetTrigPos(int source) { return MoveTrigPos(source, hf::kCentreSample); }

// Puts the trigger at the left edge of the own limits. The source is checked here as well as in
// MoveTrigPos because the record is read before that call.
int Xsystem::RestoreSavedTrigPos(int source)
{
    if (!Bound() || !IsRecord(source))
        return -1;
    return MoveTrigPos(source, Get(source, hf::kOwnLowerLimit));
}

// Stores a new position with a zero offset. It takes effect at once only when stopped, or when
// ready with a sweep other than single. In other states the fields just wait for the next call
// that applies them. The state tested is that of channel 0, whatever the source.
int Xsystem::MoveTrigPos(int source, int64_t position)
{
    if (!Bound() || !IsRecord(source))
        return -1;
    {
        SemLockGuard guard(lock_);
        Put(source, hf::kPendingPosChange, int64_t{0});
        Put(source, hf::kTrigPos, position);
        PutOffset(source, hf::kHorizOffset, 0.0);
    }
    const int16_t status = RunStatus(0);
    const bool heldNotSingle = status == run_status::kReady && resources_.state->GetTrigSweep() != kSweepSingle;
    if (status == run_status::kStop || heldNotSingle)
        StepTrigPos(source, 0);
    return 0;
}

int Xsystem::RestoreTrigPos()
{
    if (!Bound())
        return -1;
    SemLock& lock = lock_;
    const int taken = lock.Lock();
    Put(0, hf::kTrigPos, Get(0, hf::kOwnLowerLimit));
    // Unlock only a lock this call obtained. The caller receives the result of Lock, so 1 means
    // the lock was taken, unlike the 0 for success in the neighbouring methods.
    if (taken == 1)
        lock.Unlock();
    return taken;
}

// Rebuilds the sample position from the time offset at the current scale. An offset of 100 pixel
// times at 4 samples per pixel puts the trigger 400 samples before the centre. StepTimebase calls
// it ahead of ApplyTrigDelay, which starts from the position stored here.
int Xsystem::SetTrigPosFromOffset(int source)
{
    if (!Bound() || !IsChannel(source))
        return -1;
    double factor = 1.0;
    if (!Interpolating(source)) {
        const double perPixel = RunStatus(0) == run_status::kStop ? Get(source, hf::kRecordPointsPerPixel)
                                                                  : Get(source, hf::kSamplesPerPixel);
        // Truncated to match the whole-sample step the trigger moves by elsewhere; a fractional
        // factor would make the position drift from the pixel count.
        factor = static_cast<float>(std::trunc(perPixel));
    }
    const double timePerPixel = TimePerPixel(source);
    if (timePerPixel <= 0.0)
        return -1;
    const double pixels = -Get(source, hf::kHorizOffset) / timePerPixel;
    const auto position = static_cast<int64_t>(static_cast<double>(hf::kCentreSample) + pixels * factor);
    PutLocked(source, hf::kTrigPos, static_cast<int64_t>(static_cast<int32_t>(position)));
    return 0;
}

// Rescales a reference's distance to the centre from its own scale to the record's. With kRefPos
// 1000 samples before the centre, a scale of 10 gives 100 steps, and at 4 points per pixel the
// trigger lands 400 samples after kRefPos.
int Xsystem::AlignRefPos(int source)
{
    if (!Bound() || !IsReference(source))
        return -1;
    const int64_t reference = Get(source, hf::kRefPos);
    const double scale = Get(source, hf::kRefSampleScale);
    // A zero scale would divide by zero below, so the position is left as it was.
    if (scale == 0.0)
        return -1;
    const auto steps = static_cast<int64_t>(static_cast<double>(hf::kCentreSample - reference) / scale);
    const auto position =
        static_cast<int64_t>(static_cast<double>(reference) + static_cast<double>(steps) * Get(source, hf::kRecordPointsPerPixel));
    PutLocked(source, hf::kTrigPos, position);
    return 0;
}
