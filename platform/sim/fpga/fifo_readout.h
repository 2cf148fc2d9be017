#pragma once
// The sample FIFO at local-bus address 64: a falling edge of register 122 latches what to
// read (176: 1 CH1, 2 CH2, 5 deep memory), from where (148|150 << 16, signed, record samples
// from R) and at what step (160|162 << 16: whole samples in bits 4 and up, tenths in bits
// 0..3). The stream is 0xAA, 0x55, then the samples of the memory frame. A channel stream
// never ends (addresses past the record continue the signal); the deep stream runs to the
// record end, padded with zeros to whole 32-byte blocks, and then answers its end code.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/sim/fpga/captured_frame.h"

class FifoReadout {
public:
    void OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous);

    // 0x30E bit 0: a latched stream has something to say (the deep stream its end code too).
    uint16_t Ready(const std::optional<CapturedFrame>& memory) const;
    // 0x320: bytes the reader may take now, or the deep stream's end code.
    uint16_t Count(const std::optional<CapturedFrame>& memory) const;
    // The next bytes of the stream; zeros where there is nothing.
    void Read(const std::optional<CapturedFrame>& memory, std::span<uint8_t> destination);

    std::string Description() const;

private:
    enum class Source { None, Ch1, Ch2, Deep };

    uint8_t ByteAt(const CapturedFrame& frame, int64_t position) const;
    // The deep stream's length, header and padding included.
    int64_t DeepBytes(const CapturedFrame& frame) const;

    // Under the virtual FPGA's mutex, like every decoder's state.
    Source source_ = Source::None;
    int64_t start_ = 0;
    int64_t stepTenths_ = 10;
    int64_t position_ = 0;  // bytes already read
};
