// The Math page's pass: the label of the mode, the request of the source traces and the math
// trace of the MATH, LOGic and FILTer modes.

#include <algorithm>
#include <bit>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/vertical_tables.h"
#include "acquisition/vertical/ysystem.h"
#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/state/volts_codes.h"
#include "core/store/param_store.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "math/page/math_page.h"
#include "math/waveform/math_arithmetic.h"
#include "math/waveform/math_labels.h"
#include "math/waveform/math_logic.h"

namespace {

namespace item = math_item;

// Runs one pass of the math page. DataProcess refreshes the scale label, asks the acquisition core
// for source samples when they are due, then computes the trace of the mode given by the lowest
// set bit of modeMask_. The arithmetic, logic and filter methods share work_, a buffer cut into
// slots of kTraceBytes: a source is copied into the slot of its own channel number, the result is
// built in slot 3, and StoreResult hands that slot to the core. A source therefore has to be
// copied before its slot is read. Until a first frame exists, these three methods clear the math
// trace instead.
constexpr uint16_t kMathShownParam = 339;
// Passes that find a count of 1 to 50 in sourceRequests_ skip the request while the scope runs; 0
// or 51 leads to a new one.
constexpr int32_t kRequestPeriod = 50;
constexpr int kLastFastTimebase = 7;
constexpr uint16_t kPostMask = 1;
constexpr uint16_t kBothChannels = 3;
// Sources use slots 0 and 1, so the result overwrites neither; work_ needs room for at least four
// slots.
constexpr size_t kResultSlot = 3;

// The channel bit of a source item's value: CH1 and CH2 only.
uint16_t ChannelBit(int32_t value)
{
    // The test comes before the shift, because shifting by a negative or too large value is
    // undefined. CH1 gives 1, CH2 gives 2, and together they make kBothChannels.
    return value == source_id::kCh1 || value == source_id::kCh2 ? static_cast<uint16_t>(1u << value) : 0;
}

}  // namespace

// A probe ratio of 10 at 0.5 V per division makes 5 V per division, which is then spread over
// kCodesPerDiv codes.
float VoltsPerCodeOf(const Ysystem& vertical, int source)
{
    return vertical.GetProbeRatio(source) * VoltsPerDivAt(vertical.GetChScaleIndex(source)) / kCodesPerDiv;
}

// A view into work_, not a copy: the next CopySourceTrace of the same source changes what it
// shows. The number is not range-checked, so callers pass a channel or kResultSlot.
TraceView TaskForMath::Slot(int source) const
{
    return TraceView(work_.data() + static_cast<size_t>(source) * kTraceBytes, kTraceBytes);
}

void TaskForMath::CopySourceTrace(int source)
{
    services_.core.CopyTrace(source, std::span(work_.data() + static_cast<size_t>(source) * kTraceBytes, kTraceBytes));
}

void TaskForMath::StoreResult()
{
    services_.core.PutTrace(source_id::kMath, Slot(kResultSlot));
}

// Both conditions are needed: once a frame has been counted, a return to the ready state no longer
// blanks the math trace.
bool TaskForMath::NoFrameYet() const
{
    return services_.state.GetRunStatus(0) == run_status::kReady && services_.core.GetFrameCount() == 0;
}

void TaskForMath::XySwitchOff()
{
    // With the mask at 0, countr_zero returns the bit width of the mask's type, which matches no
    // mode, so later passes fall into the default branches until a mode is set again.
    modeMask_ = 0;
    overlayFlags_ = 0;
    RemoveFromLists();
    services_.vertical.SetChOnOff(source_id::kMath, 0);
    services_.params.PutU8(kMathShownParam, 0);
}

void TaskForMath::SetMathScaleLabel(const std::string& label, int unit)
{
    services_.vertical.SetChUnit(source_id::kMath, unit);
    services_.state.SetMathLabel(label.c_str());
    // The bottom bar shows the math scale from here; no other mode of these three fills it.
    services_.state.SetMathScaleText(label.c_str());
}

void TaskForMath::RunLabel()
{
    const Ysystem& vertical = services_.vertical;
    const double mathVoltsPerDiv = static_cast<double>(vertical.GetProbeRatio(source_id::kMath)) *
                                   VoltsPerDivAt(vertical.GetChScaleIndex(source_id::kMath));
    // The lowest set bit selects the mode: a mask of 4 gives 2. DataProcess uses the same rule, so
    // label and trace belong to the same mode.
    switch (std::countr_zero(modeMask_)) {
    case math_mode::kMath: {
        const int unit = ArithmeticUnit(static_cast<MathOperator>(ItemValue(item::kOperator)),
                                        vertical.GetChUnit(ItemValue(item::kSource1)),
                                        vertical.GetChUnit(ItemValue(item::kSource2)));
        SetMathScaleLabel(MathScaleLabel(mathVoltsPerDiv, unit), unit);
        break;
    }
    case math_mode::kFft:
        FftLabel();
        break;
    case math_mode::kLogic:
        SetMathScaleLabel(kLogicLabel, math_unit::kUnitless);
        break;
    case math_mode::kFilter: {
        // Filtering does not change the measured quantity, so the result keeps the unit of its
        // source.
        const int unit = vertical.GetChUnit(ItemValue(item::kFilterSource));
        SetMathScaleLabel(MathScaleLabel(mathVoltsPerDiv, unit), unit);
        break;
    }
    case math_mode::kAdvanced:
        FormulaLabel();
        break;
    default:
        break;
    }
}

// Works from the type item of the menu, not from modeMask_, and turns the sources of that mode
// into a channel mask.
void TaskForMath::RequestSources()
{
    const int32_t type = ItemValue(item::kType);
    uint16_t mask = 0;
    int32_t first = -1;
    bool oneChannel = false;
    // CH1 with CH2 gives mask 3 and oneChannel false; CH2 with CH2 gives mask 2 and oneChannel
    // true, so the trigger rule below applies to it too.
    const auto sources = [&](int32_t a, int32_t b) {
        first = ItemValue(a);
        mask = static_cast<uint16_t>(ChannelBit(first) | ChannelBit(ItemValue(b)));
        oneChannel = first == ItemValue(b);
    };
    if (type == math_mode::kAdvanced) {
        mask = kBothChannels;
    } else if (type == math_mode::kMath) {
        sources(item::kSource1, item::kSource2);
    } else if (type == math_mode::kLogic) {
        sources(item::kLogicSource1, item::kLogicSource2);
    } else {
        first = ItemValue(type == math_mode::kFft ? item::kFftSource : item::kFilterSource);
        mask = ChannelBit(first);
        oneChannel = true;
    }
    // One channel brings the trigger's along, except past the eight fastest time bases.
    const int trigger = services_.trigger.GetSource();
    // With source CH1 and trigger CH2, time base index 7 widens the mask from 1 to 3, while index
    // 8 leaves it at 1. A trigger that is not a channel counts as not slow, so a single source
    // then brings both channels.
    const bool slowTrigger =
        IsChannel(trigger) && services_.horizontal.GetAcqTimebaseIndex(trigger) > kLastFastTimebase;
    if (oneChannel && first != trigger && !slowTrigger)
        mask = kBothChannels;
    if (mask == 0)
        return;
    SampleRequest request{};
    request.Flags = kPostMask;
    request.Mask = mask;
    services_.core.Request(&request);
}

void TaskForMath::DataProcess()
{
    if (storedTimeBaseMode_ != 0) {
        XySwitchOff();
        return;
    }
    RunLabel();
    const int16_t status = services_.state.GetRunStatus(0);
    // A missing counter reads as 0, which makes the pass request samples.
    const int32_t pending = sourceRequests_ != nullptr ? sourceRequests_->load() : 0;
    if (status == run_status::kReady || status == run_status::kStop || pending == 0 || pending > kRequestPeriod)
        RequestSources();
    // The count restarts even when no request was made, so the next pass sees what was counted
    // since this one.
    if (sourceRequests_ != nullptr)
        sourceRequests_->store(0);
    switch (std::countr_zero(modeMask_)) {
    case math_mode::kMath:
        ComputeArithmeticTrace();
        break;
    case math_mode::kFft:
        FftPass();
        break;
    case math_mode::kLogic:
        ComputeLogicTrace();
        break;
    case math_mode::kFilter:
        ComputeFilterTrace();
        break;
    case math_mode::kAdvanced:
        FormulaPass();
        break;
    default:
        break;
    }
}

void TaskForMath::ComputeArithmeticTrace()
{
    const int s1 = ItemValue(item::kSource1);
    const int s2 = ItemValue(item::kSource2);
    const uint16_t shown = services_.state.GetSourceOnMask();
    const bool independent = services_.state.GetIndependentMode() != 0;
    const bool roll = services_.state.GetRollMode() != 0;
    const DsoCore& core = services_.core;
    const bool sourcesShown = IsChannel(s1) && IsChannel(s2) && (shown & (1u << s1)) != 0 && (shown & (1u << s2)) != 0;
    // In independent mode the trace is drawn in roll mode only. Otherwise the sync flag must not
    // be ahead of the redraw flag: 1 against 0 clears the trace, 1 against 1 draws it.
    const bool synced = independent ? roll : core.GetMathSyncFlag() <= core.GetMathRedrawFlag();
    if (!sourcesShown || !synced || NoFrameYet()) {
        ClearMathTrace();
        return;
    }
    const bool stopped = IsStopped();
    const Ysystem& vertical = services_.vertical;
    CopySourceTrace(s1);
    CopySourceTrace(s2);
    ArithmeticInput in{Slot(s1), Slot(s2)};
    // The mask keeps the operator within 0 to 3, the four arithmetic operations.
    in.op = static_cast<MathOperator>(ItemValue(item::kOperator) & 3);
    // The source positions come from the acquisition values while running and from the channel
    // positions once stopped; the math position does not depend on this.
    in.position1 = stopped ? vertical.GetChPos(s1) : vertical.GetChAcqPos(s1);
    in.position2 = stopped ? vertical.GetChPos(s2) : vertical.GetChAcqPos(s2);
    in.mathPosition = vertical.GetChPos(source_id::kMath);
    in.voltsPerCode1 = VoltsPerCodeOf(vertical, s1);
    in.voltsPerCode2 = VoltsPerCodeOf(vertical, s2);
    in.mathVoltsPerCode = VoltsPerCodeOf(vertical, source_id::kMath);
    in.scanMode = independent && roll && !stopped;
    in.firstColumn = services_.horizontal.GetStartPx(0);
    in.lastColumn = services_.horizontal.GetEndPx(0);
    if (in.scanMode)
        in.scanCount = core.GetScanCount();
    const TraceOut result(work_.data() + kResultSlot * kTraceBytes, kTraceBytes);
    // On failure slot 3 is not stored, so a partial or earlier result does not reach the core.
    if (!ComputeArithmetic(in, result)) {
        services_.core.ClearTrace(source_id::kMath);
        return;
    }
    StoreResult();
}

void TaskForMath::ComputeLogicTrace()
{
    const auto op = static_cast<LogicOperator>(ItemValue(item::kLogicOperator) & 3);
    const int s1 = ItemValue(item::kLogicSource1);
    const int s2 = ItemValue(item::kLogicSource2);
    const uint16_t shown = services_.state.GetSourceOnMask();
    const auto isShown = [&](int s) { return IsChannel(s) && (shown & (1u << s)) != 0; };
    // NOT works on the first source alone, so a hidden second source must not blank it.
    const bool sourcesShown = op == LogicOperator::kNot ? isShown(s1) : isShown(s1) && isShown(s2);
    if (!sourcesShown || NoFrameYet()) {
        ClearMathTrace();
        return;
    }
    const Ysystem& vertical = services_.vertical;
    // Wipes both source slots, so a second source that is not shown reads as zeros and not as the
    // samples of an earlier pass.
    std::fill(work_.begin(), work_.begin() + 2 * kTraceBytes, uint8_t{0});
    CopySourceTrace(s1);
    if (isShown(s2))
        CopySourceTrace(s2);
    // A second source that is not a channel has no slot of its own; the first one stands in to
    // keep the view inside the source slots.
    LogicInput in{Slot(s1), Slot(IsChannel(s2) ? s2 : s1)};
    in.op = op;
    in.invert = ItemValue(item::kInvert) != 0;
    in.threshold1 = LogicThresholdCode(vertical.GetChPos(s1), ItemValue(item::kThreshold1));
    in.threshold2 = LogicThresholdCode(IsChannel(s2) ? vertical.GetChPos(s2) : 0, ItemValue(item::kThreshold2));
    in.mathPosition = vertical.GetChPos(source_id::kMath);
    ComputeLogic(in, TraceOut(work_.data() + kResultSlot * kTraceBytes, kTraceBytes));
    StoreResult();
}

void TaskForMath::ComputeFilterTrace()
{
    if (NoFrameYet()) {
        ClearMathTrace();
        return;
    }
    const Ysystem& vertical = services_.vertical;
    const int source = ItemValue(item::kFilterSource);
    const bool shown = IsChannel(source) && (services_.state.GetSourceOnMask() & (1u << source)) != 0;
    FilterInput in;
    // A hidden source does not clear the trace here, unlike in the other two modes: the filter
    // runs with in.source left at its default and its result is stored.
    if (shown) {
        CopySourceTrace(source);
        in.source = Slot(source);
    }
    in.type = static_cast<uint8_t>(ItemValue(item::kFilterKind));
    in.lower = ItemValue(item::kLowerLimit);
    in.upper = ItemValue(item::kUpperLimit);
    // The centre position and, below, scale index 0 replace lookups that would need a valid
    // channel number.
    in.acqPosition = IsChannel(source) ? vertical.GetChAcqPos(source) : kCentrePosition;
    in.mathPosition = vertical.GetChPos(source_id::kMath);
    in.sourceVoltsPerDiv = VoltsPerDivAt(IsChannel(source) ? vertical.GetChScaleIndex(source) : 0);
    in.mathVoltsPerDiv = VoltsPerDivAt(vertical.GetChScaleIndex(source_id::kMath));
    filter_.Compute(in, TraceOut(work_.data() + kResultSlot * kTraceBytes, kTraceBytes));
    StoreResult();
}
