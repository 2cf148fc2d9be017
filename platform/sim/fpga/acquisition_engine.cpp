/*
 * Ties the parts of a simulated acquisition together: frame capture, memory read-out, display
 * raster, roll streams and the comparator latch. Advance brings the time-driven parts up to a
 * given time and stores it; register writes and local-bus reads carry no time of their own and use
 * the stored one, so Advance has to run first for them to be current. Writes go to the parts in a
 * fixed order, and reads are routed by address to the part that produces the data.
 */
#include "platform/sim/fpga/acquisition_engine.h"

#include <algorithm>
#include <cstring>

#include "platform/fpga_registers.h"
#include "platform/sim/fpga/bus_vcd.h"
#include "platform/sim/fpga/export_columns.h"

namespace {

constexpr uint32_t kRasterAddress = 0;
constexpr uint32_t kFifoAddress = 64;
// The channel blocks, and the same pair for the zoom window.
constexpr uint32_t kCh1Blocks[] = {128, 256};
constexpr uint32_t kCh2Blocks[] = {192, 320};
// Takes the place of a captured frame's number in LiveFrame, both as the frame's number and as an
// input to its noise.
constexpr uint64_t kLiveFrameNumber = UINT64_MAX;

// Both blocks of a pair give the same channel: 128 and 256 give 0, 192 and 320 give 1. Other
// addresses give nullopt, which ReadLocalBus takes as not a channel block.
std::optional<int> BlockChannel(uint32_t address)
{
    if (std::find(std::begin(kCh1Blocks), std::end(kCh1Blocks), address) != std::end(kCh1Blocks))
        return 0;
    if (std::find(std::begin(kCh2Blocks), std::end(kCh2Blocks), address) != std::end(kCh2Blocks))
        return 1;
    return std::nullopt;
}

}  // namespace

// The front end is given the members truth_ and adcEffects_, not the parameters, because it goes
// on reading them after construction. signals is kept by reference and must outlive the engine.
AcquisitionEngine::AcquisitionEngine(const FrontEndDecoder& frontEnd, const DacDecoder& dac, const SimSignals& signals,
                                     const SimAcquisitionConfig& config, const CalTruthConfig& truth,
                                     const AdcChipsDecoder& adcChips, const AdcEffectsConfig& adcEffects)
    : signals_(signals),
      config_(config),
      truth_(truth),
      adcEffects_(adcEffects),
      frontEnd_(frontEnd, dac, truth_, adcChips, adcEffects_),
      frames_(frontEnd_, signals_, config_)
{
}

void AcquisitionEngine::RefreshLiveInputs(const FpgaRegisterFile& registers)
{
    // Fetched once, so that the channels, the external input and the line input all come from the
    // same set of signals.
    const SimSignalSet signals = signals_.All();
    for (size_t channel = 0; channel < liveInputs_.channels.size(); ++channel) {
        liveInputs_.channels[channel] = Waveform(signals[channel]);
        liveInputs_.transfers[channel] =
            frontEnd_.Transfer(registers, static_cast<int>(channel), signals[channel], config_.noiseCodes);
    }
    liveInputs_.ext = Waveform(signals[static_cast<size_t>(SimInput::Ext)]);
    liveInputs_.line = Waveform(signals[static_cast<size_t>(SimInput::Line)]);
}

std::optional<ComparatorInput> AcquisitionEngine::LiveComparator(const FpgaRegisterFile& registers)
{
    // liveInputs_ is refilled on each call, so a register write or a changed signal counts at
    // once.
    RefreshLiveInputs(registers);
    return SourceComparator(registers, frontEnd_, liveInputs_);
}

void AcquisitionEngine::Advance(const FpgaRegisterFile& registers, int64_t nowNs)
{
    // Kept for OnWrite, ReadChannelBlock and ReadLocalBus.
    nowNs_ = nowNs;
    frames_.Advance(registers, nowNs);
    roll_.Advance(registers, nowNs);
    // Working out the comparator means refreshing all live inputs, so it is skipped while the
    // latch is not watching.
    if (latch_.Watching())
        latch_.Advance(nowNs, LiveComparator(registers));
}

void AcquisitionEngine::OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous)
{
    // The frame logic sees the write first and tells whether the picture has to start afresh. The
    // roll restart comes before roll_.OnWrite below, which then works on the restarted state.
    if (frames_.OnWrite(registers, reg, previous, nowNs_)) {
        raster_.Clear();
        roll_.Restart(registers, nowNs_);
    }
    fifo_.OnWrite(registers, reg, previous);
    roll_.OnWrite(registers, reg, previous, nowNs_);
    // A write to the latch register is passed on even when the latch is idle; other writes matter
    // to it only while it watches.
    if (reg == fpga_reg::kLatch || latch_.Watching())
        latch_.OnWrite(registers, reg, previous, nowNs_, LiveComparator(registers));
}

// Builds a frame on the spot instead of taking one from memory. It leaves liveInputs_ alone and,
// unlike RefreshLiveInputs, gives each channel a noise source.
CapturedFrame AcquisitionEngine::LiveFrame(const FpgaRegisterFile& registers) const
{
    const SimSignalSet signals = signals_.All();
    CapturedFrame frame;
    frame.number = kLiveFrameNumber;
    for (size_t channel = 0; channel < frame.channels.size(); ++channel) {
        frame.channels[channel] =
            frontEnd_.Transfer(registers, static_cast<int>(channel), signals[channel], config_.noiseCodes);
        frame.inputs[channel] = Waveform(signals[channel]);
        frame.noise[channel] = NoiseSource(frames_.Seed(), kLiveFrameNumber, channel);
    }
    frame.ext = Waveform(signals[static_cast<size_t>(SimInput::Ext)]);
    return frame;
}

void AcquisitionEngine::ReadChannelBlock(const FpgaRegisterFile& registers, int channel,
                                         std::span<uint8_t> destination)
{
    // Whatever is not filled below reads as 0: the whole block when there is no memory frame or
    // neither mode applies, and any columns outside the exported range.
    std::fill(destination.begin(), destination.end(), 0);
    if (registers[fpga_reg::kBlockRead] == 1) {
        // The display columns of the memory frame, for a trace whose trigger is not in memory.
        const std::optional<CapturedFrame>& memory = frames_.Memory();
        if (!memory)
            return;
        const ExportColumns columns(registers, *memory, frames_.Held());
        const size_t header = WriteStreamHeader(destination);
        for (int column = columns.First(); column <= columns.Last(); ++column) {
            // Column 0 lies right after the stream header and column 10 ten bytes further on;
            // columns beyond the end of the buffer are dropped.
            const size_t byte = header + static_cast<size_t>(column);
            if (byte < destination.size())
                destination[byte] = columns.Code(channel, column);
        }
    } else if (RollStreams::Active(registers)) {
        // Considered only when the block-read register is not 1, so the memory columns win when
        // both would apply.
        roll_.Read(channel, LiveFrame(registers), nowNs_, destination);
    }
}

bool AcquisitionEngine::ReadLocalBus(const FpgaRegisterFile& registers, uint32_t address,
                                     std::span<uint8_t> destination, std::span<uint8_t> window)
{
    // The smaller size limits the copy: a 1000-byte read with a 600-byte window mirrors the first
    // 600 bytes.
    const std::span<uint8_t> mirrored = window.first(std::min(window.size(), destination.size()));
    if (address == kRasterAddress) {
        // The raster takes in the frame from ToShow before Shown tells the state machine that it
        // has been displayed. Compose comes last, so the bytes handed out already include that
        // frame.
        raster_.Update(registers, frames_.ToShow(), frames_.Memory(), frames_.Held(), nowNs_);
        frames_.Shown();
        raster_.Compose(registers, destination);
    } else if (address == kFifoAddress) {
        // Returns early, so the FIFO's data goes to destination alone and the mapped window is not
        // written.
        fifo_.Read(frames_.Memory(), destination);
        return true;
    } else if (const std::optional<int> channel = BlockChannel(address)) {
        ReadChannelBlock(registers, *channel, destination);
    } else {
        // An address that belongs to no source leaves both buffers untouched.
        return false;
    }
    // These sources come through the mapped window as well.
    std::memmove(mirrored.data(), destination.data(), mirrored.size());
    return true;
}

// Exports the bus window that fifo_ kept from its last deep read-out. Without one it returns false
// with a message in error and leaves vcd unchanged.
bool AcquisitionEngine::BusVcd(std::string& vcd, std::string& error) const
{
    const std::optional<BusWindow>& window = fifo_.LastBusWindow();
    if (!window) {
        error = "no deep read-out of bus records yet";
        return false;
    }
    vcd = BusWindowVcd(*window);
    return true;
}
