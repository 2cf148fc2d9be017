#pragma once
// The DVM accumulators of the FPGA: per channel, over the frame in memory, the count of the
// points a 7000-point read-out visits, the sum of their codes and the sum of the squared
// codes, each read as 16-bit pieces low first. All zero before the first frame; a new frame
// in memory refreshes them on the next read.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/sim/fpga/captured_frame.h"

class DvmAccumulators {
public:
    // The piece that `reg` names, computed from `memory`; nothing when `reg` is no DVM register.
    std::optional<uint16_t> Read(const std::optional<CapturedFrame>& memory, uint16_t reg);

private:
    struct Sums {
        uint64_t count = 0;
        uint64_t sum = 0;
        uint64_t squareSum = 0;
    };

    void Refresh(const CapturedFrame& frame);

    // Under the virtual FPGA's mutex, like every decoder's state.
    std::optional<uint64_t> frameNumber_;
    std::array<Sums, 2> sums_{};
};
