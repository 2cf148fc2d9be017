/*
 * These tests pin an MD5 digest that can be computed in one call or fed in pieces through an
 * Md5State. The one-shot functions are compared with known digests, and the piecewise path must
 * reach the same digest for the same bytes: process any number of pieces, then finish once. One
 * fixed pattern block and its digest link the tests, so alignment, piece sizes and the choice of
 * function must not change the result. The last test computes digests on several threads at once.
 */
#include "core/util/md5.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Digest = std::array<uint8_t, kMd5DigestSize>;

std::span<const uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string Hex(const Digest& digest)
{
    // Two digits per byte keep leading zeros, so the text has 32 characters for a 16-byte digest.
    // The third character of the pair holds the terminator.
    std::string hex;
    for (const uint8_t byte : digest) {
        std::array<char, 3> pair{};
        std::snprintf(pair.data(), pair.size(), "%02x", byte);
        hex += pair.data();
    }
    return hex;
}

std::string Md5Hex(std::span<const uint8_t> data)
{
    Digest digest{};
    ComputeMd5(data, digest);
    return Hex(digest);
}

// 100,000 bytes of (7i + 3) mod 256.
std::vector<uint8_t> PatternBlock()
{
    // The values repeat every 256 bytes, so any four 64-byte blocks in a row differ and a skipped
    // or swapped block changes the digest.
    std::vector<uint8_t> block(100'000);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7 + 3);
    return block;
}
// The digest of PatternBlock, which each way of processing that data has to reproduce.
constexpr std::string_view kPatternDigest = "59f08777fcd1aa2b8e0c8f892cfaae09";

struct Case {
    std::string input;
    std::string_view expected;
};

TEST(ComputeMd5, TestSuiteOfTheRfc)
{
    // The last two inputs, 62 and 80 bytes long, each need two blocks once padded; the others fit
    // in one.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Md5Hex(Bytes(c.input)), c.expected) << '"' << c.input << '"';
}

// Around 56 and 64 bytes the padding and length need one or two final blocks.
TEST(ComputeMd5, LengthsAroundTheBlockBoundaries)
{
    // Padding adds one marker byte and eight length bytes. 55 + 9 = 64 just fills one block, while
    // 56 + 9 = 65 spills into a second. With 64 bytes the data fills a block by itself and the
    // padding gets its own.
    const Case cases[] = {
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Md5Hex(Bytes(c.input)), c.expected) << c.input.size() << " bytes";
}

TEST(ComputeMd5, ReturnsTheDigestItWasGivenAndStaticVariantAgrees)
{
    const std::vector<uint8_t> block = PatternBlock();
    Digest digest{};
    Digest staticDigest{};
    // Compares addresses, not contents: the returned digest must refer to the caller's buffer.
    EXPECT_EQ(ComputeMd5(block, digest).data(), digest.data());
    EXPECT_EQ(ComputeMd5Static(block, staticDigest).data(), staticDigest.data());
    EXPECT_EQ(Hex(digest), kPatternDigest);
    EXPECT_EQ(Hex(staticDigest), kPatternDigest);
}

TEST(ComputeMd5, DoesNotDependOnAlignment)
{
    const std::vector<uint8_t> block = PatternBlock();
    std::vector<uint8_t> shifted(block.size() + 8);
    // Offsets 1 to 7 cover each misaligned start within eight bytes, and the eight spare bytes
    // leave room for the largest shift.
    for (size_t offset = 1; offset < 8; ++offset) {
        std::copy(block.begin(), block.end(), shifted.begin() + static_cast<ptrdiff_t>(offset));
        EXPECT_EQ(Md5Hex(std::span(shifted).subspan(offset, block.size())), kPatternDigest)
            << "offset " << offset;
    }
}

TEST(Md5ProcessBytes, PiecesOfRandomSizesGiveTheOneShotDigest)
{
    const std::vector<uint8_t> block = PatternBlock();
    std::mt19937 random(20240611);
    // Up to 150 bytes covers empty pieces, pieces that leave a partial block and pieces that span
    // more than one. The generator is not reset between runs, so each run cuts the data
    // differently.
    std::uniform_int_distribution<size_t> pieceSize(0, 150);
    for (int run = 0; run < 5; ++run) {
        Md5State state;
        std::span<const uint8_t> rest(block);
        while (!rest.empty()) {
            // The last piece is cut to what remains, as first() must not be asked for more than
            // the span holds.
            const size_t size = std::min(pieceSize(random), rest.size());
            Md5ProcessBytes(rest.first(size), state);
            rest = rest.subspan(size);
        }
        Digest digest{};
        Md5Finish(state, digest);
        EXPECT_EQ(Hex(digest), kPatternDigest) << "run " << run;
    }
}

TEST(Md5ProcessBlock, TakesWholeBlocksAndRefusesAnythingElse)
{
    const std::vector<uint8_t> block = PatternBlock();
    const std::span<const uint8_t> data(block);
    Md5State state;
    // A refused call must not change the state, or the digest at the end would differ.
    EXPECT_FALSE(Md5ProcessBlock(data.first(100), state));  // not whole blocks
    EXPECT_TRUE(Md5ProcessBlock(data.first(640), state));
    // 640 bytes are ten whole blocks; these ten more stay buffered, which makes the next call fail
    // although its 64 bytes are a whole block.
    Md5ProcessBytes(data.subspan(640, 10), state);
    EXPECT_FALSE(Md5ProcessBlock(data.subspan(650, 64), state));  // a partial block is waiting
    // Starts again at 650, because the refused bytes were not taken in.
    Md5ProcessBytes(data.subspan(650), state);
    Digest digest{};
    Md5Finish(state, digest);
    EXPECT_EQ(Hex(digest), kPatternDigest);
}

// File writers and transfer handlers digest at the same time on different threads.
TEST(ComputeMd5, ConcurrentDigestsStayIndependent)
{
    const std::vector<uint8_t> block = PatternBlock();
    const std::string abc = "abc";
    std::array<bool, 4> allRight{};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < allRight.size(); ++t) {
        // The index is captured by value since the loop goes on changing it. The shared inputs are
        // only read, and they outlive the threads because all are joined below.
        threads.emplace_back([&, t] {
            bool right = true;
            for (int i = 0; i < 20; ++i) {
                // Even threads digest the long block and odd ones the short text, so state shared
                // between calls would mix unlike data and spoil a digest.
                if (t % 2 == 0)
                    right = right && Md5Hex(block) == kPatternDigest;
                else
                    right = right && Md5Hex(Bytes(abc)) == "900150983cd24fb0d6963f7d28e17f72";
            }
            allRight[t] = right;
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Results are checked here, after the joins, so the threads only record them.
    for (size_t t = 0; t < allRight.size(); ++t)
        EXPECT_TRUE(allRight[t]) << "thread " << t;
}

}  // namespace
