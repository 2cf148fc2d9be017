#pragma once
// Slow time bases take no frames: with register 248 at 1 (roll) or 2 (scan) the FPGA hands
// out points as they come, per channel 1e9 / (Ts × prescale × count) a second (250: 1, 2, 4
// divide by 1, 2, 5; count 252|254 << 16), each the code at its instant. 0x310 tells how many
// wait (at most 32767: older ones are lost); a bulk read of n at 128 or 192 moves that
// channel's oldest n into the window; in scan each channel's stream starts with two header
// bytes after a restart; 0x33A/0x33C count the points handed over since the restart, modulo
// 7000. Nothing comes while held.

#include <array>
#include <cstdint>
#include <span>

#include "platform/sim/fpga/captured_frame.h"

class RollStreams {
public:
    static bool Active(const FpgaRegisterFile& registers);

    void Advance(const FpgaRegisterFile& registers, int64_t nowNs);
    void OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous, int64_t nowNs);
    void Restart(const FpgaRegisterFile& registers, int64_t nowNs);

    uint16_t Waiting(int64_t nowNs);
    uint16_t HandedOver(int channel) const;
    // Moves the channel's oldest points out; `live` gives the codes at their instants.
    void Read(int channel, const CapturedFrame& live, int64_t nowNs, std::span<uint8_t> destination);

private:
    static double PointsPerNs(const FpgaRegisterFile& registers);
    int64_t ProducedBy(int64_t nowNs) const;
    // Points made so far stay made; from nowNs on they come at the rate the registers set.
    void Reanchor(const FpgaRegisterFile& registers, int64_t nowNs);
    void DropOverflow(int64_t nowNs);

    // Under the virtual FPGA's mutex, like every decoder's state.
    bool producing_ = false;
    double pointsPerNs_ = 0.0;
    int64_t anchorNs_ = 0;
    int64_t producedAtAnchor_ = 0;
    std::array<int64_t, 2> consumed_{};
    std::array<int64_t, 2> handedOver_{};
    std::array<bool, 2> headerDue_{};
};
