/*
 * These tests pin two console dumps that print selected elements after a title, and a check that
 * tells whether a block differs from the one before.
 */
#include "core/util/debug_dump.h"

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

namespace {

TEST(DumpBytes, PrintsEveryStrideThElementAfterTheTitle)
{
    const std::array<uint8_t, 5> bytes = {1, 2, 3, 200, 5};
    testing::internal::CaptureStdout();
    DumpBytes("bytes:", bytes, 2);
    // A stride of 0 prints every element, like 1.
    DumpBytes("all:", bytes, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bytes:1, 3, 5, \nall:1, 2, 3, 200, 5, \n");
}

TEST(DumpWords, PrintsWordsAsUnsigned)
{
    const std::array<uint16_t, 3> words = {1000, 65535, 7};
    testing::internal::CaptureStdout();
    DumpWords("w", words, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "w1000, 65535, 7, \n");
}

TEST(ChangedSinceLast, ComparesWithThePreviousBlock)
{
    const std::array<uint8_t, 4> first = {0xD1, 0xE2, 0xF3, 0x04};
    const std::array<uint8_t, 4> second = {0xD1, 0xE2, 0xF3, 0x05};
    // The last block is remembered between calls, so the order of these checks matters.
    EXPECT_TRUE(ChangedSinceLast(first));
    EXPECT_FALSE(ChangedSinceLast(first));
    EXPECT_TRUE(ChangedSinceLast(second));
    EXPECT_FALSE(ChangedSinceLast({}));
    EXPECT_FALSE(ChangedSinceLast(second));  // the empty block was not kept
    // The bytes match the remembered block's start; the shorter length alone counts as a change.
    EXPECT_TRUE(ChangedSinceLast(std::span(second).first(3)));
}

}  // namespace
