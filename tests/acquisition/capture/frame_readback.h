#pragma once
// Reads one channel's 7000-sample frame the way the acquisition core does: latch the FIFO
// stream (source, start, step), wait for the ready bit, take whole 32-byte blocks as the FPGA
// reports them and keep the samples after the two header bytes.

#include <cstdint>
#include <optional>
#include <vector>

class FpgaBus;

inline constexpr size_t kFrameSamples = 7000;

struct FrameReadout {
    int channel = 0;           // 0 CH1, 1 CH2
    int32_t start = -3500;     // first record sample, relative to the trigger
    uint32_t step = 16;        // whole samples in bits 4 and up
};

// The frame, or nothing when the ready bit or a block count never came. Register 128 is
// left at 1 (hold) when `keepHeld`, so a later read sees the same frame.
std::optional<std::vector<uint8_t>> ReadFrame(FpgaBus& bus, const FrameReadout& readout, bool keepHeld = false);
