#pragma once
// What the simulated panel controller makes of the program's bytes: 4-byte LED frames on the
// panel port, text lines on the power-management port.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

using LedFrameBytes = std::array<uint8_t, 4>;

// Frames start with 0x5A; a byte that cannot start a frame is dropped, so the splitter finds
// the next frame after a stray byte.
class LedFrameSplitter {
public:
    using FrameSink = std::function<void(const LedFrameBytes& frame)>;

    void Feed(std::span<const uint8_t> bytes, const FrameSink& sink);

private:
    LedFrameBytes pending_{};
    size_t pendingCount_ = 0;
};

// "5A 0A 06 00\tRUN AUTO CH2 CH1": the bytes in hex, then the lit LEDs by bit.
std::string DescribeLedFrame(const LedFrameBytes& frame);

// Cuts a byte stream into lines; an over-long line is cut at the limit.
class LineSplitter {
public:
    using LineSink = std::function<void(std::string_view line)>;

    void Feed(std::span<const uint8_t> bytes, const LineSink& sink);

private:
    std::string pending_;
};
