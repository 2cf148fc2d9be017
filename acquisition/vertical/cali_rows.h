#pragma once
// The channel calibration block as rows: 2 channels x 132 rows x 532 bytes, row (ch, i) at
// (i + 132 x ch) x 532, little-endian like the file it was read from.

#include <cstdint>
#include <span>

#include "platform/cali_data_layout.h"
#include "platform/le_bytes.h"

class CaliRows {
public:
    CaliRows() = default;
    explicit CaliRows(std::span<uint8_t> block) : block_(block.size() == kCaliDataBytes ? block : std::span<uint8_t>()) {}

    bool Bound() const { return !block_.empty(); }

    // A row outside the block (a stored index) reads as zeros and takes no writes.
    uint16_t U16(int ch, int row, size_t offset) const { return InRange(ch, row) ? LoadLe<uint16_t>(block_, At(ch, row, offset)) : 0; }
    float F32(int ch, int row, size_t offset) const { return InRange(ch, row) ? LoadLe<float>(block_, At(ch, row, offset)) : 0.0f; }
    void SetU16(int ch, int row, size_t offset, uint16_t value)
    {
        if (InRange(ch, row))
            StoreLe<uint16_t>(block_, At(ch, row, offset), value);
    }

private:
    bool InRange(int ch, int row) const
    {
        return Bound() && ch >= 0 && ch < static_cast<int>(kCaliChannels) && row >= 0 &&
               row < static_cast<int>(kCaliRowsPerChannel);
    }
    static size_t At(int ch, int row, size_t offset)
    {
        return CaliRowOffset(static_cast<size_t>(ch), static_cast<size_t>(row)) + offset;
    }

    std::span<uint8_t> block_;
};
