/*
 * Turns the trigger registers into a bus trigger setup and finds the time at which a frame next
 * starts on the simulated channel waveforms. The setup comes first: it picks the input lines, the
 * idle level and the quiet time, and the search and the description then work from it alone. I2C
 * looks for a data edge while the clock is high, and the other types look for an edge that ends a
 * quiet stretch. The setup points into the caller's channel array, so that array must outlive it.
 */
#include "platform/sim/fpga/bus_trigger.h"

#include "platform/fpga_registers.h"
#include "platform/sim/fpga/bus_registers.h"
#include "platform/sim/fpga/fpga_time_base.h"
#include "platform/sim/fpga/fpga_state_text.h"

namespace {

constexpr uint16_t kTypeRs232 = 12;
constexpr uint16_t kTypeI2c = 13;
constexpr uint16_t kTypeSpi = 14;
constexpr uint16_t kTypeCan = 15;
constexpr uint16_t kTypeLin = 16;
constexpr double kIdleBits = 10;
constexpr double kMidLevel = 0.5;
// A search that found no frame start within this many periods of the line finds none.
constexpr double kSearchedPeriods = 2;
// Indexed by type minus kTypeRs232, so the order must follow the type numbers: 15 gives index 3,
// CAN.
constexpr const char* kTypeNames[] = {"RS232", "I2C", "SPI", "CAN", "LIN"};

bool HighAt(const Waveform& line, SimTime t) { return line.Unit(t) >= kMidLevel; }

// How far a search may run before it gives up; nothing for a line that never changes.
std::optional<SimTime> SearchEnd(const Waveform& line, SimTime fromNs)
{
    const double hz = line.Frequency();
    if (hz <= 0)
        return std::nullopt;
    // At 1 kHz this is 2,000,000 ns past fromNs.
    return fromNs + kSearchedPeriods * 1e9 / hz;
}

// The first edge after a quiet time of at least idleNs (or, for a clock, of 10 of its own
// periods); onlyTo: the level it must go to.
std::optional<SimTime> EdgeAfterQuiet(const Waveform& line, double idleNs, std::optional<bool> onlyTo, SimTime fromNs)
{
    // Without a wanted level the line is a clock, and its own edge spacing can also show a pause.
    const bool clocked = !onlyTo;
    SimTime lastSpacing = 0;
    const std::optional<SimTime> end = SearchEnd(line, fromNs);
    if (!end)
        return std::nullopt;
    bool high = HighAt(line, fromNs);
    // Quiet time is measured from one crossing to the next, so this first edge only opens a
    // measurement and is not itself returned.
    std::optional<SimTime> previous = line.NextUnitCrossing(kMidLevel, !high, fromNs);
    // The limit applies to the edge that opens a gap; the edge that is returned may lie beyond it.
    while (previous && *previous <= *end) {
        high = !high;
        const std::optional<SimTime> next = line.NextUnitCrossing(kMidLevel, !high, *previous);
        if (!next)
            return std::nullopt;
        const SimTime spacing = *next - *previous;
        // Edges of a clock are half a period apart, hence the factor 2: after a 500 ns spacing,
        // 10,000 ns counts as quiet. Without the test for a previous spacing, the first one would
        // be compared with 0 and pass at once.
        const bool quiet = spacing >= idleNs || (clocked && lastSpacing > 0 && spacing >= 2 * kIdleBits * lastSpacing);
        // The line goes to !high at next. On a line that idles high, a long low stretch therefore
        // does not count when it ends in a rise.
        if (quiet && (!onlyTo || *onlyTo == !high))
            return next;
        if (!quiet)
            lastSpacing = spacing;
        previous = next;
    }
    return std::nullopt;
}

// A START is SDA falling while SCL is high. A fall with SCL low is an ordinary data change, so the
// search moves on to the next rise and tries the fall after it.
std::optional<SimTime> NextStart(const Waveform& scl, const Waveform& sda, SimTime fromNs)
{
    const std::optional<SimTime> end = SearchEnd(sda, fromNs);
    if (!end)
        return std::nullopt;
    SimTime t = fromNs;
    while (t <= *end) {
        const std::optional<SimTime> fall = sda.NextUnitCrossing(kMidLevel, false, t);
        if (!fall)
            return std::nullopt;
        if (HighAt(scl, *fall))
            return fall;
        const std::optional<SimTime> rise = sda.NextUnitCrossing(kMidLevel, true, *fall);
        if (!rise)
            return std::nullopt;
        t = *rise;
    }
    return std::nullopt;
}

}  // namespace

bool IsBusTriggerType(uint16_t type) { return type >= kTypeRs232 && type <= kTypeLin; }

BusTriggerSetup MakeBusTriggerSetup(const FpgaRegisterFile& r, const std::array<Waveform, 2>& channels)
{
    BusTriggerSetup setup;
    setup.type = r[fpga_reg::kTriggerType];
    switch (setup.type) {
    case kTypeI2c:
        // Bit 0 selects the clock's channel and bit 5 the data channel; masking to one bit keeps
        // both indexes within the two channels.
        setup.inputs = {r[fpga_reg::kI2cFields] & 1, (r[fpga_reg::kI2cFields] >> 5) & 1};
        break;
    case kTypeSpi:
        setup.inputs = {r[fpga_reg::kSpiFields] & 1, 0};
        // The SPI idle time in samples.
        setup.idleNs = static_cast<double>(RegisterPair32(r, fpga_reg::kBusSecondTimingLow)) *
                       static_cast<double>(DecodeTimeBase(r).tsNs);
        break;
    case kTypeCan:
    case kTypeLin:
        setup.inputs = {r[fpga_reg::kAcquisitionSelect] & 1, 0};
        setup.idleHigh = CanLinIdlesHigh(r);
        setup.idleNs = kIdleBits * BusBitNs(r);
        break;
    // Types outside the bus range also land here and get the UART settings.
    default:
        setup.inputs = {r[fpga_reg::kTriggerSource] & 1, 0};
        setup.idleHigh = UartIdlesHigh(r);
        setup.idleNs = kIdleBits * BusBitNs(r);
        break;
    }
    setup.line = &channels[static_cast<size_t>(setup.inputs[0])];
    setup.data = &channels[static_cast<size_t>(setup.inputs[1])];
    return setup;
}

std::optional<SimTime> NextBusFrameStart(const BusTriggerSetup& setup, SimTime fromNs)
{
    if (setup.line == nullptr)
        return std::nullopt;
    switch (setup.type) {
    case kTypeI2c:
        return NextStart(*setup.line, *setup.data, fromNs);
    case kTypeSpi:
        return EdgeAfterQuiet(*setup.line, setup.idleNs, std::nullopt, fromNs);
    default:
        // A frame starts with the edge away from the idle level: idle high asks for an edge to
        // low.
        return EdgeAfterQuiet(*setup.line, setup.idleNs, !setup.idleHigh, fromNs);
    }
}

std::string BusTriggerDescription(const BusTriggerSetup& setup)
{
    constexpr const char* kInputs[] = {"CH1", "CH2"};
    const std::string name = IsBusTriggerType(setup.type) ? kTypeNames[setup.type - kTypeRs232] : "none";
    const std::string lines = kInputs[setup.inputs[0]] + (setup.type == kTypeI2c ? std::string("/") + kInputs[setup.inputs[1]] : std::string());
    const std::string when = setup.type == kTypeI2c ? "START" : "frame start after " + StateNumber(setup.idleNs) + " ns idle";
    return "bus " + name + " " + when + " on " + lines + ", conditions not evaluated";
}
