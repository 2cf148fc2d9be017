// The acquisition engine's status registers and what simctl shows of it.

#include "platform/sim/fpga/acquisition_engine.h"

#include <cstdio>

#include "platform/fpga_registers.h"
#include "platform/sim/fpga/bus_registers.h"
#include "platform/sim/fpga/export_columns.h"
#include "platform/sim/fpga/fpga_state_text.h"

namespace {

constexpr uint16_t kScanMode = 2;
// The CSV of a frame stays within what simctl can carry in one go.
constexpr int64_t kMostCsvPoints = 1'000'000;

// Packs CH1 into the low byte and CH2 into the high byte: highs of 200 and 100 give 0x64C8. A
// channel without a span reads 0 as its largest code and 255 as its smallest, so the largest lies
// below the smallest and the pair cannot be mistaken for a measured one.
uint16_t BothChannels(const std::array<std::optional<CodeSpan>, 2>& extremes, bool largest)
{
    uint16_t value = 0;
    for (size_t channel = 0; channel < extremes.size(); ++channel) {
        const std::optional<CodeSpan>& span = extremes[channel];
        const double code = span ? (largest ? span->high : span->low) : (largest ? 0.0 : 255.0);
        // ClipCode returns a single byte, so a code out of range cannot spill into the other
        // channel's half.
        value = static_cast<uint16_t>(value | ClipCode(code) << (8 * channel));
    }
    return value;
}

// Bit 1 is tested first and wins over bit 0, so both 2 and 3 read as single.
std::string SweepName(uint16_t sweep)
{
    if (sweep & 0x2)
        return "single";
    return sweep & 0x1 ? "normal" : "auto";
}

std::string ModeName(uint16_t rollWord)
{
    switch (rollWord) {
    case 1:
        return "roll";
    case 2:
        return "scan";
    default:
        return "frames";
    }
}

}  // namespace

// Registers without a case go to dvm_, and its answer is returned as it is.
std::optional<uint16_t> AcquisitionEngine::ReadStatus(const FpgaRegisterFile& registers, uint16_t reg)
{
    using namespace fpga_reg;
    // Taken once, so the frame-done, system-state and scan-ready cases all rest on the same
    // condition.
    const uint16_t frameDone = frames_.FrameSinceRestart() ? 1 : 0;
    switch (reg) {
    case kRunStatus: {
        const auto field = static_cast<uint16_t>(frames_.Field(registers, nowNs_));
        // The field is repeated in the next nibble: a field of 2 reads 0x22.
        return static_cast<uint16_t>(field | field << 4);
    }
    case kComparatorLatch:
        return latch_.Value();
    case kFifoReady:
        return fifo_.Ready(frames_.Memory());
    case kRollPoints:
        return roll_.Waiting(nowNs_);
    case kLargestCodes:
        return BothChannels(frames_.Extremes(), true);
    case kSmallestCodes:
        return BothChannels(frames_.Extremes(), false);
    case kFifoCount:
        return fifo_.Count(frames_.Memory());
    case kFrameDone:
        return frameDone;
    case kSystemState: {
        // A finished frame outranks a hold: a held engine still reads ready if it has a frame
        // since the restart, and idle only without one.
        const uint16_t state = frameDone ? kStateReady : frames_.Held() ? kStateIdle : kStateRunning;
        return static_cast<uint16_t>(state << 8);
    }
    case kRollHandedCh1:
    case kRollHandedCh2:
        return roll_.HandedOver(reg == kRollHandedCh1 ? 0 : 1);
    case kDecodeReady:
        return 0;
    case kScanReady: {
        // In scan mode readiness follows the points waiting in roll_. Every other mode, roll
        // included, goes by the finished frame. Both low bits change together.
        const bool ready = registers[kRollWord] == kScanMode ? roll_.Waiting(nowNs_) > 0 : frameDone != 0;
        return ready ? 0x3 : 0x0;
    }
    default:
        return dvm_.Read(frames_.Memory(), reg);
    }
}

// Adds to the end of lines and keeps what is already there. The order of the calls is the order of
// the output.
void AcquisitionEngine::AppendState(const FpgaRegisterFile& registers, std::vector<std::string>& lines) const
{
    using namespace fpga_reg;
    const TimeBase timeBase = DecodeTimeBase(registers);
    const auto [trigger, fallback] = frames_.DescribeTrigger(registers);
    const std::optional<CapturedFrame>& memory = frames_.Memory();
    lines.push_back(StateLine("acquisition", ModeName(registers[kRollWord])));
    lines.push_back(StateLine("run_field", static_cast<uint64_t>(frames_.Field(registers, nowNs_))));
    lines.push_back(StateLine("sweep", SweepName(registers[kSweep])));
    lines.push_back(StateLine("frames_since_restart", frames_.FramesSinceRestart()));
    // Reads like "12 triggered" or "12 auto", and "none" until a frame is in memory.
    lines.push_back(StateLine("memory_frame", memory ? std::to_string(memory->number) +
                                                            (memory->triggered ? " triggered" : " auto")
                                                      : std::string("none")));
    for (int channel = 0; channel < 2; ++channel) {
        const std::string prefix = channel == 0 ? "ch1" : "ch2";
        const ChannelFrontEnd& setting = frontEnd_.Setting().channels[static_cast<size_t>(channel)];
        lines.push_back(StateLine(prefix + "_volts_div", StateNumber(RangeVoltsPerDiv(setting.range))));
        lines.push_back(StateLine(prefix + "_offset_codes", StateNumber(frontEnd_.OffsetCodes(channel))));
    }
    lines.push_back(StateLine("ts_ns", static_cast<uint64_t>(timeBase.tsNs)));
    lines.push_back(StateLine("depth", static_cast<uint64_t>(timeBase.depth)));
    lines.push_back(StateLine("pre", static_cast<uint64_t>(timeBase.pre)));
    lines.push_back(StateLine("delay_ns", static_cast<uint64_t>(timeBase.delayNs)));
    lines.push_back(StateLine("holdoff_ns", static_cast<uint64_t>(timeBase.holdoffNs)));
    lines.push_back(StateLine("trigger", trigger));
    lines.push_back(StateLine("trigger_fallback", fallback.empty() ? "none" : fallback));
    lines.push_back(StateLine("bus_decoder", DescribeBusSettings(registers)));
    lines.push_back(StateLine("fifo", fifo_.Description()));
    lines.push_back(StateLine("zoom_window", DescribeZoomWindow(registers)));
    const SimSignalSet signals = signals_.All();
    // The index doubles as the SimInput value, so the set must keep the order of that enum.
    for (size_t input = 0; input < signals.size(); ++input)
        lines.push_back("input_" + SimSignalLine(static_cast<SimInput>(input), signals[input]));
}

// On failure only error is written and csv keeps its old content; on success csv is replaced.
bool AcquisitionEngine::MemoryFrameCsv(std::optional<int64_t> points, std::string& csv, std::string& error) const
{
    const std::optional<CapturedFrame>& memory = frames_.Memory();
    if (!memory) {
        error = "no frame in memory yet";
        return false;
    }
    // A depth below 1 counts as 1, so the allowed range is never empty. A depth of 2,500,000 is
    // held to 1,000,000.
    const int64_t most = std::min(std::max<int64_t>(memory->timeBase.depth, 1), kMostCsvPoints);
    const int64_t count = points.value_or(most);
    // A count outside the range is refused rather than cut, so the caller never gets fewer rows
    // than it asked for.
    if (count < 1 || count > most) {
        error = "points must be 1.." + std::to_string(most);
        return false;
    }
    csv = "address,ch1,ch2\n";
    // The longest row fits: 20 characters of address, two numbers of up to 10 digits, two commas,
    // the newline and the closing null make 44. The length snprintf returns therefore stays inside
    // the buffer, which the append relies on.
    char line[48];
    for (int64_t address = memory->timeBase.FirstAddress(); address < memory->timeBase.FirstAddress() + count;
         ++address) {
        const int length = std::snprintf(line, sizeof(line), "%lld,%u,%u\n", static_cast<long long>(address),
                                         memory->Code(0, address), memory->Code(1, address));
        csv.append(line, static_cast<size_t>(length));
    }
    return true;
}
