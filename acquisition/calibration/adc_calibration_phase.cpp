// ADC clock-phase matching: each chip captures at its eight clock phases, the middle of the
// run of clean phases is kept; and the check of the stored phases.

#include <array>

#include "acquisition/calibration/adc_calibration.h"
#include "acquisition/calibration/adc_calibration_setup.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/services/acquisition_control.h"
#include "acquisition/services/acquisition_services.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "framework/draw/keo_draw.h"
#include "platform/clock.h"
#include "platform/fpga_registers.h"

namespace {

using namespace adc_cali;

constexpr int kMatchScaleIndex = 13;     // 2 V/div
constexpr int kMatchTimebaseIndex = 28;  // 0.2 s/div
constexpr int kAfterTimebaseIndex = 16;  // 20 us/div
constexpr int kAfterTimebaseLimit = 25;
constexpr int kDepthCode = 1;
constexpr uint16_t kSweepOneFrame = 2;
constexpr int16_t kFactoryModeOn = 1;
constexpr int kWaveBrightness = 100;
constexpr int kWaitRow = 330;
constexpr int kWaitColumn = 260;
constexpr uint32_t kWaitColour = 0xE6E6E6;

constexpr int64_t kChannelSettleMs = 500;
// This wait dominates the run time: eight phases and the channel's own 500 ms take at least 16.5 s
// per channel, about 33 s for both, hence the message asking the user to wait.
constexpr int64_t kPhaseSettleMs = 2000;
constexpr int64_t kPassSettleMs = 50;

// The reply's words and the parameters when phases were found: matched, the two phases and
// the start phase 4 the instrument initialises with.
constexpr int16_t kMatched = 1;
constexpr int16_t kInitialPhase = 4;
constexpr uint16_t kPhaseParam0 = 6;
constexpr uint16_t kPhaseParam1 = 7;
constexpr uint16_t kInitialPhaseParam = 10;

constexpr int kCheckTimebaseIndex = 18;
constexpr int kMaxCaptures = 20;
constexpr int64_t kCaptureSettleMs = 1000;
constexpr int64_t kPatternSettleMs = 10;
constexpr float kUnitProbe = 1.0f;
constexpr int kProbeX1 = 3;

// Brings both channels to the same AC-coupled, centred state, so the two chips are tried under
// equal conditions. TryPhases then changes only which channel is on, its position and the phases.
void SetUpForMatching(const AcquisitionServices& s)
{
    for (int ch = 0; ch < 2; ++ch)
        SetUpChannel(s, ch, kAcCoupling, kMatchScaleIndex, kCentrePosition);
    SetAcquisition(s, acq_mode::kNormal, kDepthCode);
    SetUpTimebase(s, kMatchTimebaseIndex);
    ClearTriggerLevels(s, 1);
    SetEdgeTrigger(s, 0);
    s.sequences.LoadFrontEndWord(&s.runInfo);
    s.state.SetRunStatus(0, run_status::kAuto);
    s.bus.WriteReg(fpga_reg::kSweep, kSweepOneFrame);
}

void CentreBothChannels(const AcquisitionServices& s)
{
    for (int ch = 0; ch < 2; ++ch) {
        s.vertical.SetChPos(ch, kCentrePosition);
        s.vertical.AdjustChPos(ch, 0);
    }
}

// One channel alone through the eight phases of its chip, the other chip at phase 0.
void TryPhases(const AcquisitionServices& s, AcquisitionControl& control, int ch,
               std::array<uint16_t, kAdcPhases>& flags)
{
    // Switching the other channel off leaves the capture test with the chip whose phase is being
    // varied.
    s.vertical.SetChOnOff(1 - ch, 0);
    s.vertical.SetChOnOff(ch, 1);
    s.clock.SleepFor(kChannelSettleMs);
    for (int phase = 0; phase < kAdcPhases; ++phase) {
        // The position is set again for every phase, so each trial starts from the centre whatever
        // the trial before it did.
        s.vertical.SetChPos(ch, kCentrePosition);
        s.vertical.AdjustChPos(ch, 0);
        // For channel 1 at phase 3 this passes 0 and 3; for channel 0 at phase 3 it passes 3 and
        // 0.
        s.sequences.InitAdcs(ch == 0 ? phase : 0, ch == 1 ? phase : 0);
        s.clock.SleepFor(kPhaseSettleMs);
        // A result of 0 counts as a pass here, whereas RunAdcPhaseMatch goes on trying until the
        // result is above 0.
        const bool pass = control.AdcCaptureTest() >= 0;
        if (pass)
            s.clock.SleepFor(kPassSettleMs);
        // Written for failures as well, so all eight entries hold a result when the loop ends.
        flags[static_cast<size_t>(phase)] = pass ? 1 : 0;
    }
}

// Puts the pair to use in the chips and records it in both the run state and the parameter store,
// which have to agree. Phases 3 and 5 store 3 in parameter 6, 5 in parameter 7 and the fixed 4 in
// parameter 10.
void ApplyPhases(const AcquisitionServices& s, const std::array<int, 2>& phases)
{
    s.sequences.InitAdcs(phases[0], phases[1]);
    SetAdcTestPattern(s, false);
    s.sequences.SetAdcPhase(phases[0], phases[1]);
    // The first two arguments are the initial phase for both chips; the matched phases follow as
    // the second pair.
    s.state.SetAdcPhaseParams(kInitialPhase, kInitialPhase, static_cast<int16_t>(phases[0]),
                              static_cast<int16_t>(phases[1]));
    // The narrowing loses nothing, as PhaseOfRun gives phases of 0..7.
    s.params.PutU8(kPhaseParam0, static_cast<uint8_t>(phases[0]));
    s.params.PutU8(kPhaseParam1, static_cast<uint8_t>(phases[1]));
    s.params.PutU8(kInitialPhaseParam, static_cast<uint8_t>(kInitialPhase));
}

// What the check changes on a channel, to be given back.
struct KeptProbe {
    // RunAdcPhaseMatch fills these fields by position, so their order must match the list of
    // getters there.
    float custom;
    int code;
    int previousCode;
    float realScale;
};

}  // namespace

// Collects the pass flags of both chips first and decides only afterwards, because a pair is
// applied only when both channels have a phase. Between the trials and the decision it leaves the
// slow matching timebase and restores automatic sweep.
int AdcPhaseMatch(const AcquisitionServices& s, AcquisitionControl& control, AdcPhaseMatchReply* reply)
{
    s.state.ToggleMenuShown();
    s.drawer.SetWaveBrightness(kWaveBrightness);
    ShowLine(s, kWaitRow, kWaitColumn, "ADC Phase Matching Please Wait...", kWaitColour);

    SetUpForMatching(s);
    // Read once and used both for switching the test pattern on and for judging the flags. The two
    // must agree, since a run over all eight phases is accepted only when the pattern was on.
    const bool factoryMode = s.state.GetFactoryMode() == kFactoryModeOn;
    if (factoryMode)
        SetAdcTestPattern(s, true);

    AdcPhaseFlags flags{};
    for (int ch = 0; ch < 2; ++ch)
        TryPhases(s, control, ch, flags[static_cast<size_t>(ch)]);

    s.trigger.SetSweep(kSweepAuto);
    s.bus.WriteReg(fpga_reg::kSweep, 0);
    control.TriggerLevelAutoSet();
    // The limit comes before the index, so index 16 is set with the range up to 25 already in
    // force.
    s.horizontal.SetTimebaseMaxIndex(kRecord0, kAfterTimebaseLimit);
    s.horizontal.SetTimebaseIndex(kRecord0, kAfterTimebaseIndex);
    s.horizontal.StepTimebase(kRecord0, 0);

    const std::optional<std::array<int, 2>> phases = ChooseAdcPhases(flags, factoryMode);
    // Both branches initialise the chips again and switch the test pattern off, so neither the
    // trial phases nor the pattern outlasts the matching.
    if (phases) {
        ApplyPhases(s, *phases);
    } else {
        // The trials left the chips at their last phases; they go back to the stored pair.
        std::array<int16_t, 2> stored{};
        s.state.GetAdcPhasePair(stored);
        s.sequences.InitAdcs(stored[0], stored[1]);
        SetAdcTestPattern(s, false);
    }
    if (reply) {
        reply->flags = flags;
        // Cleared first, so that a reply without phases has 0 as its first word. Phases 3 and 5
        // give {1, 3, 5, 4}; the flags are reported in either case.
        reply->words = {};
        if (phases)
            reply->words = {kMatched, static_cast<int16_t>((*phases)[0]), static_cast<int16_t>((*phases)[1]),
                            kInitialPhase};
    }

    CentreBothChannels(s);
    s.bus.ResetAcquire();
    // Returned whether or not phases were found; a caller that needs to know must pass a reply and
    // look at its first word.
    return 0;
}

// Sets up a known probe and timebase, repeats the capture test with the stored phases, then gives
// the kept settings back. The phases are only read, so a failed check does not alter the stored
// pair.
int RunAdcPhaseMatch(const AcquisitionServices& s, AcquisitionControl& control, bool testPattern, int* tries)
{
    std::array<KeptProbe, 2> kept{};
    for (int ch = 0; ch < 2; ++ch) {
        // Read before the setters below overwrite the probe values. The real scale is kept as
        // well, although it is not set directly here.
        kept[static_cast<size_t>(ch)] = {s.vertical.GetChCustomProbe(ch), s.vertical.GetChProbe(ch),
                                         s.vertical.GetChPrevProbe(ch), s.vertical.GetChRealScale(ch)};
        s.vertical.SetChCustomProbe(ch, kUnitProbe);
        s.vertical.SetChProbe(ch, kProbeX1);
        s.vertical.SetChPrevProbe(ch, kProbeX1);
        s.vertical.SetChOnOff(ch, 1);
        s.vertical.AdjustChPos(ch, 0);
    }
    const bool multiScope = s.state.IsMultiScope() != 0;
    // Both records are read regardless of the mode, but the second is given back only in
    // MultiScope.
    const std::array<int, 2> keptTimebase{s.horizontal.GetTimebaseIndex(0), s.horizontal.GetTimebaseIndex(1)};
    s.horizontal.SetTimebaseIndex(kRecord0, kCheckTimebaseIndex);
    s.horizontal.StepTimebase(kRecord0, 0);
    if (multiScope && s.state.GetActiveRecordSel() == 1)
        s.bus.WriteReg(fpga_reg::kSplitScreen, 0);
    s.bus.WriteReg(fpga_reg::kSweep, 0);
    std::array<int16_t, 2> phases{};
    s.state.GetAdcPhasePair(phases);

    int result = -1;
    int captures = 0;
    // The chips are initialised again before every capture, so each try starts afresh instead of
    // repeating a read in the same state.
    while (captures < kMaxCaptures) {
        s.sequences.InitAdcs(phases[0], phases[1]);
        if (testPattern) {
            // The pattern has to follow the initialisation in each pass. With it the wait is only
            // 10 ms, about 0.2 s over 20 tries; without it the waits alone can reach 20 s.
            SetAdcTestPattern(s, true);
            s.clock.SleepFor(kPatternSettleMs);
        } else {
            s.clock.SleepFor(kCaptureSettleMs);
        }
        result = control.AdcCaptureTest();
        ++captures;
        // Zero and negative results both lead to another try; after the twentieth the last result
        // stands.
        if (result > 0)
            break;
    }
    // The count alone does not tell success from failure, as 20 may also mean that the last
    // capture passed; the return value decides.
    if (tries)
        *tries = captures;

    // Done without looking at testPattern, so the pattern is off after either kind of check.
    SetAdcTestPattern(s, false);
    for (int ch = 0; ch < 2; ++ch) {
        const KeptProbe& probe = kept[static_cast<size_t>(ch)];
        s.vertical.SetChCustomProbe(ch, probe.custom);
        s.vertical.SetChProbe(ch, probe.code);
        s.vertical.SetChPrevProbe(ch, probe.previousCode);
        // Written after the three probe setters, so the kept scale is what remains even if one of
        // them changes it.
        s.vertical.SetChRealScale(ch, probe.realScale);
    }
    // Record 1 is stepped only in MultiScope; otherwise record 0 alone gets its timebase back.
    for (int record = 0; record < (multiScope ? 2 : 1); ++record) {
        s.horizontal.SetTimebaseIndex(record, keptTimebase[static_cast<size_t>(record)]);
        s.horizontal.StepTimebase(record, 0);
    }
    // Sets the sweep mode to its own stored value, because the sweep register was written directly
    // with 0 above and the mode itself was not changed.
    s.trigger.SetSweep(s.trigger.GetSweep());
    // Comes last, so acquisition starts over with the restored settings.
    s.bus.ResetAcquire();
    return result;
}
