#pragma once
// A captured frame: not samples but what makes them - the trigger instant, the settings and
// the signals of the capture, and its noise. Every sample is computed from its instant,
// so a record of any depth costs nothing to keep and reads the same every time.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/sim/fpga/analog_front_end.h"
#include "platform/sim/fpga/fpga_time_base.h"
#include "platform/sim/fpga/frame_noise.h"
#include "platform/sim/fpga/signal_waveform.h"

// Every stream of samples the FPGA hands out starts with these two bytes.
inline constexpr std::array<uint8_t, 2> kStreamHeader = {0xAA, 0x55};

// Puts the header at the start of a read; the bytes it took.
inline size_t WriteStreamHeader(std::span<uint8_t> destination)
{
    const size_t count = std::min(destination.size(), kStreamHeader.size());
    std::copy_n(kStreamHeader.begin(), count, destination.begin());
    return count;
}

struct CodeSpan {
    double low;
    double high;
};

struct CapturedFrame {
    uint64_t number = 0;   // counts every frame of the process
    int64_t referenceNs = 0;  // R: the trigger plus the delay
    bool triggered = false;   // else an automatic, untriggered frame
    TimeBase timeBase;
    std::array<ChannelTransfer, 2> channels;
    std::array<Waveform, 2> inputs;
    Waveform ext;  // not sampled; kept for the bus window's lines
    std::array<NoiseSource, 2> noise;  // of the seed, the frame number and the channel

    int64_t InstantOf(int64_t address) const { return referenceNs + address * timeBase.tsNs; }
    // The ADC code of a sample, noise included: what the FIFO delivers.
    uint8_t Code(int channel, int64_t address) const;
    // The same at any instant, not clipped; the noise draw belongs to that instant.
    double CodeAt(int channel, int64_t instantNs) const;
    // The random code the ADC jumps to at that instant, if it does (a bad clock phase).
    std::optional<uint8_t> JumpAt(int channel, int64_t instantNs) const;
    // The noiseless codes the channel spans over [from, to].
    CodeSpan NoiselessSpan(int channel, SimTime from, SimTime to) const;
    // The smallest and largest code of the whole record, the noise counted as ±⌈3σ⌉.
    CodeSpan RecordExtremes(int channel) const;
};
