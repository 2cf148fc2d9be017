// Baud rates and bit patterns of the bus records.

#include <gtest/gtest.h>

#include <array>

#include "trigger/program/bus_pattern_states.h"
#include "trigger/program/bus_patterns.h"

namespace {

TEST(BusPatterns, ABaudIndexPastTheListTakesTheCustomRate)
{
    struct Case {
        uint32_t (*baud)(uint32_t, uint32_t);
        uint32_t index;
        uint32_t rate;
    };
    constexpr uint32_t kCustom = 12345;
    const Case cases[] = {
        {Rs232Baud, 0, 2400},   {Rs232Baud, 7, 128000}, {Rs232Baud, 13, 2764800}, {Rs232Baud, 14, kCustom},
        {CanBaud, 0, 10000},    {CanBaud, 18, 1000000}, {CanBaud, 19, kCustom},   {LinBaud, 4, 10417},
        {LinBaud, 5, 19200},    {LinBaud, 6, kCustom},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.baud(c.index, kCustom), c.rate) << c.index;
}

// Two 8-bit words: 0x5A then 0xC3, with entry 1 of the second word don't care.
std::array<uint8_t, 128> TwoWords()
{
    std::array<uint8_t, 128> states{};
    constexpr std::array<uint8_t, 16> kBits{0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1};
    std::copy(kBits.begin(), kBits.end(), states.begin());
    states[9] = kDontCareBit;
    return states;
}

TEST(BusPatterns, SpiWordsHoldThePatternAtTheEndInTheSentBitOrder)
{
    const std::array<uint8_t, 128> states = TwoWords();
    const auto msbValues = PackSpiPatternValue(states, 8, 2, true);
    const auto msbMasks = PackSpiPatternMask(states, 8, 2, true);
    EXPECT_EQ(msbValues[7], 0x5A83);
    EXPECT_EQ(msbMasks[7], 0x0040);
    // Every leading unused entry matches anything.
    for (size_t word = 0; word < 7; ++word) {
        EXPECT_EQ(msbValues[word], 0) << word;
        EXPECT_EQ(msbMasks[word], 0xFFFF) << word;
    }
    // Least significant bit first: each 8-bit group reversed.
    EXPECT_EQ(PackSpiPatternValue(states, 8, 2, false)[7], 0x5AC1);
    EXPECT_EQ(PackSpiPatternMask(states, 8, 2, false)[7], 0x0002);
}

TEST(BusPatterns, BitStatesPackEightToAByteFirstInBitSeven)
{
    // A 29-bit CAN identifier 0x1ABCDEF1 with its last four bits don't care.
    std::array<uint8_t, 29> id{};
    constexpr uint32_t kId = 0x1ABCDEF1;
    for (size_t i = 0; i < id.size(); ++i)
        id[i] = (kId >> (28 - i)) & 1u;
    for (size_t i = 25; i < 29; ++i)
        id[i] = kDontCareBit;
    std::array<uint8_t, 4> values{0xFF, 0xFF, 0xFF, 0xFF};
    std::array<uint8_t, 4> masks{};
    PackBitStates(id, values, masks);
    EXPECT_EQ(values, (std::array<uint8_t, 4>{0xD5, 0xE6, 0xF7, 0x80}));
    EXPECT_EQ(masks, (std::array<uint8_t, 4>{0x00, 0x00, 0x00, 0x78}));
}

}  // namespace
