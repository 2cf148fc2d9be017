// The trigger-level knob, and the level push that puts the level in the middle of the trigger
// source's signal: from the held frame when there is one, else from the FPGA's peak detector
// over a short capture taken with temporary settings.

#include <algorithm>
#include <array>
#include <cstdint>

#include "acquisition/capture/dso_core.h"
#include "acquisition/capture/dso_settings.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/vertical_tables.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/page_event.h"
#include "pages/system/system_codes.h"
#include "pages/system/system_page.h"
#include "platform/clock.h"
#include "platform/fpga_registers.h"

namespace {

namespace key = system_key;

constexpr int kAcLineSource = 4;
constexpr int kLevel1 = 1;
constexpr int kInvertedCentre = 128;
constexpr int16_t kTrigChannelOffPrompt = 153;
constexpr int16_t kCouplingAc = 1;

constexpr size_t kFrameSamples = 7000;
// Codes outside this band lie off the screen: the signal clips.
constexpr int kLowestOnScreen = 27;
constexpr int kHighestOnScreen = 227;

// The peak-detector capture: a fast time base around the memory centre.
constexpr int kPeakTimebase = 23;
constexpr int kPeakPolls = 2000;
constexpr int64_t kPollMs = 1;
constexpr int64_t kRestartSettleMs = 20;

// Acquire page items.
constexpr uint16_t kAcquireModeItem = 0;
constexpr uint16_t kDepthItem = 2;
constexpr uint64_t kShortestDepth = 1;

bool HandledByLevelStep(int16_t type) { return type >= 3 && type <= 5; }
bool HandledByTriggerPage(int16_t type) { return type == 6 || type == 9 || type == 13 || type == 14; }

void SetLevel1(const AcquisitionServices& s, int source, int code)
{
    s.trigger.SetLevel(source, kLevel1, code);
    s.trigger.StepLevel(0);
}

void SetAcquireItem(const AcquisitionServices& s, uint16_t item, uint64_t value)
{
    SendPageEvent(s.tasks, task_id::kAcquire, system_event::kRequest, item, value);
}

// The level from the frame in memory; unchanged when no frame could be read.
void LevelFromHeldFrame(const AcquisitionServices& s, int ch)
{
    std::array<uint8_t, kFrameSamples> samples{};
    SampleRequest request{};
    request.Flags = request_flag::kReadWaves;
    request.Mask = static_cast<uint16_t>(1u << ch);
    (ch == 0 ? request.Buf1 : request.Buf2) = samples.data();
    (ch == 0 ? request.Len1 : request.Len2) = kFrameSamples;
    if (s.core.Request(&request) != 0)
        return;

    const auto [low, high] = std::ranges::minmax_element(samples);
    const int position = s.vertical.GetChPos(ch);
    int level = position - kCentrePosition;  // the zero line of a clipped signal
    if (*low >= kLowestOnScreen && *high <= kHighestOnScreen) {
        // A frame taken at other vertical settings is rescaled to the present ones.
        const double ratio = static_cast<double>(VoltsPerDivAt(s.vertical.GetChAcqScaleIndex(ch))) /
                             static_cast<double>(VoltsPerDivAt(s.vertical.GetChScaleIndex(ch)));
        const double middle = (static_cast<double>(*high) + static_cast<double>(*low)) / 2.0;
        level = static_cast<int>(position + (middle - s.vertical.GetChAcqPos(ch)) * ratio - kCentrePosition);
    }
    SetLevel1(s, ch, level);
}

// The user's horizontal and acquire settings that the peak capture replaces.
struct KeptCapture {
    int record;
    int16_t acqMode;
    int16_t depthCode;
    int timebase;
    int64_t trigPos;
};

void RestoreCapture(const AcquisitionServices& s, const KeptCapture& kept)
{
    s.horizontal.SetTimebaseIndex(kept.record, kept.timebase);
    SetAcquireItem(s, kDepthItem, static_cast<uint64_t>(kept.depthCode));
    SetAcquireItem(s, kAcquireModeItem, static_cast<uint64_t>(kept.acqMode));
    s.horizontal.SetTimebaseIndex(kept.record, kept.timebase);
    s.horizontal.SetAcqTimebaseIndex(kept.record, kept.timebase);
    s.state.SetRunStatus(kept.record, run_status::kAuto);
    s.horizontal.SetTrigPos(kept.record, kept.trigPos);
    s.horizontal.SetCenterRefPos(kept.record, kept.trigPos);
    s.horizontal.ApplyTrigDelay(kept.record, 0);
    s.horizontal.StepTimebase(kept.record, 0);
    s.trigger.SetSweep(kSweepAuto);
    s.bus.ResetAcquire();
    s.state.ClearSettledFlag();
    s.clock.SleepFor(kRestartSettleMs);
}

bool WaitForFrame(const AcquisitionServices& s)
{
    for (int poll = 0; poll < kPeakPolls; ++poll) {
        const int done = s.bus.ReadReg(fpga_reg::kFrameDone);
        if (done > 0)
            return true;
        s.clock.SleepFor(kPollMs);
    }
    return false;
}

// The level from the peak detector; the temporary settings go back on every way out.
void LevelFromPeakDetector(const AcquisitionServices& s, int ch)
{
    const bool multiScope = s.state.IsMultiScope() != 0;
    const int record = multiScope ? ch : 0;
    const KeptCapture kept{record, s.state.GetAcqMode(), s.state.GetMemDepth(), s.horizontal.GetTimebaseIndex(record),
                           s.horizontal.GetTrigPos(record)};

    s.horizontal.SetTimebaseIndex(kept.record, kPeakTimebase);
    s.horizontal.SetTrigPos(kept.record, horizontal_field::kCentreSample);
    s.horizontal.SetCenterRefPos(kept.record, horizontal_field::kCentreSample);
    SetAcquireItem(s, kDepthItem, kShortestDepth);
    if (multiScope)
        SetAcquireItem(s, kAcquireModeItem, 0);
    SetAcquireItem(s, kAcquireModeItem, acq_mode::kPeakDetect);

    s.bus.StartAcquire();
    s.state.ClearSettledFlag();
    s.bus.ResetAcquire();
    SampleRequest request{};
    request.Flags = request_flag::kReadWaves | request_flag::kExtremeCodes;
    request.Mask = static_cast<uint16_t>(1u << ch);
    (ch == 0 ? request.Len1 : request.Len2) = kFrameSamples;
    if (WaitForFrame(s) && s.core.Request(&request) == 0) {
        const auto index = static_cast<size_t>(ch);
        int high = request.PeakA[index];
        int low = request.PeakB[index];
        const int position = s.vertical.GetChPos(ch);
        // The most sensitive range doubles the codes digitally: the detector sees half the swing.
        if (s.vertical.GetChAcqScaleIndex(ch) == kDoubledIndex) {
            const int centre = (position - kCentrePosition) / 2 + kCentrePosition;
            high = position + 2 * (high - centre);
            low = position + 2 * (low - centre);
        }
        const int middle = (high + low) / 2;
        const bool inverted = (s.vertical.GetChInvert(ch) & 0xFF) == 1;
        SetLevel1(s, ch, inverted ? kInvertedCentre - middle : middle - kCentrePosition);
    }
    RestoreCapture(s, kept);
}

}  // namespace

void TaskForSystem::TriggerKnob(int32_t code, int32_t count)
{
    const AcquisitionServices& s = services_;
    s.trigger.ClampLevels();
    if (code == key::kTrigLevelRight)
        s.trigger.StepLevel(count);
    else if (code == key::kTrigLevelLeft)
        s.trigger.StepLevel(-count);
    else if (code == key::kTrigLevelPush)
        TriggerLevelAutoSet();
    // The main loop restarts the acquisition with the new level.
    if (s.state.GetRunStatus(0) != run_status::kStop)
        PostSystemKeyEvent(static_cast<int16_t>(key::kTrigLevelLeft), 0, 0, run_status::kArmed);
    s.state.SetTrigLevelActive();
}

void TaskForSystem::TriggerLevelAutoSet()
{
    const AcquisitionServices& s = services_;
    const int source = s.trigger.GetSource();
    if (source == kAcLineSource)
        return;
    if (source == trigger_source::kExt) {
        SetLevel1(s, trigger_source::kExt, 0);
        return;
    }
    if (source < 0 || (s.state.GetSourceOnMask() & (1u << source)) == 0) {
        s.prompts.Show(kTrigChannelOffPrompt);
        return;
    }
    s.trigger.ClearLevelExcess();

    const int16_t type = s.state.GetTrigType();
    if (HandledByLevelStep(type)) {
        s.trigger.StepLevel(0);
        return;
    }
    if (HandledByTriggerPage(type)) {
        SendPageEvent(s.tasks, task_id::kTrigger, system_event::kItem, static_cast<uint16_t>(type),
                      key::kTrigLevelPush);
        return;
    }
    if (s.state.GetTrigCoupling() == kCouplingAc) {
        SetLevel1(s, source, 0);
        return;
    }
    // Only the two channels have frames to measure.
    if (!IsChannel(source))
        return;

    const int16_t status = s.state.GetRunStatus(source);
    if (s.state.GetTrigSweep() != kSweepAuto || status == run_status::kReady || status == run_status::kStop)
        LevelFromHeldFrame(s, source);
    else
        LevelFromPeakDetector(s, source);
}
