#pragma once
// Pixels that end-to-end tests compare: a simulated board's screen as the real simctl dumps it,
// and the generated pictures it is composed of.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "framework/draw/bmp_reader.h"
#include "support/png_image.h"
#include "support/run_simctl.h"

// The screen of the board under `root`, dumped to `png` and read back; an image with an error
// when simctl gave none.
inline RgbImage DumpScreen(const std::filesystem::path& root, const std::filesystem::path& png)
{
    const SimctlResult dump = RunSimctl(root, {"screen", png.string()});
    if (dump.exitCode != 0) {
        RgbImage failed;
        failed.error = "simctl screen: " + dump.output;
        return failed;
    }
    return ReadPng(png);
}

// CH1's raster palette runs from black to yellow: red and green strong, no blue. The grid
// (grey), the background and the other channel's cyan all fail this.
inline bool Ch1Coloured(uint32_t pixel)
{
    const uint32_t red = pixel >> 16 & 0xFF;
    const uint32_t green = pixel >> 8 & 0xFF;
    const uint32_t blue = pixel & 0xFF;
    return red >= 0x40 && green >= red / 2 && green <= red && blue < 0x20;
}

// CH2's runs from black to cyan: green and blue strong, no red; the grid, white text and
// CH1's yellow fail this.
inline bool Ch2Coloured(uint32_t pixel)
{
    const uint32_t red = pixel >> 16 & 0xFF;
    const uint32_t green = pixel >> 8 & 0xFF;
    const uint32_t blue = pixel & 0xFF;
    return red < 0x20 && green >= 0x40 && blue >= 0x40;
}

// The pixels of a 24-bit BMP file, top row first; empty when it cannot be read.
inline std::vector<uint32_t> ReadBmpPixels(const std::filesystem::path& file, uint32_t& width, uint32_t& height)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<BmpView> bmp = ParseBmp24(bytes);
    if (!bmp)
        return {};
    width = bmp->width;
    height = bmp->height;
    std::vector<uint32_t> pixels;
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t col = 0; col < width; ++col)
            pixels.push_back(bmp->StoredPixel(height - 1 - row, col));
    return pixels;
}
