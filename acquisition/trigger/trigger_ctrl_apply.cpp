// Programming the trigger: the type batches, MultiScope, coupling, level comparators and sweep.

#include <algorithm>

#include "acquisition/capture/acquired_frames.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/trigger/trigger_fields.h"
#include "acquisition/vertical/vertical_scale_readout.h"
#include "acquisition/vertical/vertical_tables.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/persistence_codes.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/state/volts_codes.h"
#include "platform/clock.h"
#include "platform/fpga_registers.h"

namespace tl = trigger_level_record;
namespace sf = state_field;
namespace ms = multiscope_trig_field;

namespace {

// Turns the stored trigger settings into register writes. Apply selects the acquisition, programs
// the type, then loads coupling and levels and sets the sweep; setup and hold returns before those
// last steps. Types that need many registers collect their writes in the bus queue between a clear
// and a flush, while short ones write directly. In MultiScope the type, coupling and level steps
// are replaced by versions that take each of the two acquisitions' own settings. Loading levels or
// setting the sweep can start or stop acquisition, depending on the sweep and the run state.
constexpr int kSetupHoldType = 9;
// Indexed by the stored coupling code, giving the register's four-bit code: 2 becomes 4 and 3
// becomes 2. Code 4, noise reject, programs the same coupling as 0 and takes effect through
// Sensitivity instead.
constexpr std::array<uint16_t, 5> kFpgaCoupling{0, 1, 4, 2, 0};
// Set in the pattern words built here; it does not overlap the two three-bit channel codes in bits
// 0 to 5.
constexpr uint16_t kPatternBits = 0x480;
constexpr int kSettleMs = 5;
constexpr uint16_t kNormalSensitivity = 0x0808;
constexpr uint16_t kFirstFrameSensitivity = 0x1010;
constexpr uint16_t kFineScaleSensitivity = 0x1818;
constexpr int kFineScaleBelowIndex = 5;
constexpr int kNoiseReject = 4;

// A code outside 0 to 4 programs coupling 0 instead of reading past the table.
uint16_t FpgaCoupling(int code) { return code >= 0 && code < 5 ? kFpgaCoupling[static_cast<size_t>(code)] : 0; }

}  // namespace

// Starts a batch by dropping whatever is still queued, so the next flush carries the new writes
// alone. Like the other queue helpers it does nothing without a bus, so callers need no test of
// their own.
void TriggerCtrl::ClearQueue()
{
    if (res_.bus)
        res_.bus->ClearWriteQueue();
}

void TriggerCtrl::QueueWrite(uint16_t reg, uint16_t value)
{
    if (res_.bus)
        res_.bus->QueueWrite(reg, value);
}

// The low half goes to the register given and the high half to the one at low + 2: 0x00012345
// queues 0x2345, then 0x0001.
void TriggerCtrl::QueueWrite32(uint16_t low, uint32_t value)
{
    QueueWrite(low, static_cast<uint16_t>(value));
    QueueWrite(static_cast<uint16_t>(low + 2), static_cast<uint16_t>(value >> 16));
}

void TriggerCtrl::FlushQueue()
{
    if (res_.bus)
        res_.bus->FlushWriteQueue();
}

// Pulse, slope, runt and window share one batch.
void TriggerCtrl::ApplyPulseFamily(int type)
{
    // Types 1, 3, 4 and 5 differ here only in the number put in the type register; both times are
    // queued even if the condition needs just one.
    ClearQueue();
    QueueWrite(fpga_reg::kTriggerType, static_cast<uint16_t>(type));
    QueueWrite(fpga_reg::kTriggerSource, static_cast<uint16_t>(GetSource()));
    QueueWrite(fpga_reg::kSlope, static_cast<uint16_t>(Slope()));
    QueueWrite(fpga_reg::kCondition, ReadField(*info_, sf::kTrigWhen));
    QueueWrite32(fpga_reg::kTimeALow, static_cast<uint32_t>(ReadField(*info_, sf::kTrigTimeLower)));
    QueueWrite32(fpga_reg::kTimeBLow, static_cast<uint32_t>(ReadField(*info_, sf::kTrigTimeUpper)));
    FlushQueue();
}

void TriggerCtrl::ApplyDelay()
{
    // The second source and its edge also fill the general trigger source and slope registers
    // below, so GetSource() and Slope() play no part in this type.
    const uint16_t second = ReadField(*info_, sf::kTrigSecondSource);
    const uint16_t secondEdge = ReadField(*info_, sf::kTrigSecondEdge);
    ClearQueue();
    QueueWrite(fpga_reg::kTriggerType, 6);
    QueueWrite(fpga_reg::kFirstSource, ReadField(*info_, sf::kTrigFirstSource));
    QueueWrite(fpga_reg::kFirstSlope, ReadField(*info_, sf::kTrigFirstEdge));
    QueueWrite(fpga_reg::kSecondSource, second);
    QueueWrite(fpga_reg::kSecondSlope, secondEdge);
    QueueWrite(fpga_reg::kTriggerSource, second);
    QueueWrite(fpga_reg::kSlope, secondEdge);
    QueueWrite(fpga_reg::kCondition, ReadField(*info_, sf::kTrigWhen));
    QueueWrite32(fpga_reg::kTimeALow, static_cast<uint32_t>(ReadField(*info_, sf::kTrigTimeLower)));
    QueueWrite32(fpga_reg::kTimeBLow, static_cast<uint32_t>(ReadField(*info_, sf::kTrigTimeUpper)));
    FlushQueue();
    Write(fpga_reg::kTriggerSource, second);
}

void TriggerCtrl::ApplySetupHold()
{
    // The first source is the data line and the second the clock. The setup/hold mode picks which
    // of them fills the general trigger source and slope registers, and is itself written as the
    // condition.
    const uint16_t data = ReadField(*info_, sf::kTrigFirstSource);
    const uint16_t clock = ReadField(*info_, sf::kTrigSecondSource);
    const uint16_t clockSlope = ReadField(*info_, sf::kTrigSecondEdge);
    // Pattern codes are read for channels 0 and 1 only; any other data source gets 0 rather than a
    // field beyond them.
    const auto dataPattern = static_cast<uint16_t>(data <= 1 ? ReadField(*info_, sf::kTrigPatternCode.At(data)) : 0);
    const uint16_t mode = ReadField(*info_, sf::kTrigSetupHoldSel);
    ClearQueue();
    QueueWrite(fpga_reg::kTriggerType, kSetupHoldType);
    QueueWrite(fpga_reg::kFirstSource, data);
    QueueWrite(fpga_reg::kSecondSource, clock);
    QueueWrite(fpga_reg::kSecondSlope, clockSlope);
    QueueWrite(fpga_reg::kFirstSlope, dataPattern);
    if (mode == 0) {
        QueueWrite(fpga_reg::kTriggerSource, clock);
        QueueWrite(fpga_reg::kSlope, clockSlope);
    } else if (mode == 1) {
        QueueWrite(fpga_reg::kTriggerSource, data);
        QueueWrite(fpga_reg::kSlope, dataPattern);
    } else if (mode == 2) {
        // Mode 2 queues no trigger source, so that register keeps its earlier value. A mode above
        // 2 leaves both source and slope as they were.
        QueueWrite(fpga_reg::kSlope, 2);
    }
    QueueWrite(fpga_reg::kCondition, mode);
    QueueWrite32(fpga_reg::kTimeALow, static_cast<uint32_t>(ReadField(*info_, sf::kTrigTimeLower)));
    QueueWrite32(fpga_reg::kTimeBLow, static_cast<uint32_t>(ReadField(*info_, sf::kTrigTimeUpper)));
    FlushQueue();
}

void TriggerCtrl::ApplyPattern()
{
    const auto source = static_cast<uint16_t>(GetSource());
    // Without a run state the mask is 0 and both channels count as off.
    const uint16_t onMask = res_.state ? res_.state->GetSourceOnMask() : 0;
    std::array<int32_t, 2> codes{};
    uint16_t word = kPatternBits;
    for (size_t ch = 0; ch < 2; ++ch) {
        codes[ch] = ReadField(*info_, sf::kTrigPatternCode.At(ch));
        // A channel that is off is entered as code 2, whatever code is stored for it. With both
        // off the word is 0x480 | 2 | 2 << 3 = 0x492; with both on and codes 1 and 0 it is 0x481.
        const int32_t used = (onMask & (1u << ch)) ? codes[ch] : 2;
        word = static_cast<uint16_t>(word | (static_cast<uint32_t>(used) & 7u) << (3 * ch));
    }
    ClearQueue();
    QueueWrite(fpga_reg::kTriggerType, 11);
    QueueWrite(fpga_reg::kFirstSource, 0);
    QueueWrite(fpga_reg::kFirstSource, 1);
    QueueWrite(fpga_reg::kPattern, word);
    // This register has just been given 0 and 1, so the real source must be queued after them to
    // be the value that stays.
    QueueWrite(fpga_reg::kFirstSource, source);
    QueueWrite(fpga_reg::kTriggerSource, source);
    // Codes 3 and 4 are the edge codes: that channel's comparator decides.
    for (size_t ch = 0; ch < 2; ++ch)
        if (codes[ch] == 3 || codes[ch] == 4) {
            // Queued after the general source so that it replaces it. If both channels hold an
            // edge code, channel 1 is queued last.
            QueueWrite(fpga_reg::kTriggerSource, static_cast<uint16_t>(ch));
            QueueWrite(fpga_reg::kSlope, codes[ch] == 4 ? 1 : 0);
        }
    FlushQueue();
}

void TriggerCtrl::ApplyType(int type)
{
    // Read once for the cases that write them directly; the cases with their own method read the
    // fields again there.
    const auto source = static_cast<uint16_t>(GetSource());
    const auto slope = static_cast<uint16_t>(Slope());
    const auto timeA = static_cast<uint32_t>(ReadField(*info_, sf::kTrigTimeLower));
    switch (type) {
    case 0:
        Write(fpga_reg::kTriggerType, 0);
        Write(fpga_reg::kTriggerSource, source);
        Write(fpga_reg::kSlope, slope);
        return;
    case 1:
    case 3:
    case 4:
    case 5:
        ApplyPulseFamily(type);
        return;
    case 2:
        ClearQueue();
        QueueWrite(fpga_reg::kTriggerType, 2);
        QueueWrite(fpga_reg::kTriggerSource, source);
        QueueWrite(fpga_reg::kVideoStandard, ReadField(*info_, sf::kTrigVideo.At(0)));
        QueueWrite(fpga_reg::kVideoSync, ReadField(*info_, sf::kTrigVideo.At(1)));
        QueueWrite(fpga_reg::kVideoLine, ReadField(*info_, sf::kTrigVideo.At(2)));
        FlushQueue();
        return;
    case 6:
        ApplyDelay();
        return;
    case 7:
        ClearQueue();
        QueueWrite(fpga_reg::kTriggerType, 7);
        QueueWrite(fpga_reg::kTriggerSource, source);
        QueueWrite(fpga_reg::kSlope, slope);
        QueueWrite32(fpga_reg::kTimeALow, timeA);
        FlushQueue();
        return;
    case 8: {
        // Both stored codes go in whether or not the channels are on, unlike in ApplyPattern.
        // Codes 1 and 2 give 1 | 2 * 8 | 0x480 = 0x491.
        const auto ch1 = static_cast<uint32_t>(ReadField(*info_, sf::kTrigPatternCode.At(0)));
        const auto ch2 = static_cast<uint32_t>(ReadField(*info_, sf::kTrigPatternCode.At(1)));
        ClearQueue();
        QueueWrite(fpga_reg::kTriggerType, 8);
        QueueWrite(fpga_reg::kTriggerSource, source);
        QueueWrite(fpga_reg::kPattern, static_cast<uint16_t>(ch1 | ch2 * 8 | kPatternBits));
        QueueWrite(fpga_reg::kCondition, ReadField(*info_, sf::kTrigWhen));
        QueueWrite32(fpga_reg::kTimeALow, timeA);
        QueueWrite32(fpga_reg::kTimeBLow, static_cast<uint32_t>(ReadField(*info_, sf::kTrigTimeUpper)));
        FlushQueue();
        return;
    }
    case kSetupHoldType:
        ApplySetupHold();
        return;
    case 10:
        ClearQueue();
        QueueWrite(fpga_reg::kTriggerType, 10);
        QueueWrite(fpga_reg::kTriggerSource, source);
        QueueWrite(fpga_reg::kSlope, slope);
        QueueWrite(fpga_reg::kEdgeCount, static_cast<uint16_t>(ReadField(*info_, sf::kTrigNthEdgeCount)));
        QueueWrite32(fpga_reg::kTimeALow, timeA);
        FlushQueue();
        return;
    case 11:
        ApplyPattern();
        return;
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
        // Types 12 to 16 become bus numbers 0 to 4.
        RunBusProgrammer(type - 12);
        return;
    default:
        // A type with no case of its own is passed on unchanged, with just the source and slope
        // beside it.
        Write(fpga_reg::kTriggerType, static_cast<uint16_t>(type));
        Write(fpga_reg::kTriggerSource, source);
        Write(fpga_reg::kSlope, slope);
        return;
    }
}

void TriggerCtrl::RunBusProgrammer(int bus)
{
    // Reached from ApplyType for the bus types and from Apply for the displayed decode bus. A
    // number that matches none of the named kinds ends in the RS232 programmer.
    switch (bus) {
    case bus_kind::kI2c:
        ProgramI2c();
        return;
    case bus_kind::kSpi:
        ProgramSpi();
        return;
    case bus_kind::kCan:
        ProgramCan();
        return;
    case bus_kind::kLin:
        ProgramLin();
        return;
    default:
        ProgramRs232();
        return;
    }
}

void TriggerCtrl::ApplyMultiScope()
{
    for (int acq = 0; acq < 2; ++acq) {
        const auto selector = static_cast<uint16_t>(acq);
        // Both passes write the same registers, so the select write has to come first to tell the
        // two acquisitions apart.
        Write(fpga_reg::kAcquisitionSelect, selector);
        if (GetAcqPulseOn(acq) != 0) {
            ClearQueue();
            QueueWrite(fpga_reg::kTriggerType, 1);
            // In MultiScope, acquisition 0 triggers on source 0 and acquisition 1 on source 1;
            // GetSource() is not asked.
            QueueWrite(fpga_reg::kTriggerSource, selector);
            QueueWrite(fpga_reg::kSlope, static_cast<uint16_t>(GetAcqPolarity(acq)));
            QueueWrite(fpga_reg::kCondition, static_cast<uint16_t>(GetAcqCondition(acq)));
            QueueWrite32(fpga_reg::kTimeALow, GetAcqTimeA(acq));
            QueueWrite32(fpga_reg::kTimeBLow, GetAcqTimeB(acq));
            FlushQueue();
        } else {
            Write(fpga_reg::kTriggerType, 0);
            Write(fpga_reg::kTriggerSource, selector);
            Write(fpga_reg::kSlope, static_cast<uint16_t>(GetAcqSlope(acq)));
        }
    }
    // The loop leaves acquisition 1 selected, so the register is put back to the stored selection
    // here.
    Write(fpga_reg::kAcquisitionSelect, static_cast<uint16_t>(GetAcqSelect()));
}

int TriggerCtrl::Apply()
{
    if (!Bound())
        return -1;
    Write(fpga_reg::kAcquisitionSelect, static_cast<uint16_t>(GetSource()));
    if (MultiScope()) {
        ApplyMultiScope();
    } else {
        const int type = Type();
        ApplyType(type);
        // Setup and hold ends with its own registers.
        if (type == kSetupHoldType)
            return 0;
        // The bus on display is programmed after the type's own writes, even when the type itself
        // is not a bus trigger.
        if (res_.state && res_.state->GetBusDisplay() == 1)
            RunBusProgrammer(res_.state->GetDecodeBusKind());
    }
    // This also loads the levels, so it must follow the type.
    ApplyCoupling();
    return SetSweep(GetSweep());
}

int TriggerCtrl::ApplyCoupling()
{
    if (!Bound())
        return -1;
    // The levels are reloaded with every coupling change because their form depends on it:
    // relative to the centre for couplings 1 and 3, screen codes otherwise.
    if (MultiScope()) {
        ApplyAcqCoupling();
        ApplyLevelsMulti();
        return 0;
    }
    const int source = GetSource();
    const uint16_t code = FpgaCoupling(GetCoupling());
    // Each channel has four bits. Channel 1 with stored coupling 2 writes 4 << 4 = 0x40, which
    // sets channel 0's bits to 0; a source that is not a channel uses the lowest four bits.
    Write(fpga_reg::kCoupling, static_cast<uint16_t>(IsChannel(source) ? code << (4 * source) : code));
    ApplyLevels();
    return 0;
}

void TriggerCtrl::ApplyAcqCoupling()
{
    // Here both channels' bits are filled together: couplings 1 and 3 give 1 | 2 << 4 = 0x21.
    if (Bound())
        Write(fpga_reg::kCoupling, static_cast<uint16_t>(FpgaCoupling(GetAcqCoupling(0)) | FpgaCoupling(GetAcqCoupling(1)) << 4));
}

int TriggerCtrl::ScaleLevelForVernier(int source, int coupling, int code) const
{
    const VerticalScaleReadout* vertical = res_.vertical;
    if (!vertical || !IsChannel(source) || vertical->GetChVernier(source) != 1)
        return code;
    // The factor is the fine scale over the nominal scale, with the probe ratio taken out.
    const float nominal = VoltsPerDivAt(vertical->GetChScaleIndex(source));
    const float factor = vertical->GetChFineScale(source) / (vertical->GetProbeRatio(source) * nominal);
    if (RemovesDc(coupling))
        return static_cast<int>(factor * static_cast<float>(code));
    // With DC in the path the code is an absolute screen code, so only its distance from the
    // channel position is scaled. Position 128, code 168 and factor 0.5 give 128 + 20 = 148.
    // Couplings that remove DC arrive already relative and are scaled whole.
    const int position = vertical->GetChPos(source);
    return static_cast<int>(static_cast<float>(position) + factor * static_cast<float>(code - position));
}

// One channel's byte of a level register: the screen code, or for AC-type coupling the code
// relative to the centre as a two's complement byte (level 1 kept within +-100).
uint16_t TriggerCtrl::LevelByte(int ch, int level, bool acType) const
{
    // acType has to agree with GetCoupling(), since ScaleLevelForVernier uses the coupling to tell
    // whether the code is already relative. A code 20 below the centre becomes -20 and is sent as
    // 0xEC.
    int code = Level(ch).Get(tl::kLevels[static_cast<size_t>(level)].screen);
    if (acType)
        code -= kCentrePosition;
    if (level == 1) {
        code = ScaleLevelForVernier(ch, GetCoupling(), code);
        if (acType)
            code = std::clamp(code, -100, 100);
    }
    return static_cast<uint16_t>(code & 0xFF);
}

bool TriggerCtrl::FrameRuleHolds() const
{
    // True while a normal or single sweep is ready but has no frame yet. Without the capture core
    // or the run state it is false, so the levels are then loaded without the acquisition wrap.
    const int sweep = GetSweep();
    return (sweep == kSweepNormal || sweep == kSweepSingle) && res_.core && res_.core->GetFrameCount() == 0 &&
           res_.state && res_.state->GetRunStatus(0) == run_status::kReady;
}

uint16_t TriggerCtrl::Sensitivity() const
{
    // Later tests override earlier ones: noise reject beats the fine-scale value, which beats the
    // first-frame value. Scale row 3 gives 0x1818 even before the first frame, but 0x1010 with
    // noise reject.
    uint16_t value = FrameRuleHolds() ? kFirstFrameSensitivity : kNormalSensitivity;
    const int source = GetSource();
    if (IsChannel(source) && res_.vertical && res_.vertical->GetChScaleIndex(source) < kFineScaleBelowIndex)
        value = kFineScaleSensitivity;
    if (GetCoupling() == kNoiseReject)
        value = kFirstFrameSensitivity;
    return value;
}

// Before the first frame of a triggered sweep the comparator is loaded while acquisition
// runs, with a settle time on both sides.
void TriggerCtrl::ApplyLevelsWrapped(uint16_t levelRegister, uint16_t levelValue, uint16_t sensitivity, bool wrap)
{
    if (!wrap || !res_.bus) {
        Write(levelRegister, levelValue);
        Write(fpga_reg::kSensitivity, sensitivity);
        return;
    }
    // Acquisition is left stopped at the end of this path. A missing clock drops the two waits but
    // keeps the order of the writes.
    res_.bus->StartAcquire();
    if (res_.clock)
        res_.clock->SleepFor(kSettleMs);
    Write(levelRegister, levelValue);
    Write(fpga_reg::kSensitivity, sensitivity);
    if (res_.clock)
        res_.clock->SleepFor(kSettleMs);
    res_.bus->StopAcquire();
}

void TriggerCtrl::ApplyLevels()
{
    if (!Bound())
        return;
    const int type = Type();
    // For types 3 to 6 with slope 1 the two levels trade registers; otherwise level 1 goes to A
    // and level 0 to B.
    const bool exchanged = type >= 3 && type <= 6 && Slope() == 1;
    const bool acType = RemovesDc(GetCoupling());
    // Channel 0 takes the low byte and channel 1 the high byte, so 0x80 and 0x40 pack to 0x4080.
    // Both use the one general coupling.
    const auto pack = [&](int level) { return static_cast<uint16_t>(LevelByte(0, level, acType) | LevelByte(1, level, acType) << 8); };
    const uint16_t level1Register = exchanged ? fpga_reg::kLevelB : fpga_reg::kLevelA;
    const uint16_t level0Register = exchanged ? fpga_reg::kLevelA : fpga_reg::kLevelB;
    // Level 0 is written plainly; only level 1 and the sensitivity go through the wrapped load.
    Write(level0Register, pack(0));
    ApplyLevelsWrapped(level1Register, pack(1), Sensitivity(), FrameRuleHolds());
}

void TriggerCtrl::ApplyLevelsMulti()
{
    if (!Bound())
        return;
    uint16_t packed = 0;
    for (int ch = 0; ch < 2; ++ch) {
        // Only level 1 is used, without vernier scaling, and each channel follows its own
        // acquisition's coupling. A DC code of 0x90 on channel 0 and one 20 below the centre with
        // AC on channel 1 pack to 0xEC90.
        int code = Level(ch).Get(tl::kLevels[1].screen);
        if (RemovesDc(GetAcqCoupling(ch)))
            code = std::clamp(code - kCentrePosition, -100, 100);
        packed = static_cast<uint16_t>(packed | (code & 0xFF) << (8 * ch));
    }
    const int sweep = GetSweep();
    // Unlike FrameRuleHolds, this does not look at the frame count.
    const bool wrap = (sweep == kSweepNormal || sweep == kSweepSingle) && res_.state &&
                      res_.state->GetRunStatus(0) == run_status::kReady && res_.bus;
    if (!wrap) {
        Write(fpga_reg::kLevelA, packed);
        Write(fpga_reg::kSensitivity, kFirstFrameSensitivity);
        return;
    }
    res_.bus->StartAcquire();
    if (res_.clock)
        res_.clock->SleepFor(kSettleMs);
    Write(fpga_reg::kLevelA, packed);
    Write(fpga_reg::kSensitivity, kFirstFrameSensitivity);
    if (res_.clock)
        res_.clock->SleepFor(kSettleMs);
    res_.state->ClearSettledFlag();
    res_.bus->StopAcquire();
}

int TriggerCtrl::SetSweep(int sweep)
{
    if (!Bound() || !res_.state || sweep < 0 || sweep > kSweepSingle)
        return -1;
    // Stored before the run state is looked at, so a sweep chosen while stopped is kept for later.
    WriteField(*info_, sf::kTrigSweep, static_cast<int16_t>(sweep));
    const bool stopped = Stopped();
    if (sweep == kSweepSingle) {
        if (stopped || !res_.bus)
            return 0;
        // A running single sweep starts acquisition before its register is written; the other
        // sweeps stop it first. When stopped, single touches no register at all.
        res_.bus->StartAcquire();
        Write(fpga_reg::kSweep, 3);
    } else {
        // The persistence bits share the sweep register, so they are merged in on each write or a
        // sweep change would clear them.
        const auto value = static_cast<uint16_t>(sweep | persistence::SweepBits(ReadField(*info_, sf::kDisplayItem5)));
        if (stopped || !res_.bus) {
            Write(fpga_reg::kSweep, value);
            return 0;
        }
        res_.bus->StopAcquire();
        Write(fpga_reg::kSweep, value);
    }
    // Reached only while running with a bus: what was acquired under the old sweep no longer
    // counts as settled, and acquisition is reset.
    res_.state->ClearSettledFlag();
    res_.bus->ResetAcquire();
    return 0;
}
