#pragma once

#include <filesystem>
#include <span>
#include <string>

// A 24-bit uncompressed BMP with the plain 54-byte header: data at byte 54, bottom-up rows
// padded to 4 bytes. `pixels` are 0x00RRGGBB, top row first, width x height of them.
std::string EncodeBmp24(int width, int height, std::span<const uint32_t> pixels);

// Encodes and writes through a temporary name; false with the reason in `error`.
bool WriteBmp24(const std::filesystem::path& file, int width, int height, std::span<const uint32_t> pixels,
                std::string& error);
