#pragma once
// The sample FIFO at local-bus address 64: a falling edge of register 122 latches what to
// read (176: 1 CH1, 2 CH2, 5 deep memory), from where (148|150 << 16, signed, record samples
// from R) and at what step (160|162 << 16: whole samples in bits 4 and up, tenths in bits
// 0..3). The stream is 0xAA, 0x55, then the samples of the memory frame. A channel stream
// never ends (addresses past the record continue the signal); the deep stream runs to the
// record end, padded with zeros to whole 32-byte blocks, and then answers its end code.
// While register 84 holds a bus trigger type (12..16) the deep stream carries the bus
// decoder's records of the window instead of samples.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/sim/fpga/captured_frame.h"
#include "platform/sim/fpga/sliced_line.h"

// The lines the decoder saw in a deep read-out: CH1, CH2 and EXT where they carry a bus stream.
struct BusWindow {
    std::array<std::optional<SlicedLine>, 3> lines;
    int64_t count = 0;  // record samples
    int64_t tsNs = 1;
};

class FifoReadout {
public:
    void OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous);

    // 0x30E bit 0: a latched stream has something to say (the deep stream its end code too).
    uint16_t Ready(const std::optional<CapturedFrame>& memory) const;
    // 0x320: bytes the reader may take now, or the deep stream's end code.
    uint16_t Count(const std::optional<CapturedFrame>& memory);
    // The next bytes of the stream; zeros where there is nothing.
    void Read(const std::optional<CapturedFrame>& memory, std::span<uint8_t> destination);

    std::string Description() const;
    // The window of the last deep read-out of records; nothing before the first.
    const std::optional<BusWindow>& LastBusWindow() const { return busWindow_; }

private:
    enum class Source { None, Ch1, Ch2, Deep };

    uint8_t ByteAt(const CapturedFrame& frame, int64_t position);
    // The deep stream's length, header and padding included.
    int64_t DeepBytes(const CapturedFrame& frame);
    // The payload of the deep stream after the header: records or samples.
    int64_t DeepPayloadBytes(const CapturedFrame& frame);
    // Slices the frame's lines and decodes them, once per latch.
    const std::vector<uint8_t>& Records(const CapturedFrame& frame);

    // Under the virtual FPGA's mutex, like every decoder's state.
    Source source_ = Source::None;
    int64_t start_ = 0;
    int64_t stepTenths_ = 10;
    int64_t position_ = 0;  // bytes already read
    std::optional<FpgaRegisterFile> decodeRegisters_;  // latched with a bus trigger type
    std::optional<std::vector<uint8_t>> records_;
    std::optional<BusWindow> busWindow_;
};
