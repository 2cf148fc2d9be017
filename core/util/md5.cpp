/*
 * Computes MD5 as a stream: input is gathered into 64-byte blocks, each block is folded into the
 * four chain words, and finishing sends the padding down the same path before writing the chain
 * out. bitCount serves twice, as the message length appended at the end and as the fill level of
 * partial, so code that adds data must keep the two in step. A digest starts from a default
 * Md5State and ends with Md5Finish.
 */
#include "core/util/md5.h"

#include <algorithm>
#include <bit>

namespace {

// floor(|sin(i + 1)| * 2^32)
constexpr std::array<uint32_t, 64> kSineTable = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left rotation of each step; the four amounts repeat within a round.
constexpr std::array<int, 16> kRotations = {7, 12, 17, 22, 5, 9, 14, 20,
                                            4, 11, 16, 23, 6, 10, 15, 21};

// Assembling the word byte by byte gives the same value on any host byte order and needs no
// alignment of the input.
uint32_t LoadLittleEndian(const uint8_t* bytes)
{
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

void TransformBlock(std::array<uint32_t, 4>& chain, const uint8_t* block)
{
    std::array<uint32_t, 16> words{};
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = LoadLittleEndian(block + 4 * i);

    uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3];
    // Each round visits all 16 words once in its own order. Step 17, for example, is in round 1:
    // it takes word (5 * 17 + 1) % 16 = 6 and rotates by kRotations[5] = 9.
    for (size_t step = 0; step < 64; ++step) {
        const size_t round = step / 16;
        uint32_t mixed = 0;
        size_t word = 0;
        switch (round) {
        case 0:
            mixed = (b & c) | (~b & d);
            word = step;
            break;
        case 1:
            mixed = (d & b) | (~d & c);
            word = (5 * step + 1) % 16;
            break;
        case 2:
            mixed = b ^ c ^ d;
            word = (3 * step + 5) % 16;
            break;
        default:
            mixed = c ^ (b | ~d);
            word = (7 * step) % 16;
            break;
        }
        // The sum must be taken before a is overwritten below. Unsigned overflow is intended here,
        // since MD5 adds modulo 2^32.
        const uint32_t sum = a + mixed + kSineTable[step] + words[word];
        a = d;
        d = c;
        c = b;
        b += std::rotl(sum, kRotations[4 * round + step % 4]);
    }
    // Adding to the old chain, not replacing it, makes the result depend on all the blocks before
    // this one.
    chain[0] += a;
    chain[1] += b;
    chain[2] += c;
    chain[3] += d;
}

// The length must be a multiple of 64; otherwise the last pass would read beyond the span. Both
// callers ensure this.
void TransformBlocks(std::array<uint32_t, 4>& chain, std::span<const uint8_t> blocks)
{
    for (size_t offset = 0; offset < blocks.size(); offset += kMd5BlockSize)
        TransformBlock(chain, blocks.data() + offset);
}

size_t PendingBytes(const Md5State& state) { return (state.bitCount / 8) % kMd5BlockSize; }

}  // namespace

// Empty data on a block boundary is accepted and changes nothing.
bool Md5ProcessBlock(std::span<const uint8_t> data, Md5State& state)
{
    if (data.size() % kMd5BlockSize != 0 || PendingBytes(state) != 0)
        return false;
    TransformBlocks(state.chain, data);
    state.bitCount += uint64_t{data.size()} * 8;
    return true;
}

void Md5ProcessBytes(std::span<const uint8_t> data, Md5State& state)
{
    // Must be read before bitCount grows, because the fill level is derived from it.
    const size_t pending = PendingBytes(state);
    state.bitCount += uint64_t{data.size()} * 8;
    if (pending != 0) {
        // Tops up the waiting block first. With 60 bytes pending and 10 new ones, 4 complete the
        // block and the other 6 go on to the code below.
        const size_t taken = std::min(kMd5BlockSize - pending, data.size());
        std::copy_n(data.begin(), taken, state.partial.begin() + static_cast<ptrdiff_t>(pending));
        data = data.subspan(taken);
        if (pending + taken < kMd5BlockSize)
            return;
        TransformBlock(state.chain, state.partial.data());
    }
    // partial is empty at this point, so whole blocks are hashed straight from the input and the
    // rest is stored from index 0. Its length matches the new bitCount: 60 + 10 = 70 bytes leaves
    // 6 pending.
    const size_t whole = data.size() - data.size() % kMd5BlockSize;
    TransformBlocks(state.chain, data.first(whole));
    std::ranges::copy(data.subspan(whole), state.partial.begin());
}

void Md5Finish(Md5State& state, std::span<uint8_t, kMd5DigestSize> digest)
{
    // Saved first because feeding the padding through Md5ProcessBytes raises state.bitCount, while
    // the digest must carry the length of the message alone.
    const uint64_t bitCount = state.bitCount;
    const size_t pending = PendingBytes(state);
    // 0x80, zeros up to 56 bytes modulo 64, then the bit count.
    constexpr size_t kLengthOffset = kMd5BlockSize - 8;
    // At least one byte is needed for 0x80. With 3 bytes pending the padding is 53, and 3 + 53 + 8
    // fills one block; with 56 pending there is no room, so it is 64 and the count ends the next
    // block. That is the largest case and exactly fills the 72-byte array.
    const size_t paddingSize =
        pending < kLengthOffset ? kLengthOffset - pending : kMd5BlockSize + kLengthOffset - pending;
    std::array<uint8_t, kMd5BlockSize + 8> padding{};
    padding[0] = 0x80;
    for (size_t i = 0; i < 8; ++i)
        padding[paddingSize + i] = static_cast<uint8_t>(bitCount >> (8 * i));
    // The total is now a multiple of 64, so the last block is transformed and nothing stays
    // pending.
    Md5ProcessBytes(std::span(padding).first(paddingSize + 8), state);

    // Each chain word goes out low byte first, so 0x67452301 would be written as 01 23 45 67.
    for (size_t i = 0; i < kMd5DigestSize; ++i)
        digest[i] = static_cast<uint8_t>(state.chain[i / 4] >> (8 * (i % 4)));
}

std::span<uint8_t, kMd5DigestSize> ComputeMd5(std::span<const uint8_t> data,
                                              std::span<uint8_t, kMd5DigestSize> digest)
{
    Md5State state;
    Md5ProcessBytes(data, state);
    Md5Finish(state, digest);
    return digest;
}

std::span<uint8_t, kMd5DigestSize> ComputeMd5Static(std::span<const uint8_t> data,
                                                    std::span<uint8_t, kMd5DigestSize> digest)
{
    return ComputeMd5(data, digest);
}
