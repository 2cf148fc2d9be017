// Which part of the memory record the screen shows, and the export registers that read it
// out: while running, and over a stopped or deep record.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/horizontal/horizontal_tables.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/horizontal/xsystem_detail.h"
#include "acquisition/vertical/vertical_refresh.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/state/sys_run_state.h"
#include "core/util/decade_math.h"
#include "platform/fpga_registers.h"

namespace hf = horizontal_field;
using namespace horizontal;
using namespace xsystem_detail;

namespace {

constexpr int kScreenDivs = 14;
constexpr int kLastMarkerPixel = 697;
constexpr int kNarrowPart = 50;
// The scan count at which a rolling record is full; 1750 means half of it holds data.
constexpr double kScanPoints = 3500.0;
// At one millisecond per poll, this bounds the wait for the settled flag to roughly 100 ms.
constexpr int kSettledPolls = 100;
constexpr int kFirstDeepDepthCode = 5;
constexpr int kFrameSettleMs = 50;
constexpr int64_t kInterpStartMargin = 5;
constexpr uint16_t kInterpOn = 1;

}  // namespace

// Programs the readout for a full-width screen from the values ApplySampleRate stored: spacing
// between dots, dots per pixel, start address and pixel range. ApplyScreenWindow later rewrites
// most of these registers when the view moves over the record.
int Xsystem::ApplyExportWindow(int source)
{
    if (!Bound() || !IsRecord(source))
        return -1;
    SysRunState& state = *resources_.state;
    FpgaBus& bus = *resources_.bus;
    if (resources_.sequences)
        resources_.sequences->ApplyChannelOrder(info_);
    bus.WriteReg(fpga_reg::kZoomOrXy, state.GetZoomMode() == 1 || state.GetTimeBaseMode() != 0 ? 1 : 0);
    const bool interpolating = Interpolating(source);
    // While interpolating, the factor lifts a fraction to a usable integer: 0.1 samples per pixel
    // times 100 gives 10. Otherwise the factor is 1 and whole samples per pixel remain.
    auto perPixel = static_cast<int64_t>(Get(source, hf::kInterpFactor) * Get(source, hf::kSamplesPerPixel));
    uint32_t gap = 16;
    // Averaging reads one dot per pixel and widens the gap instead. At 4 samples per pixel the gap
    // is 64 with 16 in the dots register, against 16 and 64 in the other modes. The gap has to be
    // computed before perPixel is overwritten.
    if (state.GetAcqMode() == acq_mode::kAverage) {
        gap = interpolating ? 16 : static_cast<uint32_t>(perPixel * 16);
        perPixel = 1;
        bus.ClearWriteQueue();
        bus.QueueWrite(fpga_reg::kAcquisitionMode, AcqModeCode(acq_mode::kAverage));
        bus.FlushWriteQueue();
    }
    WriteRegPair(fpga_reg::kExportGapLow, gap);
    PutLocked(source, hf::kExportGap, gap);
    // Any record selector other than 1 draws on half the screen width, so each pixel has to cover
    // twice as many dots.
    const int64_t count = recordSel_ == 1 ? perPixel : 2 * perPixel;
    exportDotCount_ = static_cast<int32_t>(count);
    WriteRegPair(fpga_reg::kPixelDotsLow, interpolating ? (recordSel_ == 1 ? 16u : 32u) : static_cast<uint32_t>(count * 16));
    ApplyDotMode();

    const int64_t trigPos = Get(source, hf::kTrigPos);
    const int64_t lower = Get(source, hf::kLowerLimit);
    // Start addresses count from the trigger, so a record beginning at 0 with the trigger at 1400
    // starts at -1400. The register pair receives the two's complement form.
    int64_t start = Get(source, hf::kOwnLowerLimit) - trigPos;
    // Here the trigger lies before the valid record. The delay counter's ticks are converted to
    // samples and taken off as well: 1000 ticks are 4 us, or 400 samples at 100 MSa/s.
    if (trigPos < lower)
        start = interpolating ? 0
                              : lower - trigPos -
                                    static_cast<int64_t>(Get(source, hf::kDelayCount) * kTickSeconds *
                                                         Get(source, hf::kSampleRate));
    if (!interpolating) {
        WriteRegPair(fpga_reg::kExportStartLow, static_cast<uint32_t>(start));
        PutLocked(source, hf::kExportStart, static_cast<uint32_t>(start));
    } else {
        const double insert = Get(source, hf::kInsertFactor);
        // The number of samples one address step covers depends on the mode, so the step in
        // interpolated pixels is the insert factor times 4, 1 or 2.
        const int unit = state.IsMultiScope() ? 4 : Get(source, hf::kRecordMode) == 1 ? 1 : 2;
        const double step = insert * unit;
        const double x = static_cast<double>(start) - kInterpStartMargin * insert;
        const auto whole = static_cast<int64_t>(x / step);
        // Adding one whole step keeps the fine part positive when x is negative. With insert 10,
        // unit 2 and start -300, x is -350 and whole is -17, leaving -10, so base becomes 10.
        const auto base = static_cast<int32_t>(step + std::trunc(x - step * static_cast<double>(whole)));
        const auto fine = static_cast<uint32_t>(base + static_cast<int32_t>(fineDelayRemainder_));
        WriteRegPair(fpga_reg::kExportStartLow, static_cast<uint32_t>(whole));
        bus.WriteReg(fpga_reg::kFineExportOffset, static_cast<uint16_t>(fine));
        SemLockGuard guard(lock_);
        Put(source, hf::kExportStart, static_cast<uint32_t>(whole));
        // The base is stored without fineDelayRemainder_, next to the sum, so the two parts stay
        // distinguishable.
        Put(source, hf::kFineExportBase, base);
        Put(source, hf::kFineExportOffset, fine);
    }
    bus.WriteReg(fpga_reg::kStartPixel, 0);
    bus.WriteReg(fpga_reg::kEndPixel, static_cast<uint16_t>(recordSel_ == 1 ? kLastPixel : kCentrePixel - 1));
    bus.WriteReg(fpga_reg::kEndMarker, 0);
    // Cleared once the new window is programmed, so that a flag left from the previous one does
    // not count for it.
    state.ClearSettledFlag();
    UpdateMemoryBar(source);
    return 0;
}

// The overlap of the screen window with the valid part of the record, while running.
void Xsystem::ScreenWindowFromRecord(int source, int64_t* startAddr, int* startPx, int* endPx, double dots)
{
    SysRunState& state = *resources_.state;
    const int lastPx = recordSel_ == 1 ? kLastPixel : kCentrePixel - 1;
    const int endEdge = recordSel_ == 1 ? kNoDataPixel : kCentrePixel;
    const int64_t first = Get(source, hf::kScreenFirst);
    const int64_t last = Get(source, hf::kScreenLast);
    const int64_t lower = Get(source, hf::kOwnLowerLimit);
    int64_t upper = Get(source, hf::kOwnUpperLimit);
    const int64_t trigPos = Get(source, hf::kTrigPos);
    const bool slowSweep = state.GetIndependentMode() != 0;
    // A rolling record fills gradually, so its upper limit is pulled back to the part already
    // filled. With limits 0 and 14000 and a scan count of 875, the limit becomes 3500.
    if (slowSweep && state.GetRollMode() == 1) {
        const int64_t span = Get(source, hf::kLatchedUpperLimit) - Get(source, hf::kLatchedLowerLimit);
        upper = upper - span +
                static_cast<int64_t>(static_cast<double>(span) * resources_.dsoCore->GetScanCount() / kScanPoints);
    }
    const double perDot = dots > 0.0 ? dots : 1.0;
    // With the trigger on screen the address counts from the trigger, otherwise from the first
    // valid sample.
    const bool trigOnScreen = trigPos >= first && trigPos <= last;
    // No overlap at all: both edges go to the no-data pixel so that nothing is drawn.
    if (last < lower || first > upper) {
        *startAddr = 0;
        *startPx = kNoDataPixel;
        *endPx = kNoDataPixel;
        return;
    }
    *startAddr = trigOnScreen ? first - trigPos : first - lower;
    *startPx = 0;
    *endPx = lastPx;
    // The screen begins before the data, so the left edge moves in: 700 missing samples at 10 per
    // pixel start the trace at pixel 70. Reading then begins at the record's first sample, or at 0
    // if the trigger precedes the record.
    if (first < lower) {
        *startPx = static_cast<int>(static_cast<double>(lower - first) / perDot);
        *startAddr = trigPos < lower ? 0 : lower - trigPos;
    }
    // The right edge moves in the same way, counted back from the edge one past the last drawable
    // pixel when half the screen is used.
    if (last > upper)
        *endPx = endEdge - static_cast<int>(static_cast<double>(last - upper) / perDot);
    *endPx = std::max(*endPx, *startPx);
}

// A scan sweep shows only the part of the record written so far.
void Xsystem::ApplySlowSweepRemainder(int source, int64_t* startAddr, int* startPx, int* endPx, double dots)
{
    SysRunState& state = *resources_.state;
    DsoCore& core = *resources_.dsoCore;
    // Applies only to a scan that has not wrapped yet; roll mode was already handled by the
    // shortened upper limit in ScreenWindowFromRecord.
    if (state.GetIndependentMode() == 0 || state.GetRollMode() == 1 || core.GetRollWrapped() != 0)
        return;
    const int64_t range = Get(source, hf::kOwnUpperLimit) - Get(source, hf::kOwnLowerLimit);
    const int64_t rollIndex = core.GetRollIndex();
    // Each roll index stands for two samples, so a range of 14000 at index 3000 leaves 8000.
    auto remainder = static_cast<int64_t>(static_cast<int32_t>(range - 2 * rollIndex));
    // While the time base is still the acquired one, the stop index gives the figure instead, at
    // ten counts per pixel: index 3500 with 20 samples per pixel accounts for 7000 samples.
    if (remainder != 0 && Get(source, hf::kAcqTimebaseIndex) == Get(source, hf::kTimebaseIndex))
        remainder = static_cast<int64_t>(static_cast<float>(
            static_cast<double>(range) - core.GetRollStopIndex() * Get(source, hf::kSamplesPerPixel) / 10));
    if (remainder == 0)
        return;
    // At least 1, because it divides below and interpolated views can have less than one dot per
    // pixel.
    const int64_t dot = std::max<int64_t>(static_cast<int64_t>(dots), 1);
    const int64_t start = *startAddr;
    const int64_t shown = start + (*endPx - *startPx) * dot;
    // The left edge skips the remainder: with start 0, 20 dots per pixel and a remainder of 7000,
    // it moves right by 350 pixels. A remainder reaching the end of the shown range hides the
    // trace altogether.
    if (start >= 0 && remainder >= start && shown >= 0) {
        if (remainder < shown) {
            *startPx += static_cast<int>((remainder - start) / dot);
        } else {
            *startPx = kNoDataPixel;
            *endPx = kNoDataPixel;
        }
    }
    *startAddr = dot + (remainder < start ? start - remainder : 0) - 2 * rollIndex;
}

// Places the screen over the record in three steps: shift the stored view by the offset change
// since the last latch, intersect it with the record by the method that suits the run state, then
// store the result. Mode 1 carries on to ProgramScreenWindow and FinishScreenWindow, whose result
// is returned. LatchAcqSettings must have run for the shift to mean anything.
int Xsystem::ApplyScreenWindow(int mode, int source)
{
    if (!Bound() || !IsChannel(source))
        return -1;
    SysRunState& state = *resources_.state;
    const bool multiScope = state.IsMultiScope();
    // In multi-scope operation each channel has its own run status; otherwise status 0 speaks for
    // both.
    const int16_t status = RunStatus(multiScope ? source : 0);
    const bool wait = status == run_status::kWait;
    const int64_t trigPos = Get(source, wait ? hf::kAltTrigPos : hf::kTrigPos);
    const double offset = Get(source, wait ? hf::kAltHorizOffset : hf::kHorizOffset);
    const double timePerPixel = TimePerPixel(source);
    // The offset change in pixels: 1 us at 20 ns per pixel is 50. Without a valid pixel time the
    // shift is 0 instead of a division by zero.
    offsetShiftPx_ = timePerPixel > 0.0 ? (offset - Get(source, hf::kLatchedOffset)) / timePerPixel : 0.0;

    const bool halted = status == run_status::kReady || status == run_status::kStop || wait;
    const bool interpolating = Interpolating(source);
    const bool stretched = Get(source, hf::kStoppedInterpFactor) > 1.0;
    // Picks the samples per pixel of the picture being moved: the live record's value while
    // running, and for a halted one either the stretch factor or the stopped value.
    const double viewPerPixel = !halted ? Get(source, hf::kRecordPointsPerPixel)
                                : stretched ? static_cast<double>(stretch_)
                                            : Get(source, hf::kStoppedPointsPerPixel);
    double shift = offsetShiftPx_ * viewPerPixel * stretch_;
    if (interpolating)
        shift += static_cast<double>(trigPos - hf::kCentreSample) * stretch_;
    {
        // The screen limits are rebuilt from the unshifted view on each call, so repeated calls do
        // not accumulate the shift. The scope ends early because the programming below goes over
        // the bus, which needs the lock.
        SemLockGuard guard(lock_);
        Put(source, hf::kScreenFirst, Get(source, hf::kViewFirst) + static_cast<int64_t>(shift));
        Put(source, hf::kScreenLast, Get(source, hf::kViewLast) + static_cast<int64_t>(shift));
    }

    const double dotScale = recordSel_ == 1 ? 1.0 : 2.0;
    const double dots = (interpolating ? 1.0 : halted ? Get(source, hf::kStoppedPointsPerPixel)
                                                      : Get(source, hf::kRecordPointsPerPixel)) *
                        dotScale;
    // These full-screen defaults stand when a compute method finds no latched record and leaves
    // its outputs untouched.
    int64_t start = 0;
    int startPx = 0;
    int endPx = recordSel_ == 1 ? kLastPixel : kCentrePixel - 1;
    // A slow sweep that has stopped, and multi-scope operation in any state, fall through to the
    // last branch, which works from the live limits instead of the latched depth.
    if ((status == run_status::kReady || wait) && !multiScope) {
        ComputeHistoryWindow(source, &start, &startPx, &endPx);
        if (interpolating)
            AdjustInsertFactor(source, &start);
    } else if (status == run_status::kStop && state.GetIndependentMode() == 0 && !multiScope) {
        ComputeStoppedWindow(source, &start, &startPx, &endPx);
        AdjustInsertFactor(source, &start);
    } else {
        ScreenWindowFromRecord(source, &start, &startPx, &endPx, dots);
        ApplySlowSweepRemainder(source, &start, &startPx, &endPx, dots);
    }
    {
        SemLockGuard guard(lock_);
        Put(source, hf::kExportStart, static_cast<uint32_t>(start));
        // Dots per pixel are kept in sixteenths, so 2.5 dots are stored as 40.
        Put(source, hf::kPixelDots, static_cast<uint32_t>(dots * 16));
        Put(source, hf::kInterpValue, uint32_t{0});
        Put(source, hf::kFineExportOffset, uint32_t{0});
        Put(source, hf::kStartPx, static_cast<uint32_t>(startPx));
        Put(source, hf::kEndPx, static_cast<uint32_t>(endPx));
    }
    if (mode == 0)
        return 0;
    ProgramScreenWindow(source, start, startPx, endPx, dots);
    return FinishScreenWindow(source);
}

// Writes a computed window to the export registers. It relies on kInsertFactor as
// AdjustInsertFactor left it, because the start address was scaled by that same factor.
void Xsystem::ProgramScreenWindow(int source, int64_t start, int startPx, int endPx, double dots)
{
    SysRunState& state = *resources_.state;
    FpgaBus& bus = *resources_.bus;
    bus.SetRunBit();
    if (Interpolating(source)) {
        // Never below 1, since the start address is divided by it.
        const auto insert = std::max<int64_t>(static_cast<int64_t>(Get(source, hf::kInsertFactor)), 1);
        const double points = Get(source, hf::kStoppedPointsPerPixel);
        const auto tenths = static_cast<uint16_t>(static_cast<int64_t>((points - std::trunc(points)) * 10));
        bus.WriteReg(fpga_reg::kPixelsPerSample, static_cast<uint16_t>(insert));
        // Splits the scaled address into whole samples and a fine pixel offset: 4323 with insert
        // 10 gives 432 here and 3 in the next register.
        WriteRegPair(fpga_reg::kExportStartLow, static_cast<uint32_t>(start / insert));
        bus.WriteReg(fpga_reg::kFineExportOffset, static_cast<uint16_t>(start - start / insert * insert));
        bus.WriteReg(fpga_reg::kInterpolationStep, static_cast<uint16_t>(static_cast<int64_t>(points) * 8 | tenths));
        bus.WriteReg(fpga_reg::kInterpolate, kInterpOn);
    } else {
        WriteRegPair(fpga_reg::kExportStartLow, static_cast<uint32_t>(start));
        bus.WriteReg(fpga_reg::kInterpolate, 0);
    }
    // Rereading a record takes the FPGA out of averaging; ApplyExportWindow restores that mode and
    // its own gap.
    if (state.GetAcqMode() == acq_mode::kAverage) {
        bus.WriteReg(fpga_reg::kAcquisitionMode, 0);
        WriteRegPair(fpga_reg::kExportGapLow, 1);
    }
    ApplyDotMode();
    WriteRegPair(fpga_reg::kPixelDotsLow, static_cast<uint32_t>(dots * 16));
    bus.WriteReg(fpga_reg::kStartPixel, static_cast<uint16_t>(startPx));
    // Gives up the last pixel when the record has more points per pixel than the depth nominally
    // provides. Both this and the narrow-window rule can apply, taking two pixels, but the end
    // never passes the start. Only the local value changes; the record keeps the end stored by
    // ApplyScreenWindow.
    if (Get(source, hf::kNominalPointsPerPixel) < Get(source, hf::kRecordPointsPerPixel))
        endPx = std::max(startPx, endPx - 1);
    if (endPx - startPx < kNarrowPart)
        endPx = std::max(startPx, endPx - 1);
    bus.WriteReg(fpga_reg::kEndPixel, static_cast<uint16_t>(endPx));
    // Set only for a window shrunk to a single pixel at 697 or beyond. It is kept in a member
    // because FinishScreenWindow writes the register after the other settings.
    endMarker_ = startPx >= kLastMarkerPixel && endPx == startPx ? 1 : 0;
    if (resources_.verticalRefresh)
        resources_.verticalRefresh->WritePositionRegisters();
}

// Makes the programmed window take effect: a stopped record is latched for reading again, a live
// one is either dumped and latched or has its acquisition reset. With zoom on it returns -1 before
// any pulse, so callers can get -1 without a failure having occurred.
int Xsystem::FinishScreenWindow(int source)
{
    SysRunState& state = *resources_.state;
    FpgaBus& bus = *resources_.bus;
    DsoCore& core = *resources_.dsoCore;
    const bool zoom = state.GetZoomMode() == 1;
    if (RunStatus(state.IsMultiScope() ? source : 0) == run_status::kStop) {
        bus.WriteReg(fpga_reg::kEndMarker, endMarker_);
        if (zoom)
            return -1;
        // A slow sweep gets one latch pulse and is done, except for a completely filled roll
        // record, which continues to the second pulse below.
        if (state.GetIndependentMode() != 0) {
            PulseRegister(fpga_reg::kReadLatch);
            if (!(state.GetRollMode() == 1 && core.GetScanCount() >= kScanPoints))
                return 0;
        }
        PulseRegister(fpga_reg::kReadLatch);
        if (core.GetFrameCount() == 0)
            return 0;
        // Only depth codes below 5 wait for the flag. Running out of polls is not an error; the
        // method still returns 0.
        if (state.GetMemDepth() < kFirstDeepDepthCode)
            for (int poll = 0; poll < kSettledPolls && state.GetSettledFlag() == 0; ++poll)
                Sleep(1);
        return 0;
    }
    if (resources_.verticalRefresh)
        resources_.verticalRefresh->ApplyFineGainBoth();
    bus.WriteReg(fpga_reg::kEndMarker, endMarker_);
    if (zoom)
        return -1;
    // With frames counted, the existing data is shown again: a settled frame is dumped first, with
    // its flag cleared beforehand, and the pause lets the readout finish. With none, there is
    // nothing to show and acquisition starts over.
    if (core.GetFrameCount() != 0) {
        WriteRegPair(fpga_reg::kHoldoffLow, kFramesCountedHoldoff);
        if (state.GetSettledFlag() != 0) {
            state.ClearSettledFlag();
            PulseRegister(fpga_reg::kFrameDump);
        }
        PulseRegister(fpga_reg::kReadLatch);
        Sleep(kFrameSettleMs);
    } else {
        bus.ResetAcquire();
        if (state.IsMultiScope())
            state.ClearSettledFlag();
    }
    return 0;
}

// The window of a screen centred on the record: the case analysis both stopped-record
// variants share. `first` and `last` count from the record's first sample.
void Xsystem::PlaceCentredWindow(const CentredWindow& window, int64_t* startAddr, int* startPx, int* endPx)
{
    const double perPixel = window.samplesPerPixel > 0.0 ? window.samplesPerPixel : 1.0;
    const auto pixelsOf = [perPixel](int64_t samples) {
        return static_cast<int>(static_cast<double>(samples) / perPixel);
    };
    // Completely outside the record. The bounds are half-open: a window starting at the depth, or
    // ending at sample 0, shows nothing.
    if (window.first >= window.depth || window.last < 1) {
        *startAddr = 0;
        *startPx = kNoDataPixel;
        *endPx = kNoDataPixel;
        return;
    }
    *startAddr = window.first < 0 ? -window.trigIndex : window.first - window.trigIndex;
    *startPx = window.first < 0 ? pixelsOf(-window.first) : 0;
    *endPx = window.last > window.depth ? kLastPixel - pixelsOf(window.last - window.depth) : kLastPixel;
}

// Describes the screen in samples of the latched record, taking the rate, depth and reference
// offset from the latch but the time base and offset from the live settings. That difference is
// what lets a stopped trace be moved and rescaled.
std::optional<Xsystem::CentredWindow> Xsystem::StoppedRecordWindow(int source) const
{
    const int64_t depth = DepthKiloToPoints(Get(source, hf::kLatchedDepthKilo));
    const double rate = Get(source, hf::kLatchedSampleRate);
    // Also protects the divisions by the rate here and in the calling methods.
    if (depth == 0 || rate <= 0.0)
        return std::nullopt;
    const double latchedOffset = Get(source, hf::kLatchedOffset);
    const double span = std::trunc(GetTimebaseSeconds(Get(source, hf::kTimebaseIndex)) * kScreenDivs * rate);
    CentredWindow window;
    window.depth = depth;
    // Half the depth less the latched offset in samples: 14000 points at 100 MSa/s with a 10 us
    // offset put the trigger at 7000 - 1000 = 6000.
    window.trigIndex = static_cast<int64_t>((static_cast<double>(depth) / rate * 0.5 - latchedOffset) * rate);
    window.span = static_cast<int64_t>(span);
    const auto shift = static_cast<int64_t>((Get(source, hf::kHorizOffset) - latchedOffset) * rate);
    // Without a shift, a span of 1400 in a depth of 14000 covers samples 6300 to 7700. Either
    // limit may fall outside the record; PlaceCentredWindow trims the result.
    window.first = shift + depth / 2 - window.span / 2;
    window.last = shift + depth / 2 + window.span / 2;
    return window;
}

// Leaves all three outputs unchanged and returns 0 when there is no usable latched record, so the
// caller must set defaults first.
int Xsystem::ComputeStoppedWindow(int source, int64_t* startAddr, int* startPx, int* endPx)
{
    if (!Bound() || !IsRecord(source) || !startAddr || !startPx || !endPx)
        return -1;
    std::optional<CentredWindow> window = StoppedRecordWindow(source);
    if (!window)
        return 0;
    // A span of 1400 gives 2 samples per pixel. Spans of 700 or less use the ratio of sample rate
    // to pixel rate, which is free of the span's truncation to whole samples and may lie below 1.
    window->samplesPerPixel = window->span > kScreenPixels
                                  ? static_cast<double>(window->span) / kScreenPixels
                                  : Get(source, hf::kLatchedSampleRate) / PixelRate(Get(source, hf::kTimebaseIndex));
    PlaceCentredWindow(*window, startAddr, startPx, endPx);
    std::printf("-------------------- StartAddr = %lld, StartPx = %d, EndPx = %d\n",
                static_cast<long long>(*startAddr), *startPx, *endPx);
    return 0;
}

// Differs from ComputeStoppedWindow only in its scale and in its lack of a printed trace.
int Xsystem::ComputeHistoryWindow(int source, int64_t* startAddr, int* startPx, int* endPx)
{
    if (!Bound() || !IsRecord(source) || !startAddr || !startPx || !endPx)
        return -1;
    std::optional<CentredWindow> window = StoppedRecordWindow(source);
    if (!window)
        return 0;
    // Integer division on purpose of whole steps: a span of 2000 gives 2 samples per pixel, not
    // 2.86, and short spans are held at 1.
    window->samplesPerPixel = static_cast<double>(std::max<int64_t>(2 * (window->span / 2) / kScreenPixels, 1));
    PlaceCentredWindow(*window, startAddr, startPx, endPx);
    return 0;
}

// Converts a start address from samples to interpolated pixels and adds the part of the offset
// change smaller than one sample. Without that part a stretched trace could move only in whole
// samples. Does nothing unless the insert factor is above 1.
int Xsystem::AdjustInsertFactor(int source, int64_t* startAddr)
{
    if (!Bound() || !IsRecord(source) || !startAddr || Get(source, hf::kInsertFactor) <= 1.0)
        return 0;
    const double rate = Get(source, hf::kLatchedSampleRate);
    const int64_t pixelPs = TimebasePs(Get(source, hf::kTimebaseIndex)) / kPixelsPerDiv;
    if (rate <= 0.0 || pixelPs == 0)
        return 0;
    const auto periodPs = static_cast<uint64_t>(kPsPerSecond / rate);
    // Rounded, not truncated, so that a floating-point error cannot turn 2300 ps into 2299.
    const int64_t shiftPs =
        std::llround((Get(source, hf::kHorizOffset) - Get(source, hf::kLatchedOffset)) * kPsPerSecond);
    // Whole samples of the shift are already in the start address, so only the remainder counts:
    // 2300 ps with a 1000 ps period leaves 300 ps, or 3 pixels of 100 ps.
    const int64_t adjust = SignedMod64(shiftPs, periodPs) / pixelPs;
    // The pixel rate of the time base shown, as the stopped re-scale computed it.
    const double insert = PixelRate(Get(source, hf::kTimebaseIndex)) / rate;
    // Stored before ProgramScreenWindow runs, which divides by it. With insert 10 and the 3 pixels
    // above, a start of 432 becomes 4323.
    PutLocked(source, hf::kInsertFactor, insert);
    std::printf("AdjVal = %lld, InsertDataFlowX = %lf\n", static_cast<long long>(adjust), insert);
    *startAddr = static_cast<int64_t>(static_cast<double>(*startAddr) * insert) + adjust;
    return 0;
}
