// The on-screen number keyboard.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "framework/menu/sys_tools.h"

namespace {

// Layout positions of the keys the tests press.
int PositionOf(std::string_view label)
{
    // A label's index is its cursor position, so the order matters and the list must have an entry
    // for each of the kNumKeyboardKeys positions. Positions are not the codes a key returns: "m"
    // is at 17 but returns 14.
    constexpr std::string_view kLabels[] = {
        "7", "8", "9", "4", "5", "6", "1", "2", "3", ".", "0", "+/-", "Del",
        "Back", "Enter", "p", "u", "m", "n", "k", "M", "G", "Min", "Max", "Default",
    };
    for (int i = 0; i < kNumKeyboardKeys; ++i) {
        if (kLabels[i] == label)
            return i;
    }
    // The failure is recorded without stopping the test, which goes on with position 0.
    ADD_FAILURE() << "no key " << label;
    return 0;
}

// Each test starts from a freshly opened keyboard record and works on it directly. Press puts the
// cursor on a labelled key and sends code 85, which acts on the key under the cursor. Edits return
// 0, refused presses -1, and the keys that end the entry their own code from 14 to 24.
class NumKeyboardTest : public ::testing::Test {
protected:
    NumKeyboardTest() { SysTools::NumKeyboardOpen(board_, 11, 23); }

    int32_t Press(std::string_view label)
    {
        board_.cursor = static_cast<uint16_t>(PositionOf(label));
        board_.key = 85;
        return SysTools::NumKeyboardKey(board_);
    }

    std::string Text() const { return board_.text.data(); }

    NumKeyboard board_;
};

TEST_F(NumKeyboardTest, OpeningClearsTheRecordAndPutsTheCursorOnFive)
{
    // Leftovers are planted first, as the fixture's own opening has already cleared the record.
    board_.negative = 1;
    board_.value = 3;
    SysTools::NumKeyboardOpen(board_, 16, 40);
    EXPECT_EQ(board_.taskId, 16u);
    EXPECT_EQ(board_.itemId, 40u);
    EXPECT_EQ(board_.cursor, PositionOf("5"));
    EXPECT_EQ(board_.negative, 0);
    EXPECT_EQ(board_.value, 0.0);
}

TEST_F(NumKeyboardTest, ASecondPointIsRefusedAndBackClearsThePoint)
{
    EXPECT_EQ(Press("."), -1);  // nothing to put it after
    EXPECT_EQ(Press("1"), 0);
    EXPECT_EQ(Press("."), 0);
    EXPECT_EQ(Press("."), -1);
    EXPECT_EQ(Text(), "1.");
    // Removing the point must also reset its mark, or the next "." would be refused although the
    // text no longer has one.
    EXPECT_EQ(Press("Back"), 0);
    EXPECT_EQ(board_.point, 0);
    EXPECT_EQ(Text(), "1");
    EXPECT_EQ(Press("."), 0);
    EXPECT_EQ(Press("5"), 0);
    EXPECT_EQ(board_.value, 1.5);
}

TEST_F(NumKeyboardTest, UnitKeysScaleBySinglePrecisionFactorsAndReturnTheirCode)
{
    struct Case {
        const char* unit;
        int32_t code;
        double factor;
    };
    // The factors are floats widened to double, so the exact comparison below must use the same
    // constants: 0.001f is slightly more than 0.001.
    const Case cases[] = {
        {"m", 14, static_cast<double>(0.001f)}, {"u", 15, static_cast<double>(1e-6f)},
        {"n", 16, static_cast<double>(1e-9f)},  {"p", 17, static_cast<double>(1e-12f)},
        {"k", 18, 1000.0},  {"M", 19, 1e6}, {"G", 20, 1e9}, {"Enter", 21, 1.0}, {"Max", 22, 1.0},
        {"Min", 23, 1.0},   {"Default", 24, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        // Reopening drops the previous digit and scaled value.
        SysTools::NumKeyboardOpen(board_, 0, 0);
        Press("5");
        EXPECT_EQ(Press(c.unit), c.code);
        EXPECT_EQ(board_.value, 5.0 * c.factor);
    }
    SysTools::NumKeyboardOpen(board_, 0, 0);
    Press("5");
    Press("m");
    EXPECT_NE(board_.value, 0.005);  // the single-precision product, as the keyboard always gave
}

TEST_F(NumKeyboardTest, SignDeleteAndBackEditTheEntry)
{
    Press("2");
    EXPECT_EQ(Press("+/-"), 0);
    EXPECT_EQ(board_.value, -2.0);
    // Back takes the digit but keeps the minus, so a second press is needed to drop the sign. Del
    // below clears text, sign, point and value at once.
    EXPECT_EQ(Press("Back"), 0);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(board_.negative, 1);
    EXPECT_EQ(Press("Back"), 0);  // on an empty text Back clears the sign
    EXPECT_EQ(board_.negative, 0);

    Press("+/-");
    Press("7");
    Press(".");
    EXPECT_EQ(Press("Del"), 0);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(board_.negative, 0);
    EXPECT_EQ(board_.point, 0);
    EXPECT_EQ(board_.value, 0.0);
}

TEST_F(NumKeyboardTest, TheTextHoldsTwentyCharacters)
{
    for (int i = 0; i < kNumEntryChars; ++i)
        ASSERT_EQ(Press("9"), 0);
    EXPECT_EQ(Press("9"), -1);
    // The point counts towards the twenty characters, so it is refused as well.
    EXPECT_EQ(Press("."), -1);
    EXPECT_EQ(Text(), std::string(20, '9'));
}

TEST_F(NumKeyboardTest, TheCursorWrapsAndOtherCodesAreRefused)
{
    struct Case {
        uint16_t from;
        uint16_t key;
        uint8_t knobFlag;
        uint16_t knobCount;
        uint16_t to;
    };
    // Without the knob flag the count is ignored and the cursor moves by one. With it the cursor
    // moves by the count, wrapping over 25 keys: 22 + 3 = 25 becomes 0.
    const Case cases[] = {
        {0, 83, 0, 5, 24}, {24, 84, 0, 5, 0}, {4, 83, 1, 3, 1}, {4, 84, 1, 3, 7}, {22, 84, 1, 3, 0}, {4, 84, 0, 3, 5},
    };
    for (const Case& c : cases) {
        board_.cursor = c.from;
        board_.key = c.key;
        board_.knobFlag = c.knobFlag;
        board_.knobCount = c.knobCount;
        // Moving the cursor also returns -1, so that result does not by itself mean that nothing
        // changed.
        EXPECT_EQ(SysTools::NumKeyboardKey(board_), -1);
        EXPECT_EQ(board_.cursor, c.to) << c.from << " key " << c.key;
    }
    board_.key = 92;
    EXPECT_EQ(SysTools::NumKeyboardKey(board_), -1);
    EXPECT_EQ(Text(), "");
}

}  // namespace
