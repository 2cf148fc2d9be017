#pragma once
// MD5 message digest (RFC 1321) that tags waveform files and transferred sample blocks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr size_t kMd5DigestSize = 16;
inline constexpr size_t kMd5BlockSize = 64;

// Working state of one digest. Each digest has its own, owned by its caller, so file writers
// and transfer handlers on different threads never share one; no lock is needed.
struct Md5State {
    std::array<uint32_t, 4> chain = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    uint64_t bitCount = 0;
    std::array<uint8_t, kMd5BlockSize> partial{};  // the first (bitCount / 8) % 64 bytes are pending
};

// Whole 64-byte blocks only: refuses (false, state unchanged) a length that is not a multiple
// of 64 or a state holding a partial block.
bool Md5ProcessBlock(std::span<const uint8_t> data, Md5State& state);
// Any length; a trailing partial block waits in the state.
void Md5ProcessBytes(std::span<const uint8_t> data, Md5State& state);
// Pads, appends the bit count and writes the digest; the state is spent afterwards.
void Md5Finish(Md5State& state, std::span<uint8_t, kMd5DigestSize> digest);

// One-shot digest; returns `digest`.
std::span<uint8_t, kMd5DigestSize> ComputeMd5(std::span<const uint8_t> data,
                                              std::span<uint8_t, kMd5DigestSize> digest);
// The transfer handlers' name for the same digest.
std::span<uint8_t, kMd5DigestSize> ComputeMd5Static(std::span<const uint8_t> data,
                                                    std::span<uint8_t, kMd5DigestSize> digest);
