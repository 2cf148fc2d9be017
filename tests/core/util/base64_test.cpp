/*
 * These tests pin a Base64 encoder that writes terminated text into a buffer owned by the caller.
 * Callers size the buffer with Base64EncodedSize, and the encoder refuses one that is too small.
 */
#include "core/util/base64.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The size includes the terminator: four characters for each started group of three bytes, plus
// one. Four bytes need 2 * 4 + 1 = 9.
static_assert(Base64EncodedSize(0) == 1);
static_assert(Base64EncodedSize(1) == 5);
static_assert(Base64EncodedSize(3) == 5);
static_assert(Base64EncodedSize(4) == 9);

std::span<const uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(Base64Encode, StandardAlphabetAndPadding)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    // The bytes FB FF split into 62, 63 and 60, which reaches both symbols of the alphabet. The
    // explicit lengths keep zero bytes in the input.
    const Case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xfb\xff", 2), "+/8="},
        {std::string("\x00\x00\x00", 3), "AAAA"},
    };
    for (const auto& c : cases) {
        // The exact size the input needs, and a guard behind it that must stay untouched.
        std::vector<char> destination(Base64EncodedSize(c.input.size()) + 1, '#');
        const auto exact = std::span(destination).first(destination.size() - 1);
        EXPECT_TRUE(Base64Encode(Bytes(c.input), exact)) << c.expected;
        EXPECT_EQ(std::string(destination.data()), c.expected);
        EXPECT_EQ(destination.back(), '#') << c.expected;
    }
}

TEST(Base64Encode, RefusesADestinationTooSmall)
{
    const std::string input = "foob";
    std::vector<char> destination(Base64EncodedSize(input.size()) - 1, '#');
    EXPECT_FALSE(Base64Encode(Bytes(input), destination));
    // A refusal leaves an empty text and touches nothing behind it.
    EXPECT_EQ(destination[0], '\0');
    EXPECT_EQ(destination[1], '#');
    EXPECT_FALSE(Base64Encode(Bytes(input), std::span<char>()));
}

}  // namespace
