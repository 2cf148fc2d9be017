#pragma once

#include <cstdint>
#include <optional>
#include <span>

// A 24-bit uncompressed BMP in memory whose rows all lie inside its bytes.
struct BmpView {
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t stride = 0;
    std::span<const uint8_t> bytes;

    // 0x00RRGGBB of a pixel, rows counted as stored (bottom row first).
    uint32_t StoredPixel(uint32_t storedRow, uint32_t column) const;
};

// Nothing for a file without "BM", with another bit count, compressed, with a width outside
// 1..65535, or whose rows (from byte 54) run past the end of the bytes.
std::optional<BmpView> ParseBmp24(std::span<const uint8_t> bytes);
