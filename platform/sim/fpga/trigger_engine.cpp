/*
 * Turns the trigger registers into a setup and computes, without stepping through samples, when
 * that setup first fires. MakeTriggerSetup chooses bus, edge or pulse and, for the last two, has
 * SourceComparator express the watched signal as a linear function of a waveform's unit shape.
 * FindTrigger then solves for level crossings on that function and rounds the result to whole
 * nanoseconds. The functions keep no state between calls, but a comparator points into the
 * TriggerInputs it was built from, so those inputs must outlive the setup.
 */
#include "platform/sim/fpga/trigger_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/fpga_registers.h"
#include "platform/sim/fpga/fpga_state_text.h"

namespace {

enum Source : uint16_t { kSourceCh1 = 0, kSourceCh2 = 1, kSourceLine = 4, kSourceExt = 5 };
enum TriggerType : uint16_t { kTypeEdge = 0, kTypePulse = 1 };
enum Coupling : uint16_t { kCouplingAc = 1, kCouplingLfReject = 2, kCouplingHfReject = 4 };

constexpr double kHfRejectAboveHz = 50e3;
constexpr double kSensitivityEighths = 8.0;
// A digital comparator sees whole codes: code ≥ L once the analog value reaches L − ½.
constexpr double kQuantisation = 0.5;

const char* SourceName(uint16_t source)
{
    switch (source) {
    case kSourceCh1:
        return "CH1";
    case kSourceCh2:
        return "CH2";
    case kSourceLine:
        return "line";
    case kSourceExt:
        return "EXT";
    default:
        return "none";
    }
}

// CH2's coupling sits in bits 4 to 7 and every other source reads bits 0 to 3, so EXT and line
// share the field of CH1. With 0x0042 in the register, CH1 gets 2 and CH2 gets 4.
uint16_t CouplingOf(const FpgaRegisterFile& registers, uint16_t source)
{
    const int shift = source == kSourceCh2 ? 4 : 0;
    return (registers[fpga_reg::kCoupling] >> shift) & 0xF;
}

// x = slope × u + intercept for a value that is `scale` per volt of the input plus `offset`.
ComparatorInput Affine(const Waveform& input, double perVolt, double offset)
{
    // The input is Scale × u + Base volts, so both parts are multiplied by perVolt and only the
    // constant part takes the offset. With perVolt 25, scale 2, base 1 and offset 128 the slope is
    // 50 and the intercept 153. Threshold and hysteresis start at zero for the caller to fill in.
    return {&input, perVolt * input.Scale(), perVolt * input.Base() + offset, 0.0, 0.0};
}

std::optional<ComparatorInput> ChannelComparator(const FpgaRegisterFile& registers, const TriggerInputs& inputs,
                                                 int channel)
{
    const ChannelTransfer& transfer = inputs.transfers[static_cast<size_t>(channel)];
    const Waveform& input = inputs.channels[static_cast<size_t>(channel)];
    const bool inverted = AnalogFrontEnd::Inverted(registers, channel);
    ComparatorInput comparator;
    // A grounded channel shows one constant code. Its waveform stays null, so NextCrossing finds
    // nothing and the trigger never fires, while the threshold is still worked out for the
    // description.
    if (transfer.groundCode) {
        comparator.intercept = DisplayedCode(*transfer.groundCode, inverted);
    } else {
        // The displayed code is linear in the volts: mirrored when inverted.
        const double atZero = DisplayedCode(transfer.Code(0.0, input.Mean()), inverted);
        // Inversion mirrors the code, so the slope changes sign, while DisplayedCode has already
        // mirrored the intercept. Both have to flip together or the line no longer matches the
        // displayed trace.
        const double perVolt = (inverted ? -1.0 : 1.0) * transfer.CodesPerVolt();
        comparator = Affine(input, perVolt, atZero);
    }
    const uint8_t level = ChannelByte(registers[fpga_reg::kLevelA], channel);
    const uint16_t coupling = CouplingOf(registers, static_cast<uint16_t>(channel));
    // With these couplings the level byte is a signed distance from the signal's mean code, not an
    // absolute code. A mean of 128 and a level byte of 0xF6, which is −10, give a threshold of
    // 117.5.
    if (coupling == kCouplingAc || coupling == kCouplingLfReject) {
        const double meanCode = DisplayedCode(transfer.groundCode ? *transfer.groundCode
                                                                  : transfer.Code(input.Mean(), input.Mean()),
                                              inverted);
        comparator.threshold = meanCode + static_cast<int8_t>(level) - kQuantisation;
    } else if (level == 0) {
        return std::nullopt;  // every code is at least 0: the output never changes
    } else {
        comparator.threshold = level - kQuantisation;
    }
    // The register counts eighths of a code, so 12 means a band of 1.5 codes.
    comparator.hysteresis = ChannelByte(registers[fpga_reg::kSensitivity], channel) / kSensitivityEighths;
    return comparator;
}

// An empty time means no event, so it loses to a real one and the result is empty only when both
// are.
std::optional<SimTime> Earliest(std::optional<SimTime> a, std::optional<SimTime> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}

// An edge of the comparator output, armed by the hysteresis band first.
std::optional<SimTime> NextEdge(const ComparatorInput& comparator, bool rising, SimTime from)
{
    // The arming level lies on the far side of the threshold from the edge. With threshold 99.5
    // and hysteresis 1.5, a rising edge needs x below 98 first and a falling one needs x to reach
    // 101.
    const double armLevel = comparator.threshold + (rising ? -comparator.hysteresis : comparator.hysteresis);
    const double atStart = comparator.X(from);
    std::optional<SimTime> armed = from;
    // If x is not yet on the arming side at the start, the search first waits for it to cross
    // there, in the direction opposite to the wanted edge. Otherwise the start itself counts as
    // armed.
    if (rising ? atStart >= armLevel : atStart < armLevel)
        armed = comparator.NextCrossing(armLevel, !rising, from);
    if (!armed)
        return std::nullopt;
    return comparator.NextCrossing(comparator.threshold, rising, *armed);
}

// The comparisons are strict, so a width equal to a bound fails the test against that bound. With
// A 100 and B 200, a width of 100 passes condition 1 but not 0, 2 or 3. An unknown condition is
// never met.
bool WidthMeetsCondition(const TriggerSetup& setup, SimTime width)
{
    const SimTime a = setup.widthANs;
    const SimTime b = setup.widthBNs;
    switch (setup.condition) {
    case 0:
        return width > a;
    case 1:
        return width < b;
    case 2:
        return width > a && width < b;
    case 3:
        return width < a || width > b;
    default:
        return false;
    }
}

// Looks for a full pulse that opens after the start and returns the instant it closes. A pulse
// already under way at the start has no opening crossing to find, so the next one is measured.
// Both crossings use the bare threshold, without the hysteresis band.
std::optional<SimTime> NextPulseEnd(const TriggerSetup& setup, SimTime from)
{
    const ComparatorInput& comparator = setup.comparator;
    const std::optional<SimTime> opening = comparator.NextCrossing(comparator.threshold, setup.positivePulse, from);
    if (!opening)
        return std::nullopt;
    const std::optional<SimTime> closing = comparator.NextCrossing(comparator.threshold, !setup.positivePulse, *opening);
    // Every period repeats the same pulse: one that misses the condition, they all miss it.
    if (!closing || !WidthMeetsCondition(setup, *closing - *opening))
        return std::nullopt;
    return closing;
}

}  // namespace

std::optional<SimTime> ComparatorInput::NextCrossing(double level, bool upward, SimTime t) const
{
    // Besides meaning that x never moves, a zero slope would make the division below meaningless.
    if (waveform == nullptr || unitSlope == 0.0)
        return std::nullopt;
    // Solves level = unitSlope × u + intercept for u. With slope −2, intercept 10 and level 4, c
    // is 3: x climbs to 4 as u falls to 3, which is why a negative slope swaps the direction.
    const double c = (level - intercept) / unitSlope;
    if (unitSlope > 0)
        return waveform->NextUnitCrossing(c, upward, t);
    // x ≥ level is u ≤ c, the complement of u above c.
    return waveform->NextUnitCrossing(std::nextafter(c, std::numeric_limits<double>::infinity()), !upward, t);
}

std::optional<ComparatorInput> SourceComparator(const FpgaRegisterFile& registers, const AnalogFrontEnd& frontEnd,
                                                const TriggerInputs& inputs)
{
    const uint16_t source = registers[fpga_reg::kTriggerSource];
    switch (source) {
    case kSourceCh1:
    case kSourceCh2:
        // The source values of CH1 and CH2 are 0 and 1, so they serve directly as the channel
        // index.
        return ChannelComparator(registers, inputs, source);
    case kSourceLine:
        // Subtracting the mean while the threshold stays at zero makes this comparator switch
        // where the line waveform crosses its own mean.
        return Affine(inputs.line, 1.0, -inputs.line.Mean());
    case kSourceExt: {
        // The AC-type trigger path couples EXT through a capacitor.
        ComparatorInput comparator = Affine(inputs.ext, 1.0, frontEnd.AcTriggerPath() ? -inputs.ext.Mean() : 0.0);
        // EXT is compared in volts, unlike the channels, whose thresholds are in codes.
        comparator.threshold = frontEnd.ExtThresholdVolts();
        comparator.hysteresis = frontEnd.ExtHysteresisVolts();
        return comparator;
    }
    default:
        return std::nullopt;
    }
}

bool TriggerSetup::FellBack() const { return type != kTypeEdge && type != kTypePulse && !IsBusTriggerType(type); }

TriggerSetup MakeTriggerSetup(const FpgaRegisterFile& registers, const AnalogFrontEnd& frontEnd,
                              const TriggerInputs& inputs)
{
    using namespace fpga_reg;
    TriggerSetup setup;
    setup.source = registers[kTriggerSource];
    setup.type = registers[kTriggerType];
    // Bus types are settled before any comparator is built, because their setup takes the channel
    // waveforms directly and must not depend on the source register selecting something valid.
    if (IsBusTriggerType(setup.type)) {
        setup.kind = TriggerSetup::Kind::Bus;
        setup.bus = MakeBusTriggerSetup(registers, inputs.channels);
        return setup;
    }
    const std::optional<ComparatorInput> comparator = SourceComparator(registers, frontEnd, inputs);
    if (!comparator)
        return setup;
    // Stored before the HF reject test so that a rejected setup can still report its threshold.
    // Both early returns leave the kind at Never.
    setup.comparator = *comparator;
    setup.hfRejected = CouplingOf(registers, setup.source) == kCouplingHfReject && comparator->waveform != nullptr &&
                       comparator->waveform->Frequency() > kHfRejectAboveHz;
    if (setup.hfRejected)
        return setup;
    if (setup.type == kTypePulse) {
        setup.kind = TriggerSetup::Kind::Pulse;
        // For pulses the slope register holds the polarity: 1 is positive, anything else negative.
        setup.positivePulse = registers[kSlope] == 1;
        setup.condition = registers[kCondition];
        setup.widthANs = RegisterPair32(registers, kTimeALow);
        setup.widthBNs = RegisterPair32(registers, kTimeBLow);
    } else {
        setup.kind = TriggerSetup::Kind::Edge;
        // Values above 2 become 0, rising. TriggerDescription indexes a table of three names with
        // this field and relies on the limit.
        setup.slope = registers[kSlope] <= 2 ? registers[kSlope] : 0;
    }
    return setup;
}

std::string TriggerDescription(const TriggerSetup& setup)
{
    // The threshold is named only when a comparator setup was reached; a plain Never would print a
    // meaningless default.
    const std::string what = std::string(SourceName(setup.source)) +
                             (setup.kind != TriggerSetup::Kind::Never || setup.hfRejected
                                  ? " threshold " + StateNumber(setup.comparator.threshold)
                                  : std::string());
    switch (setup.kind) {
    case TriggerSetup::Kind::Never:
        return "never (" + what + (setup.hfRejected ? ", HF reject" : "") + ")";
    case TriggerSetup::Kind::Bus:
        return BusTriggerDescription(setup.bus);
    case TriggerSetup::Kind::Pulse:
        return std::string("pulse ") + (setup.positivePulse ? "positive " : "negative ") + what + " condition " +
               std::to_string(setup.condition) + " A " + std::to_string(setup.widthANs) + " ns B " +
               std::to_string(setup.widthBNs) + " ns";
    case TriggerSetup::Kind::Edge:
        break;
    }
    constexpr const char* kSlopes[] = {"rising", "falling", "either"};
    return std::string("edge ") + kSlopes[setup.slope] + " " + what;
}

std::string TriggerFallback(const TriggerSetup& setup)
{
    if (!setup.FellBack())
        return {};
    return "type " + std::to_string(setup.type) + " is not modelled: edge on source and slope";
}

std::optional<int64_t> FindTrigger(const TriggerSetup& setup, int64_t fromNs)
{
    std::optional<SimTime> fire;
    switch (setup.kind) {
    case TriggerSetup::Kind::Never:
        return std::nullopt;
    case TriggerSetup::Kind::Edge:
        // Slope 0 searches rising edges only, 1 falling only, and 2 passes both tests and keeps
        // the earlier result.
        if (setup.slope != 1)
            fire = NextEdge(setup.comparator, true, fromNs);
        if (setup.slope != 0)
            fire = Earliest(fire, NextEdge(setup.comparator, false, fromNs));
        break;
    case TriggerSetup::Kind::Pulse:
        fire = NextPulseEnd(setup, fromNs);
        break;
    case TriggerSetup::Kind::Bus:
        fire = NextBusFrameStart(setup.bus, fromNs);
        break;
    }
    if (!fire)
        return std::nullopt;
    // Rounds up to the next whole nanosecond, so a crossing at 1000.2 fires at 1001 and never
    // before the signal got there. The maximum keeps the result from preceding the requested
    // start.
    return std::max(fromNs, static_cast<int64_t>(std::ceil(*fire)));
}

// This list has to cover whatever MakeTriggerSetup and its helpers read. A register left out would
// let a caller keep using a setup that no longer matches the registers.
bool IsTriggerRegister(uint16_t reg)
{
    using namespace fpga_reg;
    constexpr uint16_t kRegisters[] = {kAcquisitionSelect, kFrontEndStrobe, kDacStrobe, kTriggerSource, kCondition, kTriggerType, kLevelA,
                                       kSlope, kCoupling, kTimeALow, kTimeAHigh, kInvert, kGroundMask, kGroundLevels,
                                       kSensitivity, kTimeBLow, kTimeBHigh, kBusFirstTimingLow,
                                       kBusFirstTimingLow + 2, kBusSecondTimingLow, kBusSecondTimingLow + 2,
                                       kBusMode, kI2cFields, kSpiFields};
    return std::find(std::begin(kRegisters), std::end(kRegisters), reg) != std::end(kRegisters);
}
