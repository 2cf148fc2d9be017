#pragma once
// The GPIO5 register block of the board's processor, through which the FPGA loader drives the
// FPGA's slave-serial configuration pins. The device maps it from the memory device; the
// simulated board models the pins and the FPGA's configuration logic behind them.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/board_kind.h"
#include "platform/clock.h"

namespace gpio5 {

inline constexpr uint32_t kBaseAddress = 0x20ac000;  // physical address of the block
inline constexpr uint32_t kDataRegister = 0x0000;
inline constexpr uint32_t kDirectionRegister = 0x0004;  // bit set = output
inline constexpr uint32_t kPadStatusRegister = 0x0008;  // pin levels
inline constexpr uint32_t kMappedBytes = 0xff;

inline constexpr uint32_t kInitB = 1u << 0;  // input
inline constexpr uint32_t kDone = 1u << 1;   // input
inline constexpr uint32_t kCclk = 1u << 2;   // output
inline constexpr uint32_t kProgB = 1u << 3;  // output, active low
inline constexpr uint32_t kDin = 1u << 4;    // output

}  // namespace gpio5

class Gpio5 {
public:
    virtual ~Gpio5() = default;

    // The memory device; false (errno set) when it cannot be opened.
    virtual bool Open() = 0;
    // The register block; false (errno set) when it cannot be mapped.
    virtual bool Map() = 0;
    // One 32-bit register at a byte offset of the mapped block.
    virtual uint32_t Read32(uint32_t offset) = 0;
    virtual void Write32(uint32_t offset, uint32_t value) = 0;
    virtual void Unmap() = 0;
    virtual void Close() = 0;
};

// The block of a board of `kind`, its waits measured on `clock`; nothing, with the reason in
// `error`, when this build or the simulated board's settings cannot give one.
std::unique_ptr<Gpio5> MakeGpio5(BoardKind kind, Clock& clock, std::string& error);
