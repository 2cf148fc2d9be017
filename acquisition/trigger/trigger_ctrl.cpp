// The trigger control's binding, getters, setters, MultiScope settings and the trigger DAC
// calibration cells.

#include "acquisition/trigger/trigger_ctrl.h"

#include <algorithm>
#include <optional>

#include "acquisition/trigger/trigger_fields.h"
#include "acquisition/vertical/vertical_scale_readout.h"
#include "acquisition/vertical/vertical_tables.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "platform/fpga_registers.h"

namespace tl = trigger_level_record;
namespace sf = state_field;
namespace ms = multiscope_trig_field;

namespace {

// Holds the trigger state that the rest of the control works from: Load binds the calibration
// rows, resources and run info, and fills the level records from the parameter store. Getters read
// the run info and fall back to zero while it is unbound. Setters check their arguments, store the
// value and, for source and type, also write the register; the MultiScope setters only store. The
// calibration calls work on the bound rows instead, and need Load but no run info. Level records
// are written under lock_, which is released before other objects are called.
constexpr std::array<uint16_t, 6> kLevel0ParamIds{74, 76, 78, 80, 78, 78};
// Both tables are indexed by source; sources 4 and 5 share the parameter of source 2.
constexpr std::array<uint16_t, 6> kLevel1ParamIds{82, 84, 86, 88, 86, 86};
constexpr int kDelayType = 6;
constexpr int kSetupHoldType = 9;
constexpr int kLastClassicType = 11;
constexpr int kMaxDacCode = 4095;

bool IsLevel(int level) { return level == 0 || level == 1; }
bool IsAcq(int acq) { return acq == 0 || acq == 1; }

// Where a cell set starts: the channel's own row, or CH1's row for the external input.
struct CellSet {
    int ch;
    size_t offset;
};
// Turns a source, scale and coupling class (0 DC, 1 AC) into a channel row and byte offset. The
// external input has no row of its own, so it borrows row 0 with separate offsets. An empty result
// means a bad index or a source without cells, and callers must test it before touching
// calibration data.
std::optional<CellSet> FindCellSet(int source, int scaleIndex, int couplingClass)
{
    if (scaleIndex < kMinChannelIndex || scaleIndex > kMaxChannelIndex || (couplingClass != 0 && couplingClass != 1))
        return std::nullopt;
    if (IsChannel(source))
        return CellSet{source, couplingClass == 0 ? cali_row::kTriggerDcCells : cali_row::kTriggerAcCells};
    if (source == kExtTriggerCaliIndex || source == trigger_source::kExt)
        return CellSet{0, couplingClass == 0 ? cali_row::kExtTriggerDcCells : cali_row::kExtTriggerAcCells};
    return std::nullopt;
}

// The u16 word of a field's DAC code inside a cell set; companions at words 1, 3 and 5.
size_t FieldWord(int field)
{
    // Codes sit at even words and so never overlap the companions. Callers double the word to get
    // a byte offset: field 1 is word 10, byte 20. Unknown fields share word 0 with field 0.
    switch (field) {
    case 1:
        return 10;
    case 2:
        return 2;
    case 3:
        return 4;
    default:
        return 0;
    }
}

}  // namespace

TriggerCtrl::TriggerCtrl(int semKey) : lock_(semKey) {}

// Gives access to the record inside the run info, so setting a field through it changes the shared
// state. It dereferences info_ unchecked: callers test Bound() and the source range first.
TriggerLevelRecord TriggerCtrl::Level(int source) const { return TriggerLevelRecord(*info_, static_cast<size_t>(source)); }

int16_t TriggerCtrl::Type() const { return Bound() ? ReadField(*info_, sf::kTrigType) : int16_t{0}; }

int TriggerCtrl::Slope() const { return Bound() ? ReadField(*info_, sf::kTrigSlope) : 0; }

// Without a state object the scope counts as not stopped.
bool TriggerCtrl::Stopped() const { return res_.state && res_.state->GetRunStatus(0) == run_status::kStop; }

bool TriggerCtrl::MultiScope() const { return Bound() && ReadField(*info_, sf::kMultiScope) == 1; }

// Does nothing without a bus, so setters that use it still update the stored state.
void TriggerCtrl::Write(uint16_t reg, uint16_t value)
{
    if (res_.bus)
        res_.bus->WriteReg(reg, value);
}

void TriggerCtrl::Load(std::span<uint8_t> cali, const AcquisitionResources* resources, _SysRunInfo* runInfo)
{
    // Empty calibration data ends the call before anything is bound, so resources and run info are
    // ignored too. A null `resources` or `runInfo` leaves the earlier binding in place.
    if (cali.empty())
        return;
    cali_ = CaliRows(cali);
    if (resources)
        res_ = *resources;
    if (!runInfo)
        return;
    info_ = runInfo;
    for (int source = 0; source <= trigger_source::kLast; ++source) {
        const auto slot = static_cast<size_t>(source);
        // The store is read before the lock is taken, since the lock must not be held across a
        // parameter-store call. Without a store both codes start at 0.
        const int32_t level0 = res_.params ? res_.params->GetI16(kLevel0ParamIds[slot]) : 0;
        const int32_t level1 = res_.params ? res_.params->GetI16(kLevel1ParamIds[slot]) : 0;
        TriggerLevelRecord record = Level(source);
        SemLockGuard guard(lock_);
        record.Set(tl::kLevels[0].code, level0);
        record.Set(tl::kLevels[1].code, level1);
        // The excess and scaled volts belong to the previous codes, so they are reset along with
        // them.
        for (const tl::LevelFields& fields : tl::kLevels) {
            record.Set(fields.excess, int32_t{0});
            record.SetScaled(fields.voltsScaled, ScaledValue{});
        }
    }
}

void TriggerCtrl::ClearLevelExcess()
{
    if (!Bound())
        return;
    // One guard can span all sources here because the loop only writes records.
    SemLockGuard guard(lock_);
    for (int source = 0; source <= trigger_source::kLast; ++source) {
        TriggerLevelRecord record = Level(source);
        for (const tl::LevelFields& fields : tl::kLevels)
            record.Set(fields.excess, int32_t{0});
    }
}

int TriggerCtrl::GetLevelCode(int source, int level) const
{
    // The AC line has no level code and reads as 0, whereas GetLevelDrawCode accepts that source
    // and returns its adjusted code.
    if (!Bound() || source < 0 || source > trigger_source::kLast || source == trigger_source::kAcLine || !IsLevel(level))
        return 0;
    return Level(source).Get(tl::kLevels[static_cast<size_t>(level)].code);
}

int16_t TriggerCtrl::GetLevelDrawCode(int source, int level) const
{
    if (!Bound() || source < 0 || source > trigger_source::kLast || !IsLevel(level))
        return 0;
    return static_cast<int16_t>(Level(source).Get(tl::kLevels[static_cast<size_t>(level)].adjusted));
}

float TriggerCtrl::GetLevelVolts(int source, int level) const
{
    if (!Bound() || !IsLevel(level))
        return 0.0f;
    // EXT volts live in this object, not in a level record, so they are picked out before the
    // channel test.
    if (source == trigger_source::kExt)
        return extLevelVolts_[static_cast<size_t>(level)];
    if (!IsChannel(source))
        return 0.0f;
    return Level(source).Get(tl::kLevels[static_cast<size_t>(level)].volts);
}

// Works out which screen code stands for the source's level under the present type and slope, and
// stores it in the source's cell as well as returning it, hence not const. A reference is only
// read back from its cell, and other non-channel sources give 0.
int TriggerCtrl::GetEffectiveLevelCode(int source)
{
    if (!Bound() || source < 0 || source >= static_cast<int>(kSourceCount))
        return 0;
    const LeField<int16_t> cell = sf::kEffectiveLevelCells.At(static_cast<size_t>(source));
    if (IsReference(source))
        return ReadField(*info_, cell);
    if (!IsChannel(source))
        return 0;
    const TriggerLevelRecord record = Level(source);
    const int screen0 = record.Get(tl::kLevels[0].screen);
    const int screen1 = record.Get(tl::kLevels[1].screen);
    const int slope = Slope();
    int code = screen1;
    // Type 2 uses the channel's position instead of a level. Types 3, 5 and 6 take level 0 on a
    // nonzero slope, type 4 takes level 1 there, and the remaining types use level 1.
    switch (Type()) {
    case 2:
        code = res_.vertical ? res_.vertical->GetChAcqPos(source) : 0;
        break;
    case 3:
    case 5:
    case 6:
        code = slope != 0 ? screen0 : screen1;
        break;
    case 4:
        code = slope != 0 ? screen1 : screen0;
        break;
    default:
        break;
    }
    WriteField(*info_, cell, static_cast<int16_t>(code));
    return code;
}

// Picks the level that applies to the current type: for type 4, slope 0 gives 0 and other slopes
// 1; for types 3, 5 and 6, slope 1 gives 0 and other slopes 1. The remaining types, and an unbound
// control, give 1.
int TriggerCtrl::GetActiveLevelIndex() const
{
    const int type = Type();
    if (type == 4)
        return Slope() != 0 ? 1 : 0;
    if (type == 3 || type == 5 || type == 6)
        return Slope() != 1 ? 1 : 0;
    return 1;
}

int TriggerCtrl::GetSource() const { return Bound() ? ReadField(*info_, sf::kTrigSourceCode) : 0; }

int TriggerCtrl::GetSubSource(int index) const
{
    const int type = Type();
    // Only delay and setup/hold have two sources. An unbound control reports type 0 and leaves
    // here, which keeps the direct reads below from using a null info_.
    if (type != kDelayType && type != kSetupHoldType)
        return GetSource();
    if (index == 0)
        return ReadField(*info_, sf::kTrigFirstSource);
    if (index == 1)
        return ReadField(*info_, sf::kTrigSecondSource);
    return GetSource();
}

int TriggerCtrl::GetSweep() const { return Bound() ? ReadField(*info_, sf::kTrigSweep) : 0; }

int TriggerCtrl::GetCoupling() const { return Bound() ? ReadField(*info_, sf::kTrigCoupling) : 0; }

int TriggerCtrl::GetAcqSelect() const { return Bound() ? ReadField(*info_, sf::kMultiScopeAcqSel) : 0; }

// In this group acq is also the slot index, so it is checked before the slot is read.
int TriggerCtrl::GetAcqPulseOn(int acq) const { return IsAcq(acq) && Bound() ? ReadSlotField(*info_, acq, ms::kPulseOn) : 0; }
int TriggerCtrl::GetAcqSlope(int acq) const { return IsAcq(acq) && Bound() ? ReadSlotField(*info_, acq, ms::kSlope) : 0; }
int TriggerCtrl::GetAcqPolarity(int acq) const { return IsAcq(acq) && Bound() ? ReadSlotField(*info_, acq, ms::kPolarity) : 0; }
int TriggerCtrl::GetAcqCondition(int acq) const { return IsAcq(acq) && Bound() ? ReadSlotField(*info_, acq, ms::kWhen) : 0; }
uint32_t TriggerCtrl::GetAcqTimeA(int acq) const { return IsAcq(acq) && Bound() ? ReadSlotField(*info_, acq, ms::kLowerLimit) : 0; }
uint32_t TriggerCtrl::GetAcqTimeB(int acq) const { return IsAcq(acq) && Bound() ? ReadSlotField(*info_, acq, ms::kUpperLimit) : 0; }
int TriggerCtrl::GetAcqCoupling(int acq) const { return IsAcq(acq) && Bound() ? ReadSlotField(*info_, acq, ms::kCoupling) : 0; }

uint16_t TriggerCtrl::GetCachedDac(int source) const
{
    return source >= 0 && source < kSources ? cachedDac_[static_cast<size_t>(source)] : uint16_t{0};
}

float TriggerCtrl::SetLevelVolts(int source, int level, float volts)
{
    // A refused source returns 0, while the next check returns `volts` unchanged with nothing
    // stored, which is also what EXT gets.
    if (source == trigger_source::kAcLine || source > trigger_source::kLast)
        return 0.0f;
    if (!Bound() || !IsChannel(source) || !IsLevel(level))
        return volts;
    TriggerLevelRecord record = Level(source);
    const tl::LevelFields& fields = tl::kLevels[static_cast<size_t>(level)];
    ScaledValue scaled;
    ScaleMicroToMega(scaled, volts);
    {
        // The inner block ends the lock before StoreStateLevelVolts runs; the scaled form is
        // computed beforehand, so the lock covers just the two record writes.
        SemLockGuard guard(lock_);
        record.Set(fields.volts, volts);
        record.SetScaled(fields.voltsScaled, scaled);
    }
    StoreStateLevelVolts(*info_, source, static_cast<size_t>(level), volts);
    return volts;
}

int TriggerCtrl::SetSource(int source)
{
    if (source < 0 || source > trigger_source::kLast || !res_.state)
        return -1;
    // The state is updated first because GetSource below reads the code back from it. With no bus
    // the result is -1 although the new source has already been stored.
    res_.state->SetTrigSource(source);
    if (res_.sequences)
        res_.sequences->LoadFrontEndWord(info_);
    const int type = Type();
    // Delay and setup/hold feed the comparator from their second source, so for them the register
    // may not receive the source passed in.
    const int comparator = type == kDelayType || type == kSetupHoldType ? ReadField(*info_, sf::kTrigSecondSource) : GetSource();
    return res_.bus ? res_.bus->WriteReg(fpga_reg::kTriggerSource, static_cast<uint16_t>(comparator)) : -1;
}

int TriggerCtrl::SetType(int type)
{
    // Types 12 to 16 are refused here; the bus programmers write those to the type register in
    // their own batches.
    if (!Bound() || type < 0 || type > kLastClassicType)
        return -1;
    WriteField(*info_, sf::kTrigType, static_cast<int16_t>(type));
    Write(fpga_reg::kTriggerType, static_cast<uint16_t>(type));
    return type;
}

void TriggerCtrl::SetAcqEdge(int acq, int slope)
{
    if (!Bound() || !IsAcq(acq) || slope < 0 || slope > 2)
        return;
    // Just the pulse switch and the slope change. Polarity, condition and times stay stored, so
    // SetAcqPulseOn(acq, 1) brings the earlier pulse settings back.
    WriteSlotField(*info_, acq, ms::kPulseOn, uint16_t{0});
    WriteSlotField(*info_, acq, ms::kSlope, static_cast<uint16_t>(slope));
}

void TriggerCtrl::SetAcqPulse(int acq, int polarity, int condition, uint32_t timeA, uint32_t timeB)
{
    // One bad argument rejects the whole call, so a slot is never left half updated; the two times
    // are stored without a range check.
    if (!Bound() || !IsAcq(acq) || (polarity != 0 && polarity != 1) || condition < 0 || condition > 2)
        return;
    WriteSlotField(*info_, acq, ms::kPulseOn, uint16_t{1});
    WriteSlotField(*info_, acq, ms::kPolarity, static_cast<uint16_t>(polarity));
    WriteSlotField(*info_, acq, ms::kWhen, static_cast<uint16_t>(condition));
    WriteSlotField(*info_, acq, ms::kLowerLimit, timeA);
    WriteSlotField(*info_, acq, ms::kUpperLimit, timeB);
}

void TriggerCtrl::SetAcqPulseOn(int acq, int on)
{
    if (Bound() && IsAcq(acq) && (on == 0 || on == 1))
        WriteSlotField(*info_, acq, ms::kPulseOn, static_cast<uint16_t>(on));
}

void TriggerCtrl::SetAcqSelect(int acq)
{
    // An invalid acq selects 0 here, where the other MultiScope setters ignore the call.
    if (Bound())
        WriteField(*info_, sf::kMultiScopeAcqSel, static_cast<uint16_t>(IsAcq(acq) ? acq : 0));
}

void TriggerCtrl::SetAcqCoupling(int acq, int code)
{
    if (Bound() && IsAcq(acq) && code >= 0 && code <= 4)
        WriteSlotField(*info_, acq, ms::kCoupling, static_cast<uint16_t>(code));
}

int TriggerCtrl::PulseReg222()
{
    // Writing 0 before the 1 guarantees a rising edge whatever the register held, and the last 0
    // leaves it ready for the next pulse.
    Write(fpga_reg::kForceTrigger, 0);
    Write(fpga_reg::kForceTrigger, 1);
    Write(fpga_reg::kForceTrigger, 0);
    return 0;
}

void TriggerCtrl::ApplyEdge()
{
    // These go straight to the bus rather than through the queue, and the source is the main one
    // even for the two-source types.
    Write(fpga_reg::kTriggerType, static_cast<uint16_t>(Type()));
    Write(fpga_reg::kTriggerSource, static_cast<uint16_t>(GetSource()));
    Write(92, static_cast<uint16_t>(Slope()));
}

int TriggerCtrl::StepCaliDac(int source, int scaleIndex, int couplingClass, int field, int delta)
{
    const std::optional<CellSet> set = FindCellSet(source, scaleIndex, couplingClass);
    if (!set || !cali_.Bound())
        return -1;
    const size_t word = FieldWord(field);
    const size_t offset = set->offset + 2 * word;
    // For fields 0..3 `delta` is a step from the stored code, so 4090 + 10 ends at 4095. For any
    // other field it is the code itself, and it is stored in word 0.
    int code = std::clamp(delta, 0, kMaxDacCode);
    if (field >= 0 && field <= 3)
        code = std::clamp(cali_.U16(set->ch, scaleIndex, offset) + delta, 0, kMaxDacCode);
    // The DAC gets the clamped code, the same one that is stored and returned, so the output and
    // the calibration cell agree.
    if (res_.sequences)
        res_.sequences->WriteDac(2, code);
    cali_.SetU16(set->ch, scaleIndex, offset, static_cast<uint16_t>(code));
    return code;
}

int TriggerCtrl::SetCaliLevels(int source, int scaleIndex, int couplingClass, int field, const uint16_t* values)
{
    const std::optional<CellSet> set = FindCellSet(source, scaleIndex, couplingClass);
    if (!set || !values || !cali_.Bound())
        return -1;
    // values[0] goes to the word chosen by `field`, but the companions use their own word number
    // as index, so `values` needs at least six entries and 2 and 4 are ignored. Codes are stored
    // unclamped, and the DAC is not written.
    cali_.SetU16(set->ch, scaleIndex, set->offset + 2 * FieldWord(field), values[0]);
    for (const size_t companion : {size_t{1}, size_t{3}, size_t{5}})
        cali_.SetU16(set->ch, scaleIndex, set->offset + 2 * companion, values[companion]);
    return 0;
}
