// The trigger levels: codes, screen codes, the trigger DAC value, the level knob and volts.

#include <algorithm>
#include <cstdlib>

#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/trigger/trigger_fields.h"
#include "acquisition/vertical/vertical_scale_readout.h"
#include "acquisition/vertical/vertical_tables.h"
#include "core/fpga/fpga_sequences.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "framework/prompts/prompt_messages.h"
#include "platform/clock.h"

namespace tl = trigger_level_record;
namespace sf = state_field;

namespace {

// Keeps the two trigger levels of each source consistent in their several forms: code, screen
// code, DAC value and volts. The knob path starts in StepLevel, which moves the stored codes,
// keeps them within limits and apart, then passes them to SetLevel and refreshes the volts and
// slew rates. SetLevel derives the inverted and screen codes, reprograms the comparators while
// running and works out the DAC value. Codes count from the screen centre, so with DC in the path
// the channel position must be taken off before they become volts.
constexpr int kChannelLimit = 125;
constexpr int kExtLimit = 1166;
// In codes, the least gap kept between level 0 and level 1.
constexpr int kMinSeparation = 10;
// EXT's calibration is read from this row of channel 0's table.
constexpr int kExtDacRow = 16;
constexpr int kExtDacChannel = 2;
constexpr double kDacStepsPerCode = 1.6;
// At the EXT limit of 1166 codes this comes to 6.996 V.
constexpr double kExtVoltsPerCode = 0.006;
constexpr double kTickSeconds = 4e-9;
constexpr size_t kDcGainCell = 228;
constexpr size_t kUpGainCell = 220;
constexpr size_t kDownGainCell = 224;
// Indexed by channel, as are the level 1 ids below.
constexpr std::array<uint16_t, 2> kLevel0ParamIds{74, 76};
constexpr std::array<uint16_t, 2> kLevel1ParamIds{82, 84};

int LimitOf(int source) { return source == trigger_source::kExt ? kExtLimit : kChannelLimit; }

}  // namespace

void TriggerCtrl::ShowTriggerPrompt()
{
    if (res_.prompts)
        res_.prompts->Show(limit_prompt::kTrigger);
}

bool TriggerCtrl::LevelUnusedByType(int level) const
{
    // For types 3, 5 and 6 slope 0 leaves level 0 unused and slope 1 leaves level 1 unused; type 4
    // is the reverse. SetLevel still stores and applies such a level but works out no DAC value
    // for it.
    const int type = Type();
    const int slope = Slope();
    if (type == 3 || type == 5 || type == 6)
        return (level == 0 && slope == 0) || (level == 1 && slope == 1);
    if (type == 4)
        return (level == 1 && slope == 0) || (level == 0 && slope == 1);
    return false;
}

// The comparator DAC value from the calibration cells of the source's current row: EXT's is
// written at once, a channel's is kept for the calibration routines.
void TriggerCtrl::WorkOutDacValue(int source, int workingCode, int givenCode)
{
    if (!cali_.Bound())
        return;
    const bool acType = RemovesDc(GetCoupling());
    if (source == trigger_source::kExt) {
        const int position = res_.vertical ? res_.vertical->GetChPos(trigger_source::kExt) : 0;
        const int base = cali_.U16(0, kExtDacRow, acType ? cali_row::kExtTriggerAcCells : cali_row::kExtTriggerDcCells);
        // With DC in the path the code is measured from the EXT position. At position 0, code 100
        // adds 100 * 1.6 = 160 steps to the calibrated base.
        const int relative = acType ? workingCode : workingCode - position;
        const int value = base + static_cast<int>(relative * kDacStepsPerCode + 0.5);
        cachedDac_[trigger_source::kExt] = static_cast<uint16_t>(value);
        if (res_.sequences)
            res_.sequences->WriteDac(kExtDacChannel, value);
        return;
    }
    const VerticalScaleReadout* vertical = res_.vertical;
    if (!vertical)
        return;
    const int row = vertical->GetChScaleIndex(source);
    const int position = vertical->GetChPos(source);
    // An inverted channel is mirrored on the 0 to 255 screen, to match the working code that
    // SetLevel has already mirrored.
    const int p = (vertical->GetChInvert(source) & 0xFF) != 0 ? 255 - position : position;
    int base = cali_.U16(source, row, cali_row::kTriggerAcCells);
    int relative = workingCode;
    if (!acType) {
        // The DC base moves with the channel position by its own gain, and the level is then
        // counted from that position. The AC base ignores position.
        base = cali_.U16(source, row, cali_row::kTriggerDcCells) +
               static_cast<int>(static_cast<float>(p - kCentrePosition) * cali_.F32(source, row, kDcGainCell) + 0.5f);
        relative = workingCode + kCentrePosition - p;
    }
    // The gain cell follows the sign of the code as the caller gave it, before any inversion; 0
    // counts as up.
    const float gain = cali_.F32(source, row, givenCode >= 0 ? kUpGainCell : kDownGainCell);
    cachedDac_[static_cast<size_t>(source)] =
        static_cast<uint16_t>(base + static_cast<int>(static_cast<float>(relative) * gain + 0.5f));
}

int TriggerCtrl::SetLevel(int source, int level, int code)
{
    // A wrong source or level gives 0, and so does a level the type does not use, so 0 alone does
    // not tell the caller which it was.
    if (!Bound() || (!IsChannel(source) && source != trigger_source::kExt) || (level != 0 && level != 1))
        return 0;
    const int limit = LimitOf(source);
    int working = std::clamp(code, -limit, limit);
    int adjusted = working;
    if (IsChannel(source) && res_.vertical && (res_.vertical->GetChInvert(source) & 0xFF) == 1) {
        const int position = res_.vertical->GetChPos(source);
        // Position 100 and code 20 give an adjusted code of 200 - 20 - 254 = -74 and a working
        // code of 20 + 255 - 200 = 75.
        adjusted = 2 * position - working - 254;
        working = working + 255 - 2 * position;
    }
    const bool stopped = Stopped();
    {
        const tl::LevelFields& fields = tl::kLevels[static_cast<size_t>(level)];
        TriggerLevelRecord record = Level(source);
        SemLockGuard guard(lock_);
        // The code is stored as given, without the clamp; only the values derived from it are
        // limited. ClampLevels brings stored codes back into range.
        record.Set(fields.code, static_cast<int32_t>(code));
        record.Set(fields.adjusted, static_cast<int32_t>(adjusted));
        // While stopped the screen code stays as it was, and the comparators are not reprogrammed
        // either.
        if (!stopped)
            record.Set(fields.screen, static_cast<int16_t>(std::clamp(working + kCentrePosition, 0, 255)));
    }
    if (!stopped) {
        // ApplyLevels reads the screen codes just stored. The lock is already released here, as
        // the load may wait twice for the comparator to settle.
        ApplyLevels();
        GetEffectiveLevelCode(0);
        GetEffectiveLevelCode(1);
    }
    if (LevelUnusedByType(level))
        return 0;
    WorkOutDacValue(source, working, code);
    return code;
}

void TriggerCtrl::StampLevelChange()
{
    // The stamp is 0 for couplings that remove DC, or without a clock.
    const bool dcType = !RemovesDc(GetCoupling());
    levelChangeMs_ = dcType && res_.clock ? res_.clock->NowMs() : 0;
}

// One level moved by the knob; steps beyond a limit are kept as excess and given back first.
int TriggerCtrl::StepOneLevel(TriggerLevelRecord& record, int level, int step, int limit, bool& hitLimit)
{
    const tl::LevelFields& fields = tl::kLevels[static_cast<size_t>(level)];
    int value = record.Get(fields.code);
    int excess = record.Get(fields.excess);
    const int wanted = value + step;
    // With limit 125, value 120 and step +10 the value stops at 125 and 5 is kept as excess. Step
    // -3 then only lowers the excess to 2, and step -5 uses that up and moves the value to 122.
    if (wanted >= limit) {
        hitLimit = true;
        // A stored code can already lie beyond the limit, as SetLevel does not clamp it. Then only
        // the step counts towards the excess, not the distance outside.
        excess = value > limit ? std::max(excess + step, 0) : excess + wanted - limit;
        value = limit;
    } else if (wanted <= -limit) {
        hitLimit = true;
        excess = value < -limit ? std::min(excess + step, 0) : excess + wanted + limit;
        value = -limit;
    } else if (excess > 0 && step < 0) {
        const int rest = excess + step;
        value += std::min(rest, 0);
        excess = std::max(rest, 0);
    } else if (excess < 0 && step > 0) {
        // The mirror case: with excess -5, step +8 leaves 3 to move the value up.
        excess += step;
        if (excess > 0) {
            value += excess;
            excess = 0;
        }
    } else {
        value = wanted;
    }
    SemLockGuard guard(lock_);
    record.Set(fields.code, static_cast<int32_t>(value));
    record.Set(fields.excess, static_cast<int32_t>(excess));
    return value;
}

void TriggerCtrl::KeepLevelsApart(int source, bool level0Moved, bool level1Moved, bool& hitLimit)
{
    // Works on the codes StepOneLevel has just stored, so it must run after it. The level that
    // moved gives way: with level 1 at 50, moving level 0 to 45 sets it to 40. Type 6 limits level
    // 0 only.
    const int type = Type();
    TriggerLevelRecord record = Level(source);
    const int level0 = record.Get(tl::kLevels[0].code);
    const int level1 = record.Get(tl::kLevels[1].code);
    SemLockGuard guard(lock_);
    if (level0Moved && type >= 3 && type <= 6 && level0 > level1 - kMinSeparation) {
        record.Set(tl::kLevels[0].code, static_cast<int32_t>(level1 - kMinSeparation));
        hitLimit = true;
    } else if (level1Moved && type >= 3 && type <= 5 && level1 < level0 + kMinSeparation) {
        record.Set(tl::kLevels[1].code, static_cast<int32_t>(level0 + kMinSeparation));
        hitLimit = true;
    }
}

void TriggerCtrl::UpdateLevelVolts(int source)
{
    if (source == trigger_source::kExt) {
        for (size_t level = 0; level < 2; ++level)
            extLevelVolts_[level] = static_cast<float>(Level(source).Get(tl::kLevels[level].code) * kExtVoltsPerCode);
        return;
    }
    if (!IsChannel(source) || !res_.vertical)
        return;
    const float codeVolts = VoltsPerCode(res_.vertical->GetChRealScale(source));
    const int position = res_.vertical->GetChPos(source);
    const bool acType = RemovesDc(GetCoupling());
    std::array<float, 2> volts{};
    for (size_t level = 0; level < 2; ++level) {
        const int code = std::clamp(static_cast<int>(Level(source).Get(tl::kLevels[level].code)), -kChannelLimit, kChannelLimit);
        // With DC in the path volts count from the channel position: code 50 with the position 20
        // above the centre is 30 codes, or 1.2 V at 0.04 V per code.
        volts[level] = static_cast<float>(acType ? code : code + kCentrePosition - position) * codeVolts;
        SetLevelVolts(source, static_cast<int>(level), volts[level]);
    }
    // Slot 2 holds level 1 minus level 0, so it must be refreshed whenever either level changes.
    StoreStateLevelVolts(*info_, source, 2, static_cast<double>(volts[1] - volts[0]));
}

// Volts per microsecond between the two levels of the slope type.
void TriggerCtrl::UpdateSlopeRates(int source)
{
    if (!IsChannel(source) || !res_.vertical)
        return;
    const TriggerLevelRecord record = Level(source);
    const double span = VoltsPerCode(static_cast<double>(res_.vertical->GetChRealScale(source))) *
                        std::abs(record.Get(tl::kLevels[1].code) - record.Get(tl::kLevels[0].code));
    const auto timeA = static_cast<double>(static_cast<uint32_t>(ReadField(*info_, sf::kTrigTimeLower)));
    const auto timeB = static_cast<double>(static_cast<uint32_t>(ReadField(*info_, sf::kTrigTimeUpper)));
    const int condition = ReadField(*info_, sf::kTrigWhen);
    // Condition 1 uses the upper time for both rates, condition 2 the lower for the first and the
    // upper for the second, and other conditions the lower for both.
    const double first = condition == 1 ? timeB : timeA;
    const double second = condition == 1 || condition == 2 ? timeB : timeA;
    // Times count 4 ns ticks: 250 ticks are 1 microsecond, so a span of 2 V gives 2 V per
    // microsecond.
    WriteField(*info_, sf::kTrigSlewRates.At(0), span / (first * kTickSeconds * 1e6));
    WriteField(*info_, sf::kTrigSlewRates.At(1), span / (second * kTickSeconds * 1e6));
}

int TriggerCtrl::StepLevel(int step)
{
    if (!Bound() || !res_.state)
        return -1;
    const int source = GetSource();
    if (source == trigger_source::kAcLine || source < 0 || source > trigger_source::kLast)
        return -1;
    const int limit = LimitOf(source);
    StampLevelChange();
    TriggerLevelRecord record = Level(source);
    const int selection = res_.state->GetTrigLevelSel();
    bool hitLimit = false;
    // Selection 2 moves both levels together and keeps no excess. Each is clamped by itself, so
    // the gap can shrink at a limit: from -122 and -110, step -8 gives -125 and -118, and level 1
    // is then set to -115.
    if (selection == 2) {
        std::array<int, 2> levels{};
        for (size_t level = 0; level < 2; ++level) {
            const int wanted = record.Get(tl::kLevels[level].code) + step;
            levels[level] = std::clamp(wanted, -limit, limit);
            hitLimit = hitLimit || levels[level] != wanted;
        }
        if (std::abs(levels[1] - levels[0]) < kMinSeparation) {
            levels[1] = levels[0] + kMinSeparation;
            hitLimit = true;
        }
        SemLockGuard guard(lock_);
        record.Set(tl::kLevels[0].code, static_cast<int32_t>(levels[0]));
        record.Set(tl::kLevels[1].code, static_cast<int32_t>(levels[1]));
    } else {
        const int level = selection == 0 ? 0 : 1;
        StepOneLevel(record, level, step, limit, hitLimit);
        KeepLevelsApart(source, level == 0, level == 1, hitLimit);
    }
    if (hitLimit)
        ShowTriggerPrompt();

    if (IsChannel(source)) {
        // Both levels are saved and set again even if one moved, which is also how step 0
        // re-applies them.
        for (int level = 0; level < 2; ++level) {
            const int code = record.Get(tl::kLevels[static_cast<size_t>(level)].code);
            if (res_.params)
                res_.params->PutI16((level == 0 ? kLevel0ParamIds : kLevel1ParamIds)[static_cast<size_t>(source)],
                                    static_cast<int16_t>(code));
            SetLevel(source, level, code);
        }
    } else if (source == trigger_source::kExt) {
        // EXT is set through level 1 alone, so one code is chosen: level 0's when it is selected,
        // or when both are and the slope is not 0.
        const bool useLevel0 = selection == 0 || (selection == 2 && Slope() != 0);
        const int code = record.Get(tl::kLevels[useLevel0 ? 0 : 1].code);
        SetLevel(trigger_source::kExt, 1, std::clamp(code, -kExtLimit, kExtLimit));
    }
    // The volts and, for type 3, the slew rates come from the final codes, so they are updated
    // last.
    UpdateLevelVolts(source);
    if (Type() == 3)
        UpdateSlopeRates(source);
    return 0;
}

int TriggerCtrl::ClampLevels()
{
    if (!Bound())
        return -1;
    const int source = GetSource();
    if (source == trigger_source::kAcLine)
        return -1;
    if (source < 0 || source > trigger_source::kLast)
        return 0;
    const int limit = LimitOf(source);
    for (int level = 0; level < 2; ++level) {
        // Going through SetLevel carries the clamped code on to the comparators and the DAC value;
        // a code within range is not touched.
        const int code = GetLevelCode(source, level);
        if (code > limit)
            SetLevel(source, level, limit);
        else if (code < -limit)
            SetLevel(source, level, -limit);
    }
    return 0;
}

int TriggerCtrl::SetLevelFromVolts()
{
    if (!Bound() || !res_.state || !res_.vertical)
        return -1;
    // Works only when the active channel is also the trigger source, otherwise -1.
    const int ch = res_.state->GetActiveCh();
    if (!IsChannel(ch) || GetSource() != ch)
        return -1;
    const int level = GetActiveLevelIndex();
    const float codeVolts = VoltsPerCode(VoltsPerDivAt(res_.vertical->GetChScaleIndex(ch)));
    // The quotient is cut towards zero and held within 125 codes either way: 3 V at 0.25 V per
    // code gives 12.
    const int code = std::clamp(static_cast<int>(GetLevelVolts(ch, level) / codeVolts), -kChannelLimit, kChannelLimit);
    return SetLevel(ch, level, code);
}

void TriggerCtrl::LevelVoltsFromPosition(int source, float probeRatio)
{
    if (!Bound() || !IsChannel(source) || probeRatio == 0.0f || !res_.vertical)
        return;
    const int position = res_.vertical->GetChPos(source);
    const float nominal = VoltsPerDivAt(res_.vertical->GetChScaleIndex(source));
    for (int level = 0; level < 2; ++level) {
        const int code = GetLevelCode(source, level);
        // The codes stay; only the volts change. Code 50 with the position 20 above the centre and
        // a probe ratio of 10 gives the volts of 300 codes at the nominal scale.
        SetLevelVolts(source, level, VoltsOfCodes(static_cast<float>(code - (position - kCentrePosition)) * probeRatio, nominal));
    }
}
