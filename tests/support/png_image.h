#pragma once
// PNG files as 8-bit RGB with libpng: screen dumps read back whole, and the sheets the tests
// write for a person to look at.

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

// Writes width x height pixels 0x00RRGGBB, row after row; false with nothing left behind when
// the file cannot be written.
inline bool WritePng(const std::filesystem::path& file, uint32_t width, uint32_t height,
                     const std::vector<uint32_t>& pixels)
{
    if (pixels.size() != static_cast<size_t>(width) * height)
        return false;
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (const uint32_t pixel : pixels) {
        rgb.push_back(static_cast<uint8_t>(pixel >> 16));
        rgb.push_back(static_cast<uint8_t>(pixel >> 8));
        rgb.push_back(static_cast<uint8_t>(pixel));
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = width;
    png.height = height;
    png.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&png, file.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}
