// What the vertical settings send to the hardware: the offset DAC, the position and
// fine-gain registers, and the scale and position steps with their three endings (the frame
// in memory re-displayed, acquisition resumed, or restarted).

#include <algorithm>
#include <cmath>

#include "acquisition/capture/acquired_frames.h"
#include "acquisition/horizontal/horizontal_control.h"
#include "acquisition/trigger/trigger_fields.h"
#include "acquisition/trigger/trigger_level_keeper.h"
#include "acquisition/vertical/vertical_tables.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "framework/prompts/prompt_messages.h"
#include "platform/cali_data_layout.h"
#include "platform/clock.h"
#include "platform/fpga_registers.h"

namespace vr = vertical_record;

namespace {

constexpr std::array<uint16_t, 2> kFineGainRegister{fpga_reg::kFineGainCh1, fpga_reg::kFineGainCh2};
constexpr std::array<uint16_t, 2> kPosShiftRegister{fpga_reg::kPositionShiftCh1, fpga_reg::kPositionShiftCh2};
constexpr uint16_t kGainLatchValue = 3;
constexpr int kSettleMs = 10;
constexpr uint16_t kCappedGainWord = 0xC800;
constexpr double kGainCap = 200.0;
constexpr double kGainWordLimit = 65535.0;

bool Frozen(int16_t status)
{
    return status == run_status::kReady || status == run_status::kStop || status == run_status::kWait;
}
bool Held(int16_t status) { return status == run_status::kStop || status == run_status::kWait; }
bool IsTwoLevelType(int type) { return type >= 3 && type <= 6; }
int ClampCode(int value) { return std::clamp(value, 0, 255); }
int RoundHalfAway(double value) { return static_cast<int>(value < 0 ? value - 0.5 : value + 0.5); }

// Integer part in the high byte, the fraction scaled by 255 in the low one, both truncated.
uint32_t GainWord(double gain)
{
    // A real scale of 0, or one not a number, as a loaded settings block may hold, makes the
    // gain infinite or not a number: it gets the cap's word. A finite gain keeps its word, its
    // whole part held to what a register word can take, so the conversion stays defined.
    if (!std::isfinite(gain))
        return kCappedGainWord;
    gain = std::clamp(gain, -kGainWordLimit, kGainWordLimit);
    const int whole = static_cast<int>(gain);
    return static_cast<uint32_t>(whole) << 8 | static_cast<uint32_t>(static_cast<int>((gain - whole) * 255.0));
}

}  // namespace

int Ysystem::OffsetDacCode(int ch, int p) const
{
    const VerticalSourceRecord record = Record(ch);
    const int index = record.Get(vr::kIndex);
    const int row = index == kDoubledIndex ? 3 : index;
    int d = kCentrePosition - p;
    if (index == kDoubledIndex)
        d /= 2;
    const float gain = cali_.F32(ch, row, p <= 126 ? cali_row::kGainDown : cali_row::kGainUp);
    return cali_.U16(ch, row, cali_row::kOffsetCodes) + static_cast<int>(static_cast<float>(d) * gain);
}

void Ysystem::WriteOffsetDac(int ch, int p)
{
    if (res_.sequences)
        res_.sequences->WriteDac(ch, OffsetDacCode(ch, p));
}

int Ysystem::ApplyOffsetDac(int ch)
{
    if (!IsChannel(ch))
        return -1;
    const VerticalSourceRecord record = Record(ch);
    int p = std::clamp(static_cast<int>(record.Get(vr::kPosition)), kMinPosition, kMaxPosition);
    if (TempCompensationOn())
        p += TempAdjOf(ch);
    if ((record.Get(vr::kInvertWord) & 0xFF) != 0)
        p = 255 - p;
    WriteOffsetDac(ch, p);
    return 0;
}

uint16_t Ysystem::FineGainWord(int ch) const
{
    const VerticalSourceRecord record = Record(ch);
    const int live = record.Get(vr::kIndex);
    const int index = Frozen(RunStatus(0)) ? record.Get(vr::kAcqIndex) : live;
    double gain = static_cast<double>(VoltsPerDivAt(index)) * GetProbeRatio(ch) / record.Get(vr::kRealScale);
    if (live == kDoubledIndex)
        gain *= 2.0;
    return gain > kGainCap ? kCappedGainWord : static_cast<uint16_t>(GainWord(gain));
}

void Ysystem::WriteFineGain(int ch)
{
    const uint16_t word = FineGainWord(ch);
    {
        SemLockGuard guard(lock_);
        Record(ch).Set(vr::kFineGainSent, static_cast<uint32_t>(word));
    }
    if (!res_.bus)
        return;
    res_.bus->WriteReg(kFineGainRegister[static_cast<size_t>(ch)], word);
    res_.bus->WriteReg(fpga_reg::kGainLatch, kGainLatchValue);
}

int Ysystem::ApplyFineGainBoth()
{
    if (!Bound() || !res_.bus)
        return -1;
    for (int ch = 0; ch < 2; ++ch) {
        VerticalSourceRecord record = Record(ch);
        const float real = record.Get(vr::kRealScale);
        double gain = RunStatus(0) == run_status::kWait
                          ? static_cast<double>(record.Get(vr::kAcqRealScale)) / real
                          : static_cast<double>(VoltsPerDivAt(record.Get(vr::kIndex))) * GetProbeRatio(ch) / real;
        if (record.Get(vr::kIndex) == kDoubledIndex)
            gain *= 2.0;
        const uint32_t word = GainWord(gain);
        {
            SemLockGuard guard(lock_);
            record.Set(vr::kFineGainSent, word);
        }
        res_.bus->WriteReg(kFineGainRegister[static_cast<size_t>(ch)], static_cast<uint16_t>(word));
    }
    res_.bus->WriteReg(fpga_reg::kGainLatch, kGainLatchValue);
    return 0;
}

int Ysystem::WritePositionRegisters()
{
    if (!Bound() || !res_.bus)
        return -1;
    std::array<int, 2> codes{};
    std::array<int32_t, 2> shifts{};
    for (int ch = 0; ch < 2; ++ch) {
        VerticalSourceRecord record = Record(ch);
        const int32_t position = record.Get(vr::kPosition);
        const int32_t acquired = record.Get(vr::kAcqPosition);
        int& code = codes[static_cast<size_t>(ch)];
        int32_t& shift = shifts[static_cast<size_t>(ch)];
        shift = position - acquired;
        if (!Held(RunStatus(ch))) {
            code = ClampCode(position);
        } else {
            const bool doubled = record.Get(vr::kAcqIndex) == kDoubledIndex;
            code = ClampCode(doubled ? (acquired - kCentrePosition) / 2 + kCentrePosition : acquired);
            // A frame taken the other way round is mirrored about the screen.
            const uint16_t invert = record.Get(vr::kInvertWord);
            if (invert == 0x0201 || invert == 0x0100)
                shift = acquired + position - 255;
            if (doubled)
                shift = position - acquired + (acquired - kCentrePosition) / 2;
        }
        SemLockGuard guard(lock_);
        record.Set(vr::kPosCodeSent, static_cast<uint32_t>(code));
        record.Set(vr::kShiftSent, shift);
    }
    res_.bus->WriteReg(fpga_reg::kPositionCodes, static_cast<uint16_t>(codes[0] | codes[1] << 8));
    res_.bus->WriteReg(kPosShiftRegister[0], static_cast<uint16_t>(shifts[0]));
    res_.bus->WriteReg(kPosShiftRegister[1], static_cast<uint16_t>(shifts[1]));
    return 0;
}

int Ysystem::ApplyPositionAndGain()
{
    if (!Bound() || !res_.bus)
        return -1;
    FpgaBus& bus = *res_.bus;
    const int16_t status = RunStatus(0);
    const bool frozen = Frozen(status);
    if (frozen)
        bus.WriteReg(fpga_reg::kHold, 1);
    std::array<int, 2> codes{};
    for (int ch = 0; ch < 2; ++ch) {
        const VerticalSourceRecord record = Record(ch);
        const int32_t position = record.Get(vr::kPosition);
        const int32_t acquired = record.Get(vr::kAcqPosition);
        const bool doubled = record.Get(vr::kIndex) == kDoubledIndex;
        const int32_t base = frozen ? acquired : position;
        const int32_t half = (base - kCentrePosition) / 2;
        int32_t shift = frozen ? position - acquired : 0;
        if (doubled)
            shift += half;
        codes[static_cast<size_t>(ch)] = ClampCode(doubled ? half + kCentrePosition : base);
        bus.WriteReg(kPosShiftRegister[static_cast<size_t>(ch)], static_cast<uint16_t>(shift));
    }
    bus.WriteReg(fpga_reg::kPositionCodes, static_cast<uint16_t>(codes[0] | codes[1] << 8));
    WriteFineGain(0);
    WriteFineGain(1);

    if (status == run_status::kStop) {
        if (res_.horizontal)
            res_.horizontal->ApplyDotMode();
        if (res_.state && res_.state->GetSettledFlag() != 0)
            res_.state->RequestReg122Pulse();
        bus.WriteReg(fpga_reg::kReadLatch, 1);
        bus.WriteReg(fpga_reg::kReadLatch, 0);
        return 0;
    }
    if (!res_.core || res_.core->GetFrameCount() == 0) {
        bus.ResetAcquire();
        return -1;
    }
    if (status == run_status::kWait && res_.horizontal && res_.state) {
        const int source = res_.state->GetActiveCh();
        if (res_.state->GetZoomMode() != 0)
            res_.horizontal->ApplyWindowTimebase(source, 0);
        else
            res_.horizontal->StepTimebase(source, 0);
    }
    return 0;
}

// The trigger level moves with the channel while the frame in memory is re-displayed.
void Ysystem::ApplyTriggerAfterMove(int ch, int step, int clampedStep)
{
    TriggerLevelKeeper* trigger = res_.trigger;
    SysRunState* state = res_.state;
    if (!trigger || !state)
        return;
    const int type = state->GetTrigType();
    if (TriggerSourceCode() != ch && type != 6 && type != 9 && type != 13 && type != 14)
        return;
    const int16_t savedSel = state->GetTrigLevelSel();
    const int savedSource = TriggerSourceCode();
    const bool borrowsSource = type == 6 || type == 9 || type == 13 || type == 14;
    if (type >= 3 && type <= 5)
        state->SetTrigLevelSel(2);
    if (borrowsSource)
        trigger->SetSource(ch);
    if (!RemovesDc(state->GetTrigCoupling())) {
        const int source = TriggerSourceCode();
        const int sourcePos = ::IsChannel(source) ? GetChPos(source) : 0;
        trigger->StepLevel(sourcePos < -72 || sourcePos > 326 ? clampedStep : step);
    }
    state->SetTrigLevelSel(savedSel);
    if (borrowsSource)
        trigger->SetSource(savedSource);
}

int Ysystem::MoveChPos(int source, int step)
{
    if (!Bound())
        return -1;
    if (source < 0 || source >= static_cast<int>(kSourceCount)) {
        if (res_.core)
            res_.core->SetNewFrame();
        return 0;
    }
    const int32_t old = Record(source).Get(vr::kPosition);
    int32_t moved = old + step;
    bool limited = false;
    if (IsChannel(source)) {
        const int32_t clamped = std::clamp(moved, int32_t{kMinPosition}, int32_t{kMaxPosition});
        limited = clamped != moved;
        moved = clamped;
    }
    const int clampedStep = moved - old;
    StorePosition(source, moved);
    if (!IsChannel(source)) {
        if (res_.core)
            res_.core->SetNewFrame();
        return 0;
    }

    const int ch = source;
    if (res_.params)
        res_.params->PutI16(vertical_param::kPosition[static_cast<size_t>(ch)], static_cast<int16_t>(moved));
    int p = moved + (TempCompensationOn() ? TempAdjOf(ch) : 0);
    int16_t status = RunStatus(ch);
    if (Held(status) && res_.bus) {
        res_.bus->WriteReg(fpga_reg::kHold, 1);
        if (res_.clock)
            res_.clock->SleepFor(kSettleMs);
        if (res_.trigger && res_.state && TriggerSourceCode() == ch) {
            const int16_t savedSel = res_.state->GetTrigLevelSel();
            if (IsTwoLevelType(res_.state->GetTrigType()))
                res_.state->SetTrigLevelSel(2);
            res_.trigger->StepLevel(limited ? 0 : step);
            res_.state->SetTrigLevelSel(savedSel);
        }
        const int applied = ApplyPositionAndGain();
        if (res_.core)
            res_.core->SetNewFrame();
        if (applied == 0)
            return 0;
        if (applied < 0 && res_.state)
            res_.state->SetRunStatus(ch, run_status::kArmed);
        status = RunStatus(ch);
    }

    if ((Record(ch).Get(vr::kInvertWord) & 0xFF) != 0)
        p = 255 - p;
    if (res_.bus && status != run_status::kReady && status != run_status::kWait)
        res_.bus->StartAcquire();
    WriteOffsetDac(ch, p);
    WritePositionRegisters();
    ApplyPositionAndGain();
    if (res_.sequences)
        res_.sequences->ApplyLevelCompare(info_);
    ApplyTriggerAfterMove(ch, step, clampedStep);

    const bool resume = status == run_status::kReady && res_.state && res_.state->GetTrigSweep() != kSweepSingle &&
                        res_.core && res_.core->GetFrameCount() > 0;
    if (res_.bus) {
        if (resume) {
            res_.bus->ClearRunBit();
        } else {
            if (res_.state)
                res_.state->ClearSettledFlag();
            res_.bus->ResetAcquire();
        }
    }
    if (limited)
        ShowPrompt(limit_prompt::kBias);
    else if (step != 0 && res_.prompts && res_.prompts->GetId() == limit_prompt::kTrigger)
        res_.prompts->Clear();
    return 0;
}

int Ysystem::AdjustChPos(int source, int step)
{
    if (!IsSource(source))
        return -1;
    return MoveChPos(source, step);
}

int Ysystem::MaxScaleIndex(int source) const
{
    if (source != source_id::kMath || !res_.state)
        return kMaxChannelIndex;
    switch (res_.state->GetMathType()) {
    case 2:
        return kMaxChannelIndex;
    case 1:
        return res_.state->GetFftSettings().vertUnit == 1 ? 20 : 38;
    default:
        return 38;
    }
}

// Both levels stay at the same voltage across the new scale.
void Ysystem::KeepTriggerLevels(int ch, float real, int16_t coupling, int32_t position)
{
    TriggerLevelKeeper& trigger = *res_.trigger;
    std::array<float, 2> volts{};
    for (int level = 0; level < 2; ++level) {
        volts[static_cast<size_t>(level)] = trigger.GetLevelVolts(ch, level);
        int code = WholeCodesOfVolts(volts[static_cast<size_t>(level)], real);
        if (!RemovesDc(coupling))
            code += position - kCentrePosition;
        trigger.SetLevel(ch, level, code);
    }
    MoveChPos(ch, 0);
    for (int level = 0; level < 2; ++level)
        trigger.SetLevelVolts(ch, level, volts[static_cast<size_t>(level)]);
}

int Ysystem::StepScaleFrom(int source, int steps, float ratio)
{
    const int trigSource = TriggerSourceCode();
    const int16_t coupling = res_.state ? res_.state->GetTrigCoupling() : int16_t{0};
    const int32_t position = Record(source).Get(vr::kPosition);
    const int16_t status = IsChannel(source) ? RunStatus(source) : int16_t{0};

    const int fine = StepChFineScale(source, steps);
    VerticalSourceRecord record = Record(source);
    if (record.Get(vr::kVernier) != 0 && IsChannel(source) && fine == 0) {
        RefreshRealScaled(source);
    } else {
        const int maximum = MaxScaleIndex(source);
        int index = record.Get(vr::kIndex) + steps;
        if (index > maximum) {
            ShowPrompt(limit_prompt::kVoltage);
            index = maximum;
        }
        if (index <= 1) {
            ShowPrompt(limit_prompt::kVoltage);
            index = kMinChannelIndex;
        }
        if (res_.params && source <= source_id::kMath)
            res_.params->PutU8(static_cast<uint16_t>(vertical_param::kFirstScaleIndex + source), static_cast<uint8_t>(index));
        const float real = VoltsPerDivAt(index) * ratio;
        {
            SemLockGuard guard(lock_);
            record.Set(vr::kIndex, static_cast<int16_t>(index));
            record.Set(vr::kRealScale, real);
        }
        RefreshRealScaled(source);
        if (!IsChannel(source)) {
            MoveChPos(source, 0);
            if (res_.core)
                res_.core->SetNewFrame();
            return 0;
        }
    }

    if (trigSource == source)
        KeepTriggerLevels(source, record.Get(vr::kRealScale), coupling, position);
    else
        MoveChPos(source, 0);
    if (Held(status)) {
        if (res_.core)
            res_.core->SetNewFrame();
        return 0;
    }
    ApplyPositionAndGain();
    if (!res_.bus)
        return 0;
    if (status == run_status::kReady && res_.core && res_.core->GetFrameCount() > 0) {
        if (res_.sequences)
            res_.sequences->LoadFrontEndWord(info_);
        res_.bus->ClearRunBit();
        return 0;
    }
    res_.bus->StartAcquire();
    if (res_.sequences)
        res_.sequences->LoadFrontEndWord(info_);
    if (res_.state)
        res_.state->ClearSettledFlag();
    if (res_.clock)
        res_.clock->SleepFor(kSettleMs);
    res_.bus->ResetAcquire();
    return 0;
}

int Ysystem::StepChScale(int source, int steps)
{
    if (!IsSource(source) || !res_.state || (res_.state->GetSourceOnMask() & (1u << source)) == 0 || !res_.trigger)
        return -1;
    return StepScaleFrom(source, steps, GetProbeRatio(source));
}

int Ysystem::StepChScaleRestart()
{
    if (!Bound() || !res_.state || Stopped(0))
        return -1;
    const uint16_t onAtEntry = res_.state->GetSourceOnMask();
    for (int ch = 0; ch < 2; ++ch) {
        const auto bit = static_cast<uint16_t>(1u << ch);
        if ((onAtEntry & bit) && (res_.state->GetSourceOnMask() & bit) && res_.trigger)
            StepScaleFrom(ch, 0, GetProbeRatio(ch));
    }
    return 0;
}

int Ysystem::SetChOffsetVolts(int source, double volts)
{
    if (!Bound() || source < 0 || source > 2)
        return 0;
    const VerticalSourceRecord record = Record(source);
    const double limit = GetMaxOffset(source, record.Get(vr::kIndex));
    const double clamped = std::clamp(volts, -limit, limit);
    const bool limited = clamped != volts;
    const double codeVolts = VoltsPerCode(static_cast<double>(record.Get(vr::kRealScale)));
    const int step = RoundHalfAway(clamped / codeVolts);
    StorePosition(source, kCentrePosition);
    MoveChPos(source, step);
    if (res_.trigger && TriggerSourceCode() == source) {
        const int level = res_.trigger->GetActiveLevelIndex();
        const int code = RoundHalfAway(static_cast<double>(res_.trigger->GetLevelVolts(source, level)) / codeVolts);
        res_.trigger->SetLevel(source, level, GetChPos(source) + code - kCentrePosition);
        res_.trigger->StepLevel(0);
    }
    if (limited) {
        ShowPrompt(limit_prompt::kBias);
        return 1;
    }
    if (res_.prompts)
        res_.prompts->Clear();
    return 0;
}
