#pragma once
// The loader's pin operations: each is a read-modify-write of one register of the GPIO5 block.
// Templated over the register block so the benchmark can run the very same loop on plain
// memory.

#include <cstdint>
#include <span>

#include "platform/gpio5.h"

template <typename Registers>
void SetPins(Registers& block, uint32_t offset, uint32_t pins)
{
    block.Write32(offset, block.Read32(offset) | pins);
}

template <typename Registers>
void ClearPins(Registers& block, uint32_t offset, uint32_t pins)
{
    block.Write32(offset, block.Read32(offset) & ~pins);
}

// Every byte in order, most significant bit first: CCLK low, DIN to the bit, CCLK high. No
// waits: the clock runs as fast as the register writes go.
template <typename Registers>
void ClockOutBits(Registers& block, std::span<const uint8_t> bytes)
{
    for (const uint8_t byte : bytes) {
        for (int bit = 7; bit >= 0; --bit) {
            ClearPins(block, gpio5::kDataRegister, gpio5::kCclk);
            if (((byte >> bit) & 1) != 0)
                SetPins(block, gpio5::kDataRegister, gpio5::kDin);
            else
                ClearPins(block, gpio5::kDataRegister, gpio5::kDin);
            SetPins(block, gpio5::kDataRegister, gpio5::kCclk);
        }
    }
}
