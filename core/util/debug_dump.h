#pragma once
// Helpers for looking at raw buffers while debugging on the device.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The title, then every stride-th element as "%d, ", then a line feed, on standard output.
// A stride of 0 counts as 1.
void DumpBytes(std::string_view title, std::span<const uint8_t> data, size_t stride);
void DumpWords(std::string_view title, std::span<const uint16_t> data, size_t stride);

// Whether the block differs from the one passed by the previous call (process-wide), which it
// then replaces. An empty block gives false and is not kept.
bool ChangedSinceLast(std::span<const uint8_t> data);
