// The vertical records: accessors, probe and vernier arithmetic, labels and latching.

#include "acquisition/vertical/ysystem.h"
#include "platform/fpga_registers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "acquisition/trigger/trigger_level_keeper.h"
#include "acquisition/vertical/vertical_tables.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/panel/front_panel.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "framework/prompts/prompt_messages.h"
#include "platform/clock.h"

namespace vr = vertical_record;

namespace {

// Bits 9 and 10 of the on mask, which SetChOnOff sets and clears together with the bit of
// kPassFailMask.
constexpr uint16_t kPassFailExtraBits = 0x600;
constexpr int kLastSelectableSource = source_id::kRefB;
// Becomes -1 as an int16_t, so the next switch-off sees a negative selection and searches again.
constexpr uint16_t kNoSelectedSource = 0xFFFF;

// Math is left out because its factor sits in kRatio and not behind a probe code. The test knows
// nothing of the binding, so callers check that themselves.
bool HasProbe(int source) { return IsChannel(source) || IsReference(source); }

// The ratio of a probe code: the table entry, the custom ratio for code 8, and 1.0 for a
// stored code outside the table.
float RatioOfProbeCode(int code, float customRatio)
{
    // Has to come before the range check: code 8 is one past the last of the eight table entries
    // and would otherwise give 1.0.
    if (code == kCustomProbeCode)
        return customRatio;
    if (code < 0 || code >= static_cast<int>(kProbeRatios.size()))
        return 1.0f;
    return kProbeRatios[static_cast<size_t>(code)];
}

}  // namespace

Ysystem::Ysystem(int semKey) : lock_(semKey) {}

// Checks neither the binding nor the source, so each caller must do so first. The result is a
// view: a Set through it changes the shared record, even from a const method.
VerticalSourceRecord Ysystem::Record(int source) const { return VerticalSourceRecord(*info_, static_cast<size_t>(source)); }

int16_t Ysystem::RunStatus(int acq) const { return res_.state ? res_.state->GetRunStatus(acq) : int16_t{0}; }

bool Ysystem::Stopped(int acq) const { return RunStatus(acq) == run_status::kStop; }

bool Ysystem::TempCompensationOn() const { return res_.state && res_.state->IsDebugMsgOn() == 1; }

int Ysystem::TriggerSourceCode() const { return res_.trigger ? res_.trigger->GetSource() : -1; }

// Stores a position with the offset volts that follow from it, so the two agree in the record. It
// takes the lock itself and must not be called with the lock held.
void Ysystem::StorePosition(int source, int32_t position)
{
    VerticalSourceRecord record = Record(source);
    // Volts are counted from the centre row, so a trace at kCentrePosition has offset 0. They use
    // the live scale of this moment; after a later scale change the position must be stored again
    // to bring them up to date.
    const float offset = VoltsOfCodes(static_cast<float>(position - kCentrePosition), record.Get(vr::kRealScale));
    ScaledValue scaled;
    ScaleMicroToMega(scaled, offset);
    {
        SemLockGuard guard(lock_);
        record.Set(vr::kPosition, position);
        record.Set(vr::kOffsetVolts, offset);
        record.SetScaled(vr::kOffsetScaled, scaled);
    }
    posChangeMs_ = res_.clock ? res_.clock->NowMs() : 0;
}

// Rebuilds the scaled value that GetChScaleValue hands out. Writing kRealScale doesn't do this, so
// the call belongs after a scale change, and outside the lock, which isn't recursive.
void Ysystem::RefreshRealScaled(int source)
{
    VerticalSourceRecord record = Record(source);
    ScaledValue scaled;
    if (source == source_id::kMath)
        ScaleFemtoToPeta(scaled, record.Get(vr::kRealScale));
    else
        ScaleMicroToMega(scaled, record.Get(vr::kRealScale));
    SemLockGuard guard(lock_);
    record.SetScaled(vr::kRealScaleScaled, scaled);
}

void Ysystem::ShowPrompt(int id)
{
    if (res_.prompts)
        res_.prompts->Show(id);
}

int Ysystem::GetChCoupling(int source) const { return IsChannel(source) ? Record(source).Get(vr::kCoupling) : -1; }

int Ysystem::SetChCoupling(int source, int value)
{
    if (!IsChannel(source))
        return -1;
    // The remainder lets a caller cycle by passing the current value plus one: 2 + 1 gives 0
    // again.
    const auto coupling = static_cast<int16_t>(value % 3);
    {
        SemLockGuard guard(lock_);
        Record(source).Set(vr::kCoupling, coupling);
    }
    // Runs after the guard's block has ended, because the lock is the bus's own semaphore and a
    // bus sequence started under it could wait for itself.
    if (res_.sequences)
        res_.sequences->ApplyLevelCompare(info_);
    return coupling;
}

int Ysystem::GetChBwLimit(int source) const { return IsChannel(source) ? Record(source).Get(vr::kBandwidthLimit) : -1; }

int Ysystem::SetChBwLimit(int source, int value)
{
    if (!IsChannel(source))
        return -1;
    const auto limit = static_cast<int16_t>(value % 2);
    SemLockGuard guard(lock_);
    Record(source).Set(vr::kBandwidthLimit, limit);
    return limit;
}

int Ysystem::GetChUnit(int source) const { return IsSource(source) ? Record(source).Get(vr::kUnit) : -1; }

int Ysystem::SetChUnit(int source, int value)
{
    if (!IsSource(source))
        return -1;
    const auto unit = static_cast<int16_t>(value % 5);
    SemLockGuard guard(lock_);
    Record(source).Set(vr::kUnit, unit);
    return unit;
}

// Gives the whole word with its high byte. It can be nonzero with inversion off, for example
// 0x0300, so callers must look at the low byte.
int Ysystem::GetChInvert(int source) const { return IsChannel(source) ? Record(source).Get(vr::kInvertWord) : -1; }

// The high byte tells how the frame in memory relates to the setting: 0x01 inverted while
// running, 0x02 changed while stopped.
int Ysystem::SetChInvert(int source, int value)
{
    if (!IsChannel(source))
        return -1;
    const auto inverted = static_cast<uint16_t>(value % 2 != 0 ? 1 : 0);
    VerticalSourceRecord record = Record(source);
    // While stopped, bit 0x0100 survives because the frame in memory is still the one taken
    // earlier. A word of 0x0101 switched off while stopped gives 0x0100 | 0x0200 | 0 = 0x0300.
    // While running the word is rewritten whole, as new frames follow the setting.
    const uint16_t word = Stopped(source) ? static_cast<uint16_t>((record.Get(vr::kInvertWord) & 0xFD00) | 0x0200 | inverted)
                                          : static_cast<uint16_t>(inverted ? 0x0101 : 0);
    {
        SemLockGuard guard(lock_);
        record.Set(vr::kInvertWord, word);
    }
    // One register serves both channels, so it is rebuilt from both records: channel 0 gives bit
    // 0, channel 1 gives bit 1, and both inverted give 3.
    const auto lowByteSet = [this](int ch) { return (Record(ch).Get(vr::kInvertWord) & 0xFF) == 1; };
    if (res_.bus)
        res_.bus->WriteReg(fpga_reg::kInvert, static_cast<uint16_t>((lowByteSet(0) ? 1 : 0) | (lowByteSet(1) ? 2 : 0)));
    return word;
}

int Ysystem::GetChScaleIndex(int source) const { return IsSource(source) ? Record(source).Get(vr::kIndex) : -1; }

int Ysystem::SetChScaleIndex(int source, int index)
{
    // An index outside 2..16 is refused, not limited. Only the index is stored here; the volts in
    // kRealScale stay as they were.
    if (!IsSource(source) || index < kMinChannelIndex || index > kMaxChannelIndex)
        return -1;
    SemLockGuard guard(lock_);
    Record(source).Set(vr::kIndex, static_cast<int16_t>(index));
    return index;
}

int Ysystem::GetChAcqScaleIndex(int source) const { return IsSource(source) ? Record(source).Get(vr::kAcqIndex) : -1; }

int Ysystem::SetChAcqScaleIndex(int source, int index)
{
    if (!IsSource(source))
        return -1;
    SemLockGuard guard(lock_);
    Record(source).Set(vr::kAcqIndex, static_cast<int16_t>(index));
    return index;
}

int Ysystem::GetChPos(int source) const { return IsSource(source) ? Record(source).Get(vr::kPosition) : 0; }

int Ysystem::SetChPos(int source, int position)
{
    if (!IsSource(source))
        return -1;
    // The position isn't limited here; keeping it within the screen's range is up to the caller.
    StorePosition(source, position);
    return position;
}

int Ysystem::GetChAcqPos(int source) const { return IsSource(source) ? Record(source).Get(vr::kAcqPosition) : 0; }

int Ysystem::SetChAcqPos(int source, int position)
{
    if (!IsSource(source))
        return -1;
    SemLockGuard guard(lock_);
    Record(source).Set(vr::kAcqPosition, static_cast<int32_t>(position));
    return position;
}

float Ysystem::GetChRealScale(int source) const { return IsSource(source) ? Record(source).Get(vr::kRealScale) : -1.0f; }

float Ysystem::GetChAcqRealScale(int source) const
{
    return IsSource(source) ? Record(source).Get(vr::kAcqRealScale) : -1.0f;
}

int Ysystem::SetChRealScale(int source, float volts)
{
    if (!IsChannel(source))
        return -1;
    VerticalSourceRecord record = Record(source);
    record.Set(vr::kRealScale, volts);
    // While stopped, the acquired scale must keep describing the frame in memory, so only the live
    // scale changes.
    if (!Stopped(source))
        record.Set(vr::kAcqRealScale, volts);
    return 0;
}

int Ysystem::GetChScaleValue(int source, ScaledValue* out) const
{
    if (!IsSource(source) || !out)
        return -1;
    *out = Record(source).GetScaled(vr::kRealScaleScaled);
    return 0;
}

// Picks the smallest step not below the wanted volts, so a signal sized for the wanted scale still
// fits: 0.03 gives index 8, 0.05 V/div. Only the index is written.
int Ysystem::SetChScaleByValue(int source, double volts)
{
    if (!IsSource(source) || volts < 0.0)
        return -1;
    int index = kOneVoltIndex;
    // Zero, NaN and values beyond the table keep the 1 V step. NaN gets this far because its
    // comparison with 0.0 above is false.
    if (volts != 0.0 && !std::isnan(volts) && volts <= static_cast<double>(kVoltsPerDiv.back())) {
        // Stands when no step up to 20 V/div is large enough: 50 V gives index 16.
        index = kMaxChannelIndex;
        // Compared in the table's own precision: 0.02f lies just below 0.02 as a double.
        const auto wanted = static_cast<float>(volts);
        // Begins at 3, so the digitally doubled step at index 2 is never chosen; 500 uV gives 1
        // mV/div.
        for (int i = 3; i <= kMaxChannelIndex; ++i)
            if (kVoltsPerDiv[static_cast<size_t>(i)] >= wanted) {
                index = i;
                break;
            }
    }
    SemLockGuard guard(lock_);
    Record(source).Set(vr::kIndex, static_cast<int16_t>(index));
    return index;
}

int Ysystem::GetChProbe(int source) const { return IsChannel(source) ? Record(source).Get(vr::kProbe) : -1; }

// The index stays: the same hardware step shows the probe's volts.
int Ysystem::SetChProbe(int source, int code)
{
    if (!IsChannel(source) || code < 0)
        return -1;
    VerticalSourceRecord record = Record(source);
    const auto newCode = static_cast<int16_t>(code % 9);
    // The old ratio comes from kPrevProbe, which names the code that kRealScale was last computed
    // with; kProbe is about to be overwritten.
    const float oldRatio = RatioOfProbeCode(record.Get(vr::kPrevProbe), record.Get(vr::kCustomRatio));
    {
        SemLockGuard guard(lock_);
        record.Set(vr::kProbe, newCode);
    }
    const float newRatio = RatioOfProbeCode(newCode, record.Get(vr::kCustomRatio));
    if (res_.trigger)
        res_.trigger->LevelVoltsFromPosition(source, newRatio);
    // Takes the old ratio out and puts the new one in, which also preserves a vernier setting
    // between two steps. From 1x to 10x, 1.05 V/div becomes 1.05 x 10 / 1 = 10.5 V/div.
    const float real = record.Get(vr::kRealScale) * newRatio / oldRatio;
    std::printf("---------------- 1 ch = %d  CustomProbeScale = %f \n\n", source,
                static_cast<double>(record.Get(vr::kCustomRatio)));
    std::printf("--------------- ### SetRealYDivVoltage = %f \n", static_cast<double>(real));
    SemLockGuard guard(lock_);
    record.Set(vr::kRealScale, real);
    // With the custom code the ratio lives in kCustomRatio, and kRatio keeps its earlier value.
    if (newCode != kCustomProbeCode)
        record.Set(vr::kRatio, newRatio);
    // Written even while stopped, unlike in SetChRealScale: the frame's codes are unchanged and
    // only the volts they stand for are multiplied.
    record.Set(vr::kAcqRealScale, real);
    record.Set(vr::kPrevProbe, newCode);
    return newCode;
}

int Ysystem::GetChPrevProbe(int source) const { return IsChannel(source) ? Record(source).Get(vr::kPrevProbe) : -1; }

int Ysystem::SetChPrevProbe(int source, int code)
{
    if (!IsChannel(source) || code < 0)
        return -1;
    SemLockGuard guard(lock_);
    // This code supplies the divisor in the next SetChProbe, so it has to match the ratio already
    // contained in kRealScale.
    Record(source).Set(vr::kPrevProbe, static_cast<int16_t>(code % 9));
    return code % 9;
}

float Ysystem::GetChProbeValue(int source) const
{
    if (!IsSource(source))
        return -1.0f;
    // Reads the stored kRatio as it is, whereas GetProbeRatio works the ratio out from the probe
    // code.
    return IsChannel(source) ? Record(source).Get(vr::kRatio) : 1.0f;
}

int Ysystem::SetChProbeValue(int source, float ratio)
{
    // Math is accepted because its scale factor shares the field; references are refused. Bound is
    // asked again because the channel test alone covers it only for channels.
    if (!IsChannel(source) && !(Bound() && source == source_id::kMath))
        return -1;
    VerticalSourceRecord record = Record(source);
    // For a channel on the custom code the value goes where RatioOfProbeCode will look for it.
    // Math writes kRatio whatever its probe field holds.
    if (source != source_id::kMath && record.Get(vr::kProbe) == kCustomProbeCode)
        record.Set(vr::kCustomRatio, ratio);
    else
        record.Set(vr::kRatio, ratio);
    return 0;
}

float Ysystem::GetChCustomProbe(int source) const { return IsChannel(source) ? Record(source).Get(vr::kCustomRatio) : -1.0f; }

int Ysystem::SetChCustomProbe(int source, float ratio)
{
    if (!IsChannel(source))
        return -1;
    Record(source).Set(vr::kCustomRatio, ratio);
    return 0;
}

float Ysystem::GetProbeRatio(int source) const
{
    // 1.0 and not -1.0, so that callers can multiply by the result without a check.
    if (!IsSource(source))
        return 1.0f;
    if (HasProbe(source))
        return RatioOfProbeCode(Record(source).Get(vr::kProbe), Record(source).Get(vr::kCustomRatio));
    if (source == source_id::kMath)
        return Record(source).Get(vr::kRatio);
    return 1.0f;
}

int Ysystem::GetChVernier(int source) const { return IsChannel(source) ? Record(source).Get(vr::kVernier) : -1; }

int Ysystem::SetChVernier(int source, int value)
{
    if (!IsChannel(source))
        return -1;
    const auto vernier = static_cast<int16_t>(value % 2);
    Record(source).Set(vr::kVernier, vernier);
    WriteFineGain(source);
    return vernier;
}

float Ysystem::GetChFineScale(int source) const
{
    if (!IsSource(source))
        return -1.0f;
    return IsChannel(source) ? Record(source).Get(vr::kFineScale) : 1.0f;
}

int Ysystem::SetChFineScale(int source, float volts)
{
    if (!IsChannel(source))
        return -1;
    Record(source).Set(vr::kFineScale, volts);
    return 0;
}

// One knob step is 1 % of the nominal step; reaching a neighbouring step hands over to the
// index.
int Ysystem::StepChFineScale(int source, int steps)
{
    if (!IsSource(source))
        return -1;
    VerticalSourceRecord record = Record(source);
    // With the vernier off, the caller is told to step the index.
    if (record.Get(vr::kVernier) == 0)
        return 1;
    const float ratio = GetProbeRatio(source);
    const int index = record.Get(vr::kIndex);
    const float nominal = VoltsPerDivAt(index) * ratio;
    // The neighbours are limited to 2..16. At index 16 the upper one is the step itself, so
    // reaching 20 V/div times the ratio already gives 1.
    const float low = VoltsPerDivAt(std::max(index - 1, kMinChannelIndex)) * ratio;
    const float high = VoltsPerDivAt(std::min(index + 1, kMaxChannelIndex)) * ratio;
    // Starts from the live scale, not from kFineScale. At index 12 with ratio 1, five steps from
    // 1.0 give 1.05, inside 0.5..2.0, so the result is 0.
    const float wanted = record.Get(vr::kRealScale) + static_cast<float>(steps) * nominal / 100.0f;
    const int result = wanted >= high || wanted <= low ? 1 : 0;
    // Other sources get the verdict only; their records aren't written.
    if (!IsChannel(source))
        return result;
    // The live scale stops at the neighbouring step while kFineScale takes the unlimited value: a
    // wanted 2.01 leaves 2.0 live. As the next call starts from the live scale, the overshoot
    // doesn't add up.
    const float real = wanted >= high ? high : wanted <= low ? low : wanted;
    SemLockGuard guard(lock_);
    record.Set(vr::kFineScale, wanted);
    record.Set(vr::kRealScale, real);
    if (!Stopped(source))
        record.Set(vr::kAcqRealScale, real);
    return result;
}

int Ysystem::GetChOffset(int source, float* volts, ScaledValue* scaled) const
{
    const bool offered = HasProbe(source) || source == source_id::kMath;
    if (!Bound() || !offered)
        return -1;
    const VerticalSourceRecord record = Record(source);
    // Either pointer may be null when the caller wants just one of the two forms.
    if (volts)
        *volts = record.Get(vr::kOffsetVolts);
    if (scaled)
        *scaled = record.GetScaled(vr::kOffsetScaled);
    return 0;
}

float Ysystem::GetMaxOffset(int source, int index) const
{
    // The limit before the probe, for indexes up to 8 and those outside the table. The ratio is
    // applied last, so index 12 with a 10x probe allows 200 x 10 = 2000 V.
    float limit = 2.0f;
    if (index == 15 || index == 16)
        limit = 400.0f;
    else if (index >= 12 && index <= 14)
        limit = 200.0f;
    else if (index >= 9 && index <= 11)
        limit = 20.0f;
    if (IsSource(source) && (HasProbe(source) || source == source_id::kMath))
        limit *= GetProbeRatio(source);
    return limit;
}

// Switches a source and brings everything that depends on the on mask into line: selection, scale,
// displayed mask, stored parameters, channel count and LEDs. The mask is changed in a local copy
// and written back once, before the steps that read it.
int Ysystem::SetChOnOff(int source, int on)
{
    if (!IsSource(source) || !res_.state)
        return -1;
    VerticalSourceRecord record = Record(source);
    const auto onField = static_cast<int16_t>(on % 2);
    record.Set(vr::kOn, onField);
    SysRunState& state = *res_.state;
    const bool stopped = Stopped(0);
    const auto bit = static_cast<uint16_t>(1u << source);
    {
        SemLockGuard guard(lock_);
        uint16_t mask = state.GetSourceOnMask();
        if (onField != 0) {
            mask |= bit;
            if (source == source_id::kPassFailMask)
                mask |= kPassFailExtraBits;
            else
                state.SetActiveCh(static_cast<int16_t>(source));
            // Recomputes the volts from index and ratio for channels and math: index 9 with ratio
            // 10 gives 0.1 x 10 = 1 V/div. References are passed over and keep their stored scale.
            if (source <= source_id::kMath) {
                const float ratio = record.Get(vr::kProbe) == kCustomProbeCode && source != source_id::kMath
                                        ? record.Get(vr::kCustomRatio)
                                        : record.Get(vr::kRatio);
                const float real = VoltsPerDivAt(record.Get(vr::kIndex)) * ratio;
                record.Set(vr::kRealScale, real);
                if (!stopped)
                    record.Set(vr::kAcqRealScale, real);
                // With the vernier on, the fine scale replaces the step just computed, so this has
                // to come second.
                if (record.Get(vr::kVernier) != 0) {
                    record.Set(vr::kRealScale, record.Get(vr::kFineScale));
                    record.Set(vr::kAcqRealScale, record.Get(vr::kFineScale));
                }
            }
            // A source switched on while stopped isn't entered, and GetDisplayedMask doesn't
            // report it.
            if (!stopped)
                displayedMask_ |= bit;
        } else {
            mask = static_cast<uint16_t>(mask & ~bit);
            const int selected = state.GetActiveCh();
            // The selection moves only if the selected source is now off or there was none. The
            // range test comes first because it guards the shift. With sources 0 and 1 on and 1
            // selected, switching 1 off selects 0, the lowest one left.
            if (selected < 0 || selected > 15 || (mask & (1u << selected)) == 0) {
                uint16_t next = kNoSelectedSource;
                for (int s = 0; s <= kLastSelectableSource; ++s)
                    if (mask & (1u << s)) {
                        next = static_cast<uint16_t>(s);
                        break;
                    }
                state.SetActiveCh(static_cast<int16_t>(next));
            }
            if (source == source_id::kPassFailMask)
                mask = static_cast<uint16_t>(mask & ~kPassFailExtraBits);
            if (!stopped)
                displayedMask_ = static_cast<uint16_t>(displayedMask_ & ~bit);
        }
        state.SetSourceOnMask(mask);
    }
    // From here on the lock is released, since bus and parameter-store calls must not run under
    // it.
    if (res_.sequences)
        res_.sequences->ApplyChannelOrder(info_);
    if (res_.params) {
        // The store takes single bytes: a selection of -1 goes in as 0xFF, and of the mask only
        // sources 0..7 are kept.
        res_.params->PutU8(vertical_param::kSelectedSource, static_cast<uint8_t>(state.GetActiveCh()));
        res_.params->PutU8(vertical_param::kOnMask, static_cast<uint8_t>(state.GetSourceOnMask()));
    }
    // Counts channels 0 and 1 only, and only those both on and displayed, so the count is 0..2.
    const uint16_t shown = state.GetSourceOnMask() & displayedMask_;
    state.SetChOnCount(static_cast<int16_t>((shown & 1) + ((shown >> 1) & 1)));
    if (res_.panel)
        res_.panel->UpdateLeds(0xFF);
    return onField;
}

int Ysystem::SetChLabel(int source, const char* text)
{
    if (!IsChannel(source))
        return -1;
    VerticalSourceRecord record = Record(source);
    const std::span<uint8_t> label = record.Label();
    if (!text) {
        label[0] = 0;
        return 0;
    }
    // Longer text is cut to eight bytes; the zero written to kLabelEnd then ends it.
    const size_t length = std::min(std::strlen(text), label.size());
    {
        SemLockGuard guard(lock_);
        // Clears the remains of a longer earlier label before the new text is copied.
        std::fill(label.begin(), label.end(), uint8_t{0});
        record.Set(vr::kLabelEnd, uint8_t{0});
        std::memcpy(label.data(), text, length);
    }
    // Writes up to and including the first zero: "AB" on channel 0 fills ids 112, 113 and 114,
    // while a full label fills 112..119 with no zero after it.
    if (res_.params)
        for (size_t i = 0; i < label.size(); ++i) {
            res_.params->PutU8(static_cast<uint16_t>(vertical_param::kFirstLabelChar[static_cast<size_t>(source)] + i), label[i]);
            if (label[i] == 0)
                break;
        }
    return 0;
}

const char* Ysystem::GetChLabel(int source) const
{
    if (!IsChannel(source))
        return nullptr;
    // Points into the live record, so the text changes with the next SetChLabel; a caller that
    // needs to keep it must copy it.
    return reinterpret_cast<const char*>(info_->bytes.data() + VerticalRecordOffset(static_cast<size_t>(source)) +
                                         vr::kLabel.offset);
}

bool Ysystem::HasChLabel(int source) const { return IsChannel(source) && Record(source).Label()[0] != 0; }

// Copies the live settings to the acquired ones, so the frame can still be read correctly after
// the settings move on. A source above 1 has no settings copied, but the on mask and channel count
// are latched all the same.
void Ysystem::LatchChAcqSettings(int source)
{
    if (!Bound() || source < 0)
        return;
    if (source <= 1) {
        VerticalSourceRecord record = Record(source);
        SemLockGuard guard(lock_);
        record.Set(vr::kAcqIndex, record.Get(vr::kIndex));
        record.Set(vr::kAcqPosition, record.Get(vr::kPosition));
        record.Set(vr::kAcqRealScale, record.Get(vr::kRealScale));
    }
    if (res_.state) {
        res_.state->SetAcqOnMask(res_.state->GetSourceOnMask());
        res_.state->SetAcqChOnCount(res_.state->GetChOnCount());
    }
}

void Ysystem::LatchAcqSettings()
{
    if (!Bound())
        return;
    // Each call takes and releases the lock itself, so it must not be held here.
    LatchChAcqSettings(0);
    LatchChAcqSettings(1);
}

int Ysystem::SetChSpareValue(int source, int value)
{
    if (!IsChannel(source))
        return -1;
    Record(source).Set(vr::kSpareValue, static_cast<float>(value));
    return 0;
}

int64_t Ysystem::GetPosChangeTime() const { return posChangeMs_; }
