/*
 * These tests pin the LZO wrappers that pack and unpack blocks such as screen images. They
 * compress generated data, restore it and compare, then feed the wrappers random data, short
 * buffers and cut-off blocks to check the result code, the console message and that no byte is
 * written past the destination. Many tests capture standard output, because the wrappers report
 * there. The last one runs several round trips at once, as the compressor's work area is shared.
 */
#include "core/util/lzo_block.h"

#include <algorithm>
#include <array>
#include <lzo/lzo1x.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Fills guarded buffers before use, so a changed byte behind the usable part shows an overrun.
constexpr uint8_t kGuard = 0xA5;

std::vector<uint8_t> RandomBytes(size_t size, unsigned seed)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

// A BMP-sized image with a grid, a trace and some noise: compressible, not trivially so.
std::vector<uint8_t> ScreenImage()
{
    std::vector<uint8_t> image(kScreenBlockSize, 0);
    std::mt19937 random(7);
    // The first 54 bytes stay zero in place of a header. The rest is 800 by 480 pixels of three
    // bytes: 54 + 1,152,000 = 1,152,054, the size that the round trip expects in the console text.
    for (size_t i = 54; i < image.size(); ++i) {
        const size_t pixel = (i - 54) / 3;
        const size_t row = pixel / 800;
        const size_t column = pixel % 800;
        if (row % 60 == 0 || column % 100 == 0)
            image[i] = 0x80;
        // Later steps overwrite earlier ones, so the trace covers the grid and the noise covers
        // both. The trace stays within rows 240 to 336.
        if (row == 240 + (column * 13 % 97))
            image[i] = 0xFF;
        // About one byte in fifty is replaced, which keeps long runs from making the image trivial
        // to pack.
        if (random() % 50 == 0)
            image[i] = static_cast<uint8_t>(random());
    }
    return image;
}

// Room for `capacity` bytes followed by guard bytes that nothing may touch.
struct GuardedBuffer {
    // The sizes here come from the constructor parameter, not from the member of the same name,
    // which is set after the vector.
    explicit GuardedBuffer(size_t capacity) : bytes(capacity + 64, kGuard), capacity(capacity) {}
    // Hands out only the part before the guard, so the code under test is told the true capacity.
    std::span<uint8_t> Usable() { return std::span(bytes).first(capacity); }
    bool GuardIntact() const
    {
        return std::all_of(bytes.begin() + static_cast<ptrdiff_t>(capacity), bytes.end(),
                           [](uint8_t b) { return b == kGuard; });
    }
    std::vector<uint8_t> bytes;
    size_t capacity;
};

TEST(CompressScreenBlock, RoundTripOfAScreenImage)
{
    const std::vector<uint8_t> image = ScreenImage();
    // The compressor needs the worst-case size up front, even though the result is expected to be
    // smaller.
    std::vector<uint8_t> compressed(LzoWorstCaseSize(kScreenBlockSize));
    size_t compressedLength = 0;
    // Fatal checks here, since unpacking makes no sense without a valid block and length.
    ASSERT_EQ(CompressScreenBlock(std::span<const uint8_t, kScreenBlockSize>(image.data(), kScreenBlockSize),
                                  compressed, compressedLength),
              lzo_result::kOk);
    ASSERT_GT(compressedLength, 0u);
    ASSERT_LT(compressedLength, kScreenBlockSize);

    GuardedBuffer restored(kScreenBlockSize);
    size_t restoredLength = 0;
    // Capturing starts after compression, so the text compared below comes from unpacking alone.
    testing::internal::CaptureStdout();
    EXPECT_EQ(DecompressBlock(std::span(compressed).first(compressedLength), restored.Usable(), restoredLength),
              lzo_result::kOk);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "decompress " + std::to_string(compressedLength) + " bytes into 1152054 bytes\n");
    EXPECT_EQ(restoredLength, kScreenBlockSize);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), restored.bytes.begin()));
    EXPECT_TRUE(restored.GuardIntact());
}

TEST(CompressBlock, RandomBytesAreIncompressibleAndLengthStays)
{
    const std::vector<uint8_t> data = RandomBytes(1'000, 1);
    std::vector<uint8_t> compressed(LzoWorstCaseSize(data.size()));
    // A value no call would produce; finding it unchanged shows that the length is written only on
    // success.
    size_t lengthOut = 12345;
    testing::internal::CaptureStdout();
    EXPECT_EQ(CompressBlock(data, compressed, lengthOut), lzo_result::kIncompressible);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "This block contains incompressible data.\n");
    EXPECT_EQ(lengthOut, 12345u);
}

// The compressor itself never checks the output bound, so a short destination is refused first.
TEST(CompressBlock, RefusesADestinationBelowTheWorstCase)
{
    // Equal bytes pack to far less than the buffer holds, so the refusal comes from the worst-case
    // rule and not from the real output. The -5 in the message is LZO's output overrun code.
    const std::vector<uint8_t> data(4'096, 0x11);
    GuardedBuffer compressed(LzoWorstCaseSize(data.size()) - 1);
    size_t lengthOut = 12345;
    testing::internal::CaptureStdout();
    EXPECT_EQ(CompressBlock(data, compressed.Usable(), lengthOut), lzo_result::kFailed);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "internal error - compression failed: -5\n");
    EXPECT_EQ(lengthOut, 12345u);
    EXPECT_TRUE(compressed.GuardIntact());
}

// Gives each test a valid compressed block and its original, which the test then cuts short or
// unpacks into too little room.
class DamagedBlock : public testing::Test {
protected:
    void SetUp() override
    {
        original_ = ScreenImage();
        original_.resize(100'000);
        compressed_.resize(LzoWorstCaseSize(original_.size()));
        size_t length = 0;
        // A fatal failure in SetUp keeps the test body from running on an unusable block.
        ASSERT_EQ(CompressBlock(original_, compressed_, length), lzo_result::kOk);
        // Drops the unused worst-case room, so halving the vector really cuts into the compressed
        // data.
        compressed_.resize(length);
    }

    int Decompress(std::span<const uint8_t> block, GuardedBuffer& destination, size_t& lengthOut)
    {
        // Each call replaces the text in console_, so it must be checked before the next call.
        testing::internal::CaptureStdout();
        const int result = DecompressBlock(block, destination.Usable(), lengthOut);
        console_ = testing::internal::GetCapturedStdout();
        return result;
    }

    std::vector<uint8_t> original_;
    std::vector<uint8_t> compressed_;
    std::string console_;
};

TEST_F(DamagedBlock, TruncatedBlockFailsWithoutOverrun)
{
    GuardedBuffer destination(original_.size());
    size_t lengthOut = 12345;
    EXPECT_EQ(Decompress(std::span(compressed_).first(compressed_.size() / 2), destination, lengthOut),
              lzo_result::kFailed);
    // Only the start of the message is compared, up to the minus sign, because the error code
    // depends on where the cut falls.
    EXPECT_EQ(console_.rfind("internal error - compression failed: -", 0), 0u) << console_;
    EXPECT_EQ(lengthOut, 12345u);
    EXPECT_TRUE(destination.GuardIntact());
}

TEST_F(DamagedBlock, DestinationTooSmallFailsWithoutOverrun)
{
    // One byte short is the smallest overrun the unpacker has to catch.
    GuardedBuffer destination(original_.size() - 1);
    size_t lengthOut = 12345;
    EXPECT_EQ(Decompress(compressed_, destination, lengthOut), lzo_result::kFailed);
    EXPECT_EQ(console_, "internal error - compression failed: -5\n");
    EXPECT_EQ(lengthOut, 12345u);
    EXPECT_TRUE(destination.GuardIntact());
}

TEST(DecompressBlock, OutputNotLongerThanInputIsIncompressible)
{
    // Only the library itself writes a block that grows; our compressor refuses to.
    const std::vector<uint8_t> data = RandomBytes(1'000, 2);
    std::vector<uint8_t> block(LzoWorstCaseSize(data.size()));
    std::vector<unsigned char> workArea(LZO1X_1_MEM_COMPRESS);
    lzo_uint blockLength = 0;
    // The library is called directly here, so it has to be initialised first.
    ASSERT_EQ(lzo_init(), LZO_E_OK);
    ASSERT_EQ(lzo1x_1_compress(data.data(), data.size(), block.data(), &blockLength, workArea.data()), LZO_E_OK);
    // Confirms that the block did not shrink; otherwise the check below would not reach the case
    // it is meant for.
    ASSERT_GE(blockLength, data.size());

    std::vector<uint8_t> restored(data.size());
    size_t lengthOut = 12345;
    testing::internal::CaptureStdout();
    EXPECT_EQ(DecompressBlock(std::span(block).first(blockLength), restored, lengthOut), lzo_result::kIncompressible);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "This block contains incompressible data.\n");
    EXPECT_EQ(lengthOut, 12345u);
}

// The transfer handlers may compress while another thread does; the shared work area must not mix them.
TEST(CompressBlock, ConcurrentCallsEachRoundTrip)
{
    // Each thread writes its own element. A std::vector<bool> may pack neighbours into one word,
    // where such writes would race.
    std::array<bool, 4> allRight{};
    std::vector<std::thread> threads;
    // Redirecting standard output affects the whole process, so it starts before the first thread
    // and ends after the last join.
    testing::internal::CaptureStdout();
    for (size_t t = 0; t < allRight.size(); ++t) {
        threads.emplace_back([&allRight, t] {
            std::vector<uint8_t> data = ScreenImage();
            data.resize(65'536);
            // Makes each thread's data different, so bytes taken from another thread's work would
            // show up in the comparison.
            data[100 + t] = static_cast<uint8_t>(t);
            std::vector<uint8_t> compressed(LzoWorstCaseSize(data.size()));
            std::vector<uint8_t> restored(data.size());
            bool right = true;
            for (int i = 0; i < 10; ++i) {
                size_t compressedLength = 0;
                size_t restoredLength = 0;
                // After a first failure the remaining rounds are skipped by the short circuit, and
                // the failure is kept.
                right = right && CompressBlock(data, compressed, compressedLength) == lzo_result::kOk &&
                        DecompressBlock(std::span(compressed).first(compressedLength), restored,
                                        restoredLength) == lzo_result::kOk &&
                        restored == data;
            }
            allRight[t] = right;
        });
    }
    for (auto& thread : threads)
        thread.join();
    testing::internal::GetCapturedStdout();
    for (size_t t = 0; t < allRight.size(); ++t)
        EXPECT_TRUE(allRight[t]) << "thread " << t;
}

}  // namespace
