#pragma once
// LZO1X-1 compression of screen images and data blocks for the transfer commands.

#include <cstddef>
#include <cstdint>
#include <span>

// An 800 x 480 BMP with 3 bytes a pixel and its 54-byte header.
inline constexpr size_t kScreenBlockSize = 800 * 480 * 3 + 54;
static_assert(kScreenBlockSize == 1152054);

// The most LZO1X-1 can write for n input bytes.
constexpr size_t LzoWorstCaseSize(size_t n) { return n + n / 16 + 64 + 3; }

// Results; each failure is also printed on the console.
namespace lzo_result {
inline constexpr int kOk = 0;
inline constexpr int kIncompressible = 1;
inline constexpr int kFailed = 2;      // also a destination below the worst case
inline constexpr int kInitFailed = 3;
}  // namespace lzo_result

// The destination must hold LzoWorstCaseSize of the input. lengthOut changes only on kOk.
int CompressScreenBlock(std::span<const uint8_t, kScreenBlockSize> source,
                        std::span<uint8_t> destination, size_t& lengthOut);
int CompressBlock(std::span<const uint8_t> source, std::span<uint8_t> destination,
                  size_t& lengthOut);

// Never writes beyond the destination: a damaged block or one that does not fit gives kFailed.
// kIncompressible when the output is not longer than the input. lengthOut changes only on kOk.
int DecompressBlock(std::span<const uint8_t> source, std::span<uint8_t> destination,
                    size_t& lengthOut);
