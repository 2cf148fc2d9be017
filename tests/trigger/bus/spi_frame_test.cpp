// The SPI pattern's digits and bits and its "Data" text.

#include <gtest/gtest.h>

#include "trigger/bus/spi_frame.h"
#include "trigger/bus/two_area_editor.h"

namespace {

// Checks how bit states, 0, 1 or 2 for don't care, group into hex digits and text and back under a
// word length and word count. BitsOf fills the pattern from its first bit and leaves the rest 0.
// The last test steps the editor's cursor through a ring of two digits and eight bits.
SpiBits BitsOf(std::initializer_list<uint8_t> states)
{
    SpiBits bits{};
    std::copy(states.begin(), states.end(), bits.begin());
    return bits;
}

TEST(SpiFrameTest, ShortWordsGiveTheirFirstDigitTheLeftOverBits)
{
    const SpiFrame frame{6, 2};
    EXPECT_EQ(frame.DigitsPerWord(), 2);
    EXPECT_EQ(frame.Digits(), 4);
    EXPECT_EQ(frame.BitsOfDigit(0), 2);
    EXPECT_EQ(frame.BitsOfDigit(1), 4);
    const SpiDigits digits = DigitsFromBits(BitsOf({1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1}), frame);
    EXPECT_EQ(SpiDataText(digits, frame), "26 3F");
}

TEST(SpiFrameTest, AnyWordCountOfALoadedSetupStaysWithinThePattern)
{
    // 32 x 81904 is over 2.6 million bits, so both counts must be capped or loops over them would
    // leave the arrays.
    const SpiFrame frame{32, 81904};
    EXPECT_EQ(frame.Bits(), 128);
    EXPECT_EQ(frame.Digits(), static_cast<int>(kSpiDigits));
}

TEST(SpiFrameTest, DontCareBitsShowAsDollarAndSurviveAnotherDigitsEdit)
{
    const SpiFrame frame{4, 2};
    SpiBits bits = BitsOf({0, 1, 2, 0, 1, 1, 1, 1});
    SpiDigits digits = DigitsFromBits(bits, frame);
    EXPECT_EQ(digits[0], kDontCareDigit);
    EXPECT_EQ(SpiDataText(digits, frame), "$ F ");
    // Digit 1 covers bits 4 to 7; writing back digit 0 as well would lose its mix of 0, 1 and 2.
    digits[1] = 0x3;
    BitsFromDigit(digits, frame, 1, bits);
    EXPECT_EQ(bits[2], 2);
    EXPECT_EQ(SpiDataText(DigitsFromBits(bits, frame), frame), "$ 3 ");
}

TEST(SpiFrameTest, LongTextsEndInDots)
{
    const SpiFrame frame{8, 4};
    SpiBits bits{};
    bits.fill(1);
    EXPECT_EQ(SpiDataText(DigitsFromBits(bits, frame), frame), "FF FF F...");
    const SpiFrame nibbles{4, 8};
    EXPECT_EQ(SpiDataText(DigitsFromBits(bits, nibbles), nibbles), "F F F F ...");
    // Five-bit words take two digits each, so 125 bits need 50 digits, more than the 32 that 128
    // bits fill as nibbles.
    EXPECT_EQ((SpiFrame{5, 25}.Digits()), 50);
}

TEST(SpiFrameTest, TheEditorRingRunsDigitsExitBits)
{
    TwoAreaEditor editor;
    editor.Open();
    editor.MoveCursor(true, 2, 8);
    EXPECT_EQ(editor.digitCursor, 1);
    editor.MoveCursor(true, 2, 8);
    EXPECT_EQ(editor.exitFlag, 1);
    editor.MoveCursor(true, 2, 8);
    EXPECT_EQ(editor.area, 1);
    EXPECT_EQ(editor.bitCursor, 0);
    editor.MoveCursor(false, 2, 8);
    EXPECT_EQ(editor.exitFlag, 1);
    editor.MoveCursor(false, 2, 8);
    EXPECT_EQ(editor.area, 0);
    EXPECT_EQ(editor.digitCursor, 1);
    // Back from digit 0 the ring goes straight to bit 7; the exit stop lies only between the last
    // digit and the first bit.
    editor.MoveCursor(false, 2, 8);
    editor.MoveCursor(false, 2, 8);
    EXPECT_EQ(editor.area, 1);
    EXPECT_EQ(editor.bitCursor, 7);
    editor.MoveCursor(true, 2, 8);
    EXPECT_EQ(editor.area, 0);
    EXPECT_EQ(editor.digitCursor, 0);
}

}  // namespace
