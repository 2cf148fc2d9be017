// The zoom window (a faster time base shown against the main one), the memory overview bar
// and the keeper that scrolls the screen back into the record.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/horizontal/horizontal_tables.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/horizontal/xsystem_detail.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/sys_run_state.h"
#include "core/state/time_base_table.h"
#include "platform/fpga_registers.h"

namespace hf = horizontal_field;
using namespace horizontal;
using namespace xsystem_detail;

namespace {

constexpr int kBarPixels = 148;
// Half of kBarPixels; change the two together, or the screen-width part of the bar is no longer
// centred.
constexpr int kBarCentre = 74;
constexpr int kMarkerFirst = 3;
constexpr int kMarkerLast = 140;
// Tolerance in seconds for matching a table entry, so that rounding in the passed value does not
// spoil an exact choice.
constexpr double kExactValue = 1e-12;
constexpr int kSearchedSteps = 40;
// Knob steps below this size move the window one for one, and larger ones are multiplied by
// kLargeStepFactor: 4 moves by 4, but 5 moves by 20.
constexpr int kSmallKnobStep = 5;
constexpr int kLargeStepFactor = 4;
// The same word DotStepWord gives for exactly one sample per dot.
constexpr uint16_t kWholeDotStep = 16;
constexpr uint32_t kInterpBits = 0x1FFF;
constexpr int kKeyLeft = 73;
constexpr int kKeyRight = 74;
constexpr double kAutoWindowDepth = 700.0;
// More knob counts than a key event could ever need; keeps the conversion to int defined.
constexpr float kMaxKeyCount = 1e9f;

// Bits 4 and up hold whole samples, bits 0..3 the tenths.
uint32_t DotStepWord(double samples)
{
    // Example: 2.5 samples become 2 * 16 + 5 = 37. Digits past the tenths are cut off, so the low
    // four bits never exceed 9.
    const double whole = std::trunc(samples);
    return static_cast<uint32_t>(whole) * 16 + static_cast<uint32_t>((samples - whole) * 10);
}

}  // namespace

// Works out the zoom window's scale, span and centred screen columns from the ratio of the two
// time bases, and stores them in record 0. With the main screen at 1 ms/div and 10 samples per
// pixel, a 200 us/div window gets 2 samples per pixel and covers a fifth of the screen.
// ApplyZoomWindow depends on these fields, so this has to run first.
int Xsystem::ComputeWindowScale(int acqIndex, int windowIndex)
{
    if (!Bound() || !IsUsableIndex(acqIndex) || !IsUsableIndex(windowIndex))
        return -1;
    const double ratio = static_cast<double>(TimebasePs(windowIndex)) / static_cast<double>(TimebasePs(acqIndex));
    double samples = ratio;
    double halfSpan = ratio * static_cast<double>(Get(0, hf::kOwnUpperLimit) - Get(0, hf::kOwnLowerLimit)) / 2;
    if (!Interpolating(0)) {
        samples = Get(0, hf::kSamplesPerPixel) * ratio;
        halfSpan = samples * kCentrePixel;
    }
    const double old = Get(0, hf::kWindowSamplesPerPixel);
    int64_t position = Get(0, hf::kWindowPos);
    // The position counts window pixels, so it is rescaled to keep the same place in the record:
    // 10 pixels at 4 samples each become 20 pixels at 2.
    if (old > 0.0 && samples > 0.0)
        position = static_cast<int64_t>(static_cast<double>(position) * old / samples);
    const auto width = static_cast<float>(ratio * kScreenPixels);
    const auto halfWidth = static_cast<int64_t>(width / 2);
    const bool interpolating = samples < 1.0;
    SemLockGuard guard(lock_);
    Put(0, hf::kWindowSamplesPerPixel, samples);
    Put(0, hf::kWindowInterpFactor, interpolating ? double{kInterpolatingFactor} : 1.0);
    // Below one sample per pixel each sample is spread over several pixels: 0.25 samples gives an
    // insert factor of 4.
    Put(0, hf::kWindowInsertFactor, interpolating ? static_cast<double>(static_cast<float>(1.0 / samples)) : 1.0);
    Put(0, hf::kWindowPos, position);
    // These bounds describe the window at position 0. Code that needs its actual place adds
    // kWindowPos times the samples per pixel.
    Put(0, hf::kWindowFirst, hf::kCentreSample - static_cast<int64_t>(halfSpan));
    Put(0, hf::kWindowLast, hf::kCentreSample + static_cast<int64_t>(halfSpan));
    Put(0, hf::kWindowWidthPx, static_cast<double>(width));
    Put(0, hf::kWindowFirstPx, int64_t{kCentrePixel} - halfWidth);
    Put(0, hf::kWindowLastPx, int64_t{kCentrePixel} + halfWidth);
    return 0;
}

bool Xsystem::ZoomOrXY() const
{
    return resources_.state->GetZoomMode() == 1 || resources_.state->GetTimeBaseMode() != 0;
}

// Steps the zoom window's own time base, recomputes its scale and redraws it. The window can be as
// slow as the acquired time base but no slower, since it would otherwise cover more than the main
// screen.
int Xsystem::ApplyWindowTimebase(int source, int step)
{
    if (!Bound() || !IsRecord(source) || !ZoomOrXY())
        return -1;
    const int acqIndex = Get(source, hf::kAcqTimebaseIndex);
    int index = Get(source, hf::kTimebaseIndex);
    // With the XY function active the window simply follows the main time base and the limits
    // below do not apply.
    if ((resources_.state->GetFuncActive() & kFuncXY) == 0) {
        index = Get(source, hf::kWindowTimebaseIndex) + step;
        if (index > acqIndex) {
            index = acqIndex;
            ShowPrompt(kPromptTimebaseLimit);
        }
        if (index < kFirstUsableIndex) {
            index = kFirstUsableIndex;
            ShowPrompt(kPromptTimebaseLimit);
        }
    }
    ComputeWindowScale(acqIndex, index);
    // A window that would show a hundredth of a sample per pixel or less is refused: the step is
    // undone and the scale computed again, because the first call has already overwritten the
    // record.
    if (Get(0, hf::kWindowSamplesPerPixel) * kInterpolatingFactor <= 1.0) {
        index -= step;
        ComputeWindowScale(acqIndex, index);
        ShowPrompt(kPromptTimebaseLimit);
    }
    PutLocked(source, hf::kWindowTimebaseIndex, static_cast<int16_t>(index));
    ApplyZoomWindow(0, 0);
    UpdateMemoryBar(IsChannel(source) ? source : 0);
    return 0;
}

// Accepts only a time that matches a table entry, unlike SetTimebaseValue, which takes the nearest
// step below. Returns the index found, or -1 without changing anything.
int Xsystem::SetWindowTimebaseValue(int source, double seconds)
{
    if (!Bound() || !IsRecord(source) || seconds < 0.0)
        return -1;
    int found = -1;
    for (int i = 0; i < kSearchedSteps && found < 0; ++i)
        if (std::fabs(kTimePerDivSeconds[static_cast<size_t>(i)] - seconds) <= kExactValue)
            found = i;
    if (found < 0)
        return -1;
    std::printf("XLev = %d\n", found);
    if (found >= kFirstUsableIndex)
        PutLocked(source, hf::kWindowTimebaseIndex, static_cast<int16_t>(found));
    ApplyWindowTimebase(source, 0);
    return found;
}

// Moves the zoom window along the record, keeps it inside the own limits and programs the FPGA to
// draw it. A step of 0 redraws it in place. The samples per pixel and the interpolation factor
// have to be in the record already, and a scale that is not positive is refused.
int Xsystem::ApplyZoomWindow(int source, int step)
{
    if (!Bound() || !IsRecord(source) || !ZoomOrXY())
        return -1;
    FpgaBus& bus = *resources_.bus;
    SysRunState& state = *resources_.state;
    const int16_t status = RunStatus(0);
    if (status == run_status::kReady || status == run_status::kStop || status == run_status::kWait)
        bus.SetRunBit();
    const double samples = Get(source, hf::kWindowSamplesPerPixel);
    if (samples <= 0.0)
        return -1;
    int64_t position = Get(source, hf::kWindowPos) + (std::abs(step) < kSmallKnobStep ? step : kLargeStepFactor * step);
    const int64_t windowFirst = Get(source, hf::kWindowFirst);
    const int64_t windowLast = Get(source, hf::kWindowLast);
    const int64_t span = windowLast - windowFirst;
    const int64_t lower = Get(source, hf::kOwnLowerLimit);
    const int64_t upper = Get(source, hf::kOwnUpperLimit);
    int64_t start = windowFirst + static_cast<int64_t>(static_cast<double>(position) * samples);
    // When a limit is hit the position is recomputed from it. Otherwise the stored count would run
    // on past the edge and the knob would seem dead on the way back.
    if (start < lower) {
        start = lower;
        position = static_cast<int64_t>(static_cast<double>(lower - windowFirst) / samples);
        ShowPrompt(kPromptZoomLimit);
    }
    // Tested after the lower limit, so if the window is longer than the allowed range its end is
    // the side that stays aligned.
    if (start + span > upper) {
        start = upper - span;
        position = static_cast<int64_t>(static_cast<double>(upper - windowLast) / samples);
        ShowPrompt(kPromptZoomLimit);
    }
    // Main-screen pixels of the window, from the main screen's own samples per pixel, so a
    // centred window lands where ComputeWindowScale put it.
    const double mainSamples = Interpolating(source) ? 1.0 : Get(source, hf::kSamplesPerPixel);
    const auto width = static_cast<int64_t>(Get(source, hf::kWindowWidthPx));
    // Example: with 10 main samples per pixel, a start 500 samples before the centre falls 50
    // pixels left of kCentrePixel.
    int64_t firstPx = std::max<int64_t>(
        0, static_cast<int64_t>(static_cast<double>(start - hf::kCentreSample) / mainSamples + kCentrePixel));
    int64_t lastPx = firstPx + width;
    // At the right edge the start moves back instead of the end being cut, so the marked window
    // keeps its width.
    if (lastPx > kNoDataPixel) {
        lastPx = kNoDataPixel;
        firstPx = kNoDataPixel - width;
    }

    const bool interpolating = Get(source, hf::kWindowInterpFactor) > 1.0;
    uint32_t stepWord = kWholeDotStep;
    if (!interpolating) {
        stepWord = DotStepWord(samples);
        // Averaging swaps the values of the step and dots registers, unless stoppedAverage_ shows
        // that zoom was turned on over a stopped average.
        const bool exchanged = state.GetAcqMode() == acq_mode::kAverage && stoppedAverage_ == 0;
        WriteRegPair(exchanged ? fpga_reg::kZoomDotsLow : fpga_reg::kZoomStepLow, stepWord);
        WriteRegPair(exchanged ? fpga_reg::kZoomStepLow : fpga_reg::kZoomDotsLow, kWholeDotStep);
        WriteRegPair(fpga_reg::kZoomStartLow, static_cast<uint32_t>(start));
        bus.WriteReg(fpga_reg::kZoomInterpolate, 0);
    } else {
        // Example: 0.2565 samples per pixel is 25.65 hundredths. The whole 25 is shifted up by 8
        // and the 6 tenths added, giving 206, while the pixels per sample truncate to 3.
        const double hundredths = samples * kInterpolatingFactor;
        const auto value = static_cast<uint32_t>(hundredths);
        const auto tenths = static_cast<uint32_t>((hundredths - value) * 10);
        bus.WriteReg(fpga_reg::kZoomInterpolate, 1);
        bus.WriteReg(fpga_reg::kZoomPixelsPerSample, static_cast<uint16_t>(1.0 / samples));
        bus.WriteReg(fpga_reg::kZoomInterpolationStep, static_cast<uint16_t>((value & kInterpBits) * 8 + tenths));
        WriteRegPair(fpga_reg::kZoomStepLow, kWholeDotStep);
        WriteRegPair(fpga_reg::kZoomDotsLow, kWholeDotStep);
        WriteRegPair(fpga_reg::kZoomStartLow, static_cast<uint32_t>(start));
        bus.WriteReg(fpga_reg::kZoomFine, static_cast<uint16_t>(static_cast<int16_t>(fineDelayRemainder_)));
    }
    bus.WriteReg(fpga_reg::kZoomFirstColumn, 0);
    bus.WriteReg(fpga_reg::kZoomLastColumn, kLastPixel);
    {
        SemLockGuard guard(lock_);
        Put(source, hf::kWindowPos, position);
        Put(source, hf::kWindowStart, static_cast<uint32_t>(start));
        Put(source, hf::kWindowDotStep, stepWord);
        Put(source, hf::kWindowFirstPx, firstPx);
        Put(source, hf::kWindowLastPx, lastPx);
    }
    // Chooses how the new window gets its picture. A stopped record is only latched again, so no
    // data is lost. A ready or waiting one that already has frames is latched too, under a special
    // hold-off. Otherwise the normal hold-off is written and the acquisition restarted.
    if (status == run_status::kStop) {
        PulseRegister(fpga_reg::kReadLatch);
    } else if ((status == run_status::kReady || status == run_status::kWait) && resources_.dsoCore->GetFrameCount() != 0) {
        WriteRegPair(fpga_reg::kHoldoffLow, kFramesCountedHoldoff);
        PulseRegister(fpga_reg::kReadLatch);
    } else {
        WriteHoldoff();
        bus.ResetAcquire();
    }
    return 0;
}

// Prepares the record and registers for zoom on or off, then reapplies both time bases. It does
// not set the zoom mode in the state: the caller has to do that first, because ApplyWindowTimebase
// returns early unless the state reports zoom or a nonzero time base mode.
int Xsystem::SetZoom(int on)
{
    if (!Bound() || (on != 0 && on != 1))
        return -1;
    SysRunState& state = *resources_.state;
    FpgaBus& bus = *resources_.bus;
    if (on == 1) {
        const int acqIndex = Get(0, hf::kAcqTimebaseIndex);
        // Zoom opens one step faster than the acquired time base, or at the same step when there
        // is no faster usable one.
        const int windowIndex = acqIndex < kFirstUsableIndex + 1 ? acqIndex : acqIndex - 1;
        // Has to come before the block below: it rescales the old window position, and the block
        // then resets that to the centre.
        ComputeWindowScale(acqIndex, windowIndex);
        {
            SemLockGuard guard(lock_);
            Put(0, hf::kWindowTimebaseIndex, static_cast<int16_t>(windowIndex));
            Put(0, hf::kTimebaseIndex, static_cast<int16_t>(acqIndex));
            Put(0, hf::kTrigPos, Get(0, hf::kCenterRefPos));
            Put(0, hf::kWindowPos, int64_t{0});
            Put(0, hf::kPendingPosChange, int64_t{0});
            Put(0, hf::kPendingWindowChange, uint32_t{0});
        }
        // Survives the StepTimebase call below, since the stopped path returns before the flag is
        // cleared, and so reaches ApplyZoomWindow.
        if (RunStatus(0) == run_status::kStop && state.GetAcqMode() == acq_mode::kAverage)
            stoppedAverage_ = 1;
        bus.WriteReg(fpga_reg::kZoomOrXy, 1);
        // In another time base mode the registers are left alone, because the XY display still
        // uses the second window.
        bus.WriteReg(fpga_reg::kXyMode, 0);
    } else if (state.GetTimeBaseMode() == 0) {
        bus.WriteReg(fpga_reg::kZoomOrXy, 0);
        bus.WriteReg(fpga_reg::kXyMode, 0);
    }
    StepTimebase(0, 0);
    ApplyWindowTimebase(0, 0);
    UpdateMemoryBar(0);
    if (RunStatus(0) == run_status::kTriged)
        bus.ResetAcquire();
    return 0;
}

// Maps the memory record onto a bar of kBarPixels and places the shown part and the trigger marker
// on it. For a record of 1480 samples the scale is 0.1, so a screen from sample 370 to 740 covers
// bar pixels 37 to 74. Only record fields are written; drawing is left to their readers.
int Xsystem::UpdateMemoryBar(int source)
{
    if (!Bound() || !IsChannel(source))
        return -1;
    SysRunState& state = *resources_.state;
    const int16_t status = RunStatus(state.IsMultiScope() ? source : 0);
    const bool zoom = state.GetZoomMode() == 1;
    const int64_t trigPos = Get(source, status == run_status::kWait ? hf::kAltTrigPos : hf::kTrigPos);
    double lower = static_cast<double>(Get(source, hf::kLowerLimit));
    double upper = static_cast<double>(Get(source, hf::kUpperLimit));
    double depthPoints = 0.0;
    if (status == run_status::kStop && state.GetMemDepth(&depthPoints) == 0 && Interpolating(source) &&
        IsUsableIndex(Get(source, hf::kAcqTimebaseIndex)) && IsUsableIndex(Get(source, hf::kTimebaseIndex))) {
        const double depth = Get(source, hf::kAutoDepthPoints);
        if (depth <= kAutoWindowDepth) {
            const double ratio = static_cast<double>(TimebasePs(Get(source, hf::kAcqTimebaseIndex))) /
                                 static_cast<double>(TimebasePs(Get(source, hf::kTimebaseIndex)));
            // The bar's range grows evenly at both ends with the magnification. A depth of 500
            // viewed three times faster than acquired adds 500 on each side.
            lower -= depth * (ratio - 1) / 2;
            upper += depth * (ratio - 1) / 2;
        }
    }
    // An empty record has no bar to map onto.
    if (upper <= lower)
        return -1;
    double shownFirst = static_cast<double>(Get(source, hf::kScreenFirst));
    double shownLast = static_cast<double>(Get(source, hf::kScreenLast));
    if (zoom) {
        const double shift = std::trunc(static_cast<double>(Get(0, hf::kWindowPos)) * Get(0, hf::kWindowSamplesPerPixel));
        shownFirst = static_cast<double>(Get(0, hf::kWindowFirst)) + shift;
        shownLast = static_cast<double>(Get(0, hf::kWindowLast)) + shift;
    }
    const double scale = kBarPixels / (upper - lower);
    // Clamped while still a double, because converting an out-of-range value to int would be
    // undefined. The added 0.5 rounds to the nearest pixel.
    auto barStart = static_cast<int>(std::clamp((shownFirst - lower) * scale + 0.5, 0.0, double{kBarPixels}));
    auto barEnd = static_cast<int>(std::clamp((shownLast - lower) * scale + 0.5, 0.0, double{kBarPixels}));
    // Keeps a very short section visible: widths of 0 and 2 both become 4 pixels.
    if (barEnd - barStart == 2) {
        barStart -= 1;
        barEnd += 1;
    } else if (barEnd == barStart) {
        barStart -= 2;
        barEnd += 2;
    }
    int partWidth = kBarPixels;
    int partOffset = 0;
    if (status == run_status::kStop) {
        const double perPixel = std::max(Get(source, hf::kStoppedPointsPerPixel), 1e-9);
        // The record's length measured in screens, scaled to the bar. A record two screens long
        // gives 296 and an offset of 74 - 148 = -74, which is stored as its 16-bit pattern.
        partWidth = std::max(2, static_cast<int>((upper - lower) / perPixel * kBarPixels / kScreenPixels));
        partWidth = std::min(partWidth, int{UINT16_MAX});
        partOffset = kBarCentre - partWidth / 2;
    }
    const bool outside = static_cast<double>(trigPos) < lower;
    SemLockGuard guard(lock_);
    Put(source, hf::kBarWindowStart, static_cast<uint16_t>(barStart));
    Put(source, hf::kBarWindowEnd, static_cast<uint16_t>(barEnd));
    Put(source, hf::kBarCentre, static_cast<uint16_t>(barStart + (barEnd - barStart) / 2));
    Put(source, hf::kBarScreenWidth, static_cast<uint16_t>(partWidth));
    Put(source, hf::kBarScreenOffset, static_cast<uint16_t>(partOffset));
    Put(source, hf::kBarTrigOutside, static_cast<uint16_t>(outside ? 1 : 0));
    // A trigger before the record has no place on the bar. The flag reports that, and the marker
    // keeps its last pixel.
    if (!outside)
        Put(source, hf::kBarTrigPx,
            static_cast<uint16_t>(std::clamp(static_cast<int>((static_cast<double>(trigPos) - lower) * scale),
                                             kMarkerFirst, kMarkerLast)));
    return 0;
}

// Reports whether the view has reached an end of the record, 0 meaning it has not. With zoom on it
// only reports: 2 at the lower end and 3 at the upper. For the main screen the codes are the other
// way round, 3 at the lower end and 2 at the upper, and any excess is also sent as key events that
// scroll it back.
int Xsystem::KeepWindowInRecord(int source)
{
    if (!Bound() || !IsRecord(source))
        return -1;
    if (resources_.state->GetZoomMode() == 1) {
        const auto shift =
            static_cast<int64_t>(static_cast<double>(Get(0, hf::kWindowPos)) * Get(0, hf::kWindowSamplesPerPixel));
        if (Get(source, hf::kOwnLowerLimit) >= Get(0, hf::kWindowFirst) + shift)
            return 2;
        return Get(0, hf::kWindowLast) + shift < Get(source, hf::kOwnUpperLimit) ? 0 : 3;
    }
    const int64_t lower = Get(source, hf::kLowerLimit);
    const int64_t upper = Get(source, hf::kUpperLimit);
    const int64_t first = Get(source, hf::kScreenFirst);
    const int64_t last = Get(source, hf::kScreenLast);
    // Before the first screen window is set there is no pixel to count in.
    if (last <= first)
        return 0;
    // The screen may overhang the record by half its width, so either end of the record can be
    // brought to the middle but no further.
    const int64_t half = (last - first) / 2;
    const float perPixel = static_cast<float>(last - first) / kScreenPixels;
    // Turns an excess in samples into knob counts of one pixel each: at 4 samples per pixel, 40
    // samples too far are 10 counts.
    const auto count = [perPixel](int64_t samples) {
        return static_cast<int>(std::min(static_cast<float>(samples) / perPixel, kMaxKeyCount));
    };
    int result = 0;
    if (first < lower - half) {
        SendWindowKey(kKeyLeft, count(lower - half - first));
        result = 3;
    } else if (first == lower - half) {
        result = 3;
    }
    // Checked independently of the left side, so both keys can be sent in one call, and the code
    // for this side is then the one returned.
    if (last > upper + half) {
        SendWindowKey(kKeyRight, count(last - upper - half));
        result = 2;
    } else if (last == upper + half) {
        result = 2;
    }
    return result;
}

// The sink is optional. Without one the key is dropped, and KeepWindowInRecord still returns its
// code.
void Xsystem::SendWindowKey(int keyCode, int count)
{
    if (keySink_)
        keySink_(keyCode, count);
}
