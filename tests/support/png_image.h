#pragma once
// A PNG file read back whole as 8-bit RGB with libpng, for tests of screen dumps.

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct RgbImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
    std::string error;

    // 0x00RRGGBB of (row, col); the caller keeps inside the image.
    uint32_t Pixel(uint32_t row, uint32_t col) const
    {
        const size_t at = (static_cast<size_t>(row) * width + col) * 3;
        return static_cast<uint32_t>(rgb[at]) << 16 | static_cast<uint32_t>(rgb[at + 1]) << 8 | rgb[at + 2];
    }
};

inline RgbImage ReadPng(const std::filesystem::path& file)
{
    RgbImage image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, file.c_str()) == 0) {
        image.error = png.message;
        return image;
    }
    png.format = PNG_FORMAT_RGB;
    image.width = png.width;
    image.height = png.height;
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) == 0)
        image.error = png.message;
    return image;
}
