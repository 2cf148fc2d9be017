// The time/div operations: stepping and applying the time base, running and stopped.

#include <algorithm>
#include <cmath>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/horizontal/horizontal_tables.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/horizontal/xsystem_detail.h"
#include "acquisition/vertical/vertical_refresh.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/persistence_codes.h"
#include "core/state/sys_run_state.h"
#include "core/state/time_base_table.h"
#include "core/store/param_store.h"
#include "core/util/decade_math.h"
#include "platform/fpga_registers.h"

namespace hf = horizontal_field;
namespace sf = state_field;
using namespace horizontal;
using namespace xsystem_detail;

namespace {

constexpr int kLastFineIndex = 7;  // up to 25 ns/div the delay moves in single pixels
// UpdateMaxDelaySteps divides by the time base, so a time per pixel no larger than this counts as
// zero and takes the fallback there.
constexpr double kNegligibleTime = 1e-15;
constexpr double kRefusedPointsPerPixel = 2.0;  // in hundredths: fewer than 0.02 points per pixel
constexpr int kSettleSleepMs = 20;
// SetTimebaseValue also reads the entry after the one it tests, so the table needs at least
// kSearchedSteps + 1 entries.
constexpr int kSearchedSteps = 40;

}  // namespace

// Forces an index into the usable range and prompts the user when it had to change. The caller
// gets no other sign of the correction, so code that must know compares the result with what it
// passed in.
int Xsystem::ClampIndex(int index, int maximum)
{
    if (index > maximum) {
        index = maximum;
        ShowPrompt(kPromptTimebaseLimit);
    }
    if (index < kFirstUsableIndex) {
        index = kFirstUsableIndex;
        ShowPrompt(kPromptTimebaseLimit);
    }
    // Outside time base mode 0 this stricter ceiling applies even when the caller passed a larger
    // maximum. It comes last so that neither earlier correction can bypass it.
    if (resources_.state->GetTimeBaseMode() != 0 && index >= maxIndexNext_) {
        ShowPrompt(kPromptTimebaseLimit);
        index = maxIndex_;
    }
    return index;
}

// Sets how far the trigger may be delayed past the start of the record, counted in screen pixels.
// The limit is a length of time, ten seconds above kLastFineIndex and one second up to it, divided
// by the time per pixel. ApplyTrigDelay and StepTrigPos compare their own whole-pixel counts with
// it.
void Xsystem::UpdateMaxDelaySteps(int index)
{
    const double steps = index > kLastFineIndex ? 10.0 : 1.0;
    const double timePerPixel = TimebaseSeconds(index) / kPixelsPerDiv;
    if (std::fabs(timePerPixel) <= kNegligibleTime) {
        maxDelaySteps_ = static_cast<int64_t>(steps);
        return;
    }
    // In whole picoseconds, so 10 / (2e-7 / 50) is exactly 2,500,000.
    maxDelaySteps_ = static_cast<int64_t>(steps * kPixelsPerDiv * 1e12 / static_cast<double>(TimebasePs(index)));
}

// Chooses between slow scanning and normal triggering. Scanning needs both a slow enough index and
// the auto sweep; with another sweep the same index stays in normal readout. The scan branch
// overwrites the run status, which is why StepTimebase reads the status again after this call.
void Xsystem::RollDecision(int source, int index)
{
    SysRunState& state = *resources_.state;
    const int acq = IsChannel(source) ? source : 0;
    if (index >= maxIndexNext_ && state.GetTrigSweep() == kSweepAuto) {
        // The state's setter keeps pages to types 1 and 2; the slow type is ours to set.
        Store(Bytes(), sf::kWaveType, kWaveTypeSlow);
        resources_.dsoCore->SetReadoutMode(3);
        state.SetRunStatus(acq, run_status::kScan);
        state.SetFuncActive(kFuncRoll);
    } else {
        // Only the slow type is turned back to normal, so another wave type in use survives a time
        // base change.
        if (state.GetWaveType() == kWaveTypeSlow)
            state.SetWaveType(kWaveTypeNormal);
        state.ClearFuncActive(kFuncRoll);
        resources_.dsoCore->SetReadoutMode(2);
    }
}

// Moves the time base by a number of table steps and brings everything that depends on it up to
// date. A step of 0 is a valid call: it reapplies the current index, and StepTrigPos, SetZoom and
// SetTimebaseValue rely on that. With the acquisition stopped or waiting, the work passes to
// StepTimebaseStopped and no acquisition settings are reprogrammed here.
int Xsystem::StepTimebase(int source, int step)
{
    if (IsReference(source))
        return 0;
    if (!Bound() || !IsRecord(source))
        return -1;
    SysRunState& state = *resources_.state;
    FpgaBus& bus = *resources_.bus;
    const bool multiScope = state.IsMultiScope();
    if (multiScope) {
        bus.WriteReg(fpga_reg::kAcquisitionSelect, static_cast<uint16_t>(source));
        bus.WriteReg(fpga_reg::kSplitScreen, static_cast<uint16_t>(state.GetSplitScreen()));
    } else {
        // Outside multi-scope the channels share one time base, kept in record 0, so a step on
        // another channel edits that record.
        if (IsChannel(source))
            source = 0;
        bus.WriteReg(fpga_reg::kAcquisitionSelect, static_cast<uint16_t>(source));
        bus.WriteReg(fpga_reg::kSplitScreen, 0);
    }
    const int acq = IsChannel(source) ? source : 0;
    // Kept so that StepTimebaseStopped can put the record back if the new step magnifies the data
    // too far.
    const int oldIndex = Get(source, hf::kTimebaseIndex);
    const int index = ClampIndex(oldIndex + step, multiScope ? maxIndex_ : kLastUsableIndex);
    const int16_t status = RunStatus(acq);
    if (status != run_status::kStop)
        UpdateMaxDelaySteps(index);
    // The index has to be in the record before the dispatch below, because the stopped path reads
    // it from there and is passed only the old one.
    PutLocked(source, hf::kTimebaseIndex, static_cast<int16_t>(index));
    if (!IsChannel(source)) {
        resources_.dsoCore->SetNewFrame();
        return 0;
    }
    resources_.params->PutU8(kParamTimebaseIndex[static_cast<size_t>(source)], static_cast<uint8_t>(index));
    if (status == run_status::kStop || status == run_status::kWait)
        return StepTimebaseStopped(source, oldIndex);

    uint32_t frames = 0;
    // In the ready state the count is taken before the registers change. A nonzero value later
    // selects the short exit, which leaves stoppedAverage_ and the settled flag as they were.
    if (status == run_status::kReady)
        frames = resources_.dsoCore->GetFrameCount();
    else
        bus.StartAcquire();
    bus.WriteReg(fpga_reg::kDisplayFormat, static_cast<uint16_t>(state.GetDisplayFormat()));
    if (state.GetZoomMode() == 0)
        bus.WriteReg(fpga_reg::kXyMode, state.GetTimeBaseMode() != 0 ? 1 : 0);
    bus.WriteReg(fpga_reg::kPersistence, persistence::RegisterValue(Load(Bytes(), sf::kDisplayItem5)));
    // The order matters from here to ApplyTrigDelay. The roll decision may change the run status.
    // SetTrigPosFromOffset then converts the stored time offset to a sample position at the new
    // scale, and ApplyTrigDelay limits that position and programs the counts. The trigger
    // therefore keeps its offset in time, not in samples, when the time/div changes.
    RollDecision(source, index);
    ApplySampleRate(source);
    ApplyMemDepth(source);
    SetTrigPosFromOffset(source);
    PutLocked(source, hf::kPendingPosChange, int64_t{0});
    ApplyTrigDelay(source, 0);
    bus.ClearWriteQueue();
    bus.QueueWrite(fpga_reg::kAcquisitionMode, AcqModeCode(state.GetAcqMode()));
    bus.FlushWriteQueue();
    WriteHoldoff();
    ApplyExportWindow(source);
    if (resources_.verticalRefresh)
        resources_.verticalRefresh->ApplyFineGainBoth();
    if (status == run_status::kReady && frames != 0) {
        bus.ResetAcquire();
        return 0;
    }
    stoppedAverage_ = 0;
    bus.ResetAcquire();
    // Read afresh because RollDecision may have switched to scanning since status was taken. A
    // scan returns without clearing the settled flag.
    if (RunStatus(acq) == run_status::kScan) {
        UpdateMemoryBar(source);
        Sleep(kSettleSleepMs);
        return 0;
    }
    state.ClearSettledFlag();
    UpdateMemoryBar(source);
    Sleep(kSettleSleepMs);
    return 0;
}

// Re-scales the record in memory on the screen; nothing is acquired.
int Xsystem::StepTimebaseStopped(int source, int oldIndex)
{
    SysRunState& state = *resources_.state;
    const int16_t status = RunStatus(source);
    const int index = Get(source, hf::kTimebaseIndex);
    const int acqIndex = Get(source, hf::kAcqTimebaseIndex);
    // A stored acquired index off the table has no time base to scale from.
    if (!IsUsableIndex(acqIndex))
        return -1;
    // What the memory holds a pixel: a fixed depth keeps fewer points than the ADC took.
    const double stored =
        status == run_status::kStop ? Get(source, hf::kRecordPointsPerPixel) : Get(source, hf::kLatchedPointsPerPixel);
    // Example: a record taken at 1 ms/div with 4 points per pixel and viewed at 500 us/div has
    // ratio 0.5 and stretch 2, so whole points are drawn. At 200 us/div the stretch is 0.8 and the
    // interpolating branch below is taken.
    const double ratio = static_cast<double>(TimebasePs(index)) / static_cast<double>(TimebasePs(acqIndex));
    const double stretch = ratio * stored;
    const double points = RoundToDecimals(3, std::min(stretch, DepthPoints(source)));
    // The small addition keeps a value that lies a hair under a whole number from losing a full
    // point: 1.9999 counts as 2.
    const double whole = std::floor(points + 0.001);
    double span = 0.0;
    if (whole < 1.0) {
        // IncFrameCount is called only in the waiting state, and before the sweep is tested, so
        // reordering these conditions would change when it runs.
        const bool keep = status == run_status::kWait && resources_.dsoCore->IncFrameCount() != 0 &&
                          state.GetTrigSweep() == kSweepNormal;
        // With 0.019 points per pixel the product is 1.9 and the step is refused. Nothing but the
        // index has been changed in the record by then, so restoring it is enough.
        if (points * kInterpolatingFactor < kRefusedPointsPerPixel && !keep) {
            PutLocked(source, hf::kTimebaseIndex, static_cast<int16_t>(oldIndex));
            ShowPrompt(kPromptTimebaseLimit);
            return -1;
        }
        const double acqRate = PixelRate(acqIndex) * (stored >= 1.0 ? stored : 1.0);
        // Screen pixels per real sample, with the acquired rate capped at the ADC's own. An insert
        // of 10 means the screen needs only a tenth of kScreenPixels in samples, half of it on
        // each side of the centre.
        const double insert = PixelRate(index) / std::min(acqRate, kAdcRate);
        span = stretch * kScreenPixels;
        stretch_ = static_cast<float>(stretch);
        stoppedSamplesPerPixel_ = static_cast<float>(1.0 / stretch);
        const auto halfInterpSpan = static_cast<int64_t>(kScreenPixels / insert / 2);
        SemLockGuard guard(lock_);
        Put(source, hf::kStoppedPointsPerPixel, points * kInterpolatingFactor);
        Put(source, hf::kInsertFactor, insert);
        Put(source, hf::kInterpFactor, double{kInterpolatingFactor});
        Put(source, hf::kStoppedInterpFactor, double{kInterpolatingFactor});
        Put(source, hf::kInterpLowerLimit, hf::kCentreSample - halfInterpSpan);
        Put(source, hf::kInterpUpperLimit, hf::kCentreSample + halfInterpSpan);
        Put(source, hf::kScreenSpanPoints, span);
    } else {
        span = points * kScreenPixels;
        stretch_ = 1.0f;
        stoppedSamplesPerPixel_ = static_cast<float>(points);
        SemLockGuard guard(lock_);
        Put(source, hf::kStoppedPointsPerPixel, points);
        Put(source, hf::kInsertFactor, 1.0);
        Put(source, hf::kInterpFactor, 1.0);
        Put(source, hf::kStoppedInterpFactor, 1.0);
        Put(source, hf::kScreenSpanPoints, span);
    }
    const int64_t middle = (Get(source, hf::kOwnLowerLimit) + Get(source, hf::kOwnUpperLimit)) / 2;
    const auto wholeSpan = static_cast<int64_t>(span);
    {
        SemLockGuard guard(lock_);
        Put(source, hf::kViewFirst, middle - wholeSpan / 2);
        // The end is built from the start plus the full span, so an odd span loses no point: 7
        // gives middle - 3 to middle + 4.
        Put(source, hf::kViewLast, middle - wholeSpan / 2 + wholeSpan);
    }
    const bool slowSweep = state.GetIndependentMode() != 0;
    if (whole < 2.0 && (!slowSweep || state.GetRollMode() == 1))
        SetTrigPosFromOffset(source);
    ApplyScreenWindow(1, source);
    // The waiting state skips the pixel snapping below, since StepTrigPos keeps its position and
    // offset in the separate kAlt fields.
    if (status == run_status::kWait)
        return 0;
    if (!slowSweep) {
        const double perPixel = std::max(1.0, std::trunc(points));
        const int64_t trigPos = Get(source, hf::kTrigPos);
        // Snaps the trigger to a whole pixel so that position and marker agree. With 4 points per
        // pixel and a trigger 10 samples before the centre, 10 / 4 truncates to 2 pixels and the
        // position is stored as 8 samples before it.
        const auto pixel = std::clamp<int64_t>(
            kCentrePixel - static_cast<int64_t>(static_cast<double>(hf::kCentreSample - trigPos) / perPixel), 0,
            kNoDataPixel);
        const double timePerPixel = TimePerPixel(source);
        const double offset = std::round(Get(source, hf::kHorizOffset) / timePerPixel) * timePerPixel;
        SemLockGuard guard(lock_);
        Put(source, hf::kTrigPx, static_cast<int32_t>(pixel));
        PutOffset(source, hf::kHorizOffset, offset);
        Put(source, hf::kTrigPos,
            hf::kCentreSample - static_cast<int64_t>(perPixel) * (kCentrePixel - pixel));
    }
    UpdateMemoryBar(source);
    return 0;
}

// Changes only the stored index; no register is written and nothing is rescaled until a later
// StepTimebase. Multi-scope and trigger types 12 to 16 get the lower ceiling maxIndex_.
int Xsystem::StepTimebaseIndex(int source, int step)
{
    if (!Bound() || !IsRecord(source))
        return -1;
    SysRunState& state = *resources_.state;
    const bool multiScope = state.IsMultiScope();
    if (!multiScope && IsChannel(source))
        source = 0;
    const int16_t trigType = state.GetTrigType();
    const bool busTrigger = trigType >= 12 && trigType <= 16;
    const int maximum = multiScope || busTrigger ? maxIndex_ : kLastUsableIndex;
    const int index = ClampIndex(Get(source, hf::kTimebaseIndex) + step, maximum);
    PutLocked(source, hf::kTimebaseIndex, static_cast<int16_t>(index));
    return 0;
}

// Selects the table step at or just below the requested time, then applies it through StepTimebase
// with step 0. If 2 us and 5 us are neighbours, 3 us selects 2 us. A match below kFirstUsableIndex
// is returned but not stored, and the current step is reapplied.
int Xsystem::SetTimebaseValue(int source, double seconds)
{
    if (!Bound() || !IsRecord(source) || seconds < 0.0)
        return -1;
    int found = -1;
    for (int i = 0; i < kSearchedSteps; ++i) {
        if (kTimePerDivSeconds[static_cast<size_t>(i)] <= seconds && seconds < kTimePerDivSeconds[static_cast<size_t>(i) + 1]) {
            found = i;
            break;
        }
    }
    if (found < 0)
        return -1;
    if (found >= kFirstUsableIndex)
        PutLocked(source, hf::kTimebaseIndex, static_cast<int16_t>(found));
    StepTimebase(source, 0);
    return found;
}
