// The decode file's name keyboard, alone and on the Trigger page.

#include <gtest/gtest.h>

#include "trigger/decode/file_name_keyboard.h"
#include "trigger/page/trigger_page_fixture.h"

namespace {

// Drives the name keyboard first as a bare object and then through the Trigger page. Moves shift a
// cursor that wraps at both ends, a press acts on the key under it, and confirming makes the typed
// text the file name. Each test continues from the cursor and text its earlier lines left, so the
// steps cannot be reordered.
TEST(FileNameKeyboardTest, KeysTypeCaseAndDelete)
{
    FileNameKeyboard keyboard;
    keyboard.Open();
    keyboard.Move(-1);
    EXPECT_EQ(keyboard.Cursor(), name_key::kEnter);
    keyboard.Move(1);
    EXPECT_EQ(keyboard.PressKey(), FileNameKeyboard::Press::kTyped);  // A
    keyboard.Move(name_key::kCase);
    EXPECT_EQ(keyboard.PressKey(), FileNameKeyboard::Press::kCaseToggled);
    keyboard.Move(1 - name_key::kCase);
    keyboard.PressKey();  // b
    keyboard.Move(26 - 1);
    keyboard.PressKey();  // 0 keeps its case
    EXPECT_EQ(keyboard.Typed(), "Ab0");
    keyboard.Move(name_key::kDelete - 26);
    EXPECT_EQ(keyboard.PressKey(), FileNameKeyboard::Press::kDeleted);
    EXPECT_EQ(keyboard.Typed(), "Ab");
    keyboard.Move(kNameKeys * 3 + 3);
    EXPECT_EQ(keyboard.Cursor(), 0);
    EXPECT_EQ(NameKeyLabel(36), "_");
    EXPECT_EQ(NameKeyLabel(name_key::kCase), "a/A");
}

// Twelve characters fill the name and the next press reports kFull without adding one. Six
// deletions and one more press leave seven, one over the six shown, so the name is cut and gets
// dots. An empty name cannot be confirmed.
TEST(FileNameKeyboardTest, NamesAreHeldToTwelveAndShownToSix)
{
    FileNameKeyboard keyboard;
    EXPECT_EQ(keyboard.ShownName(), u"Decode");
    keyboard.Open();
    EXPECT_FALSE(keyboard.Confirm());
    for (size_t i = 0; i < kMostNameChars; ++i)
        EXPECT_EQ(keyboard.PressKey(), FileNameKeyboard::Press::kTyped);
    EXPECT_EQ(keyboard.PressKey(), FileNameKeyboard::Press::kFull);
    EXPECT_EQ(keyboard.Typed().size(), kMostNameChars);
    keyboard.DeleteLast();
    for (int i = 0; i < 5; ++i)
        keyboard.DeleteLast();
    keyboard.PressKey();  // seven A
    EXPECT_TRUE(keyboard.Confirm());
    EXPECT_EQ(keyboard.ShownName(), u"AAAAAA...");
}

class FileNamePageTest : public TriggerPageTest {
protected:
    void Key(uint16_t code)
    {
        Locked([&] { Page().FileNameKeyboardKey({code, 1, 0}); });
    }
    void Item(int32_t itemId, uint16_t code)
    {
        Locked([&] { Page().OnItem(itemId, {code, 1, 0}); });
    }
};

TEST_F(FileNamePageTest, TheNameIsTypedConfirmedAndUsedForTheFile)
{
    Item(trigger_item::kInputName, 34);
    EXPECT_FALSE(Page().IsNameKeyboardShown());
    Item(trigger_item::kInputName, 33);
    EXPECT_TRUE(Page().IsNameKeyboardShown());
    // An item key that arrives while the keyboard is open raises a prompt and leaves the keyboard
    // up.
    Item(295, menu_key::kApply);
    EXPECT_EQ(rig_.prompts.GetId(), 83);
    EXPECT_TRUE(Page().IsNameKeyboardShown());
    Key(menu_key::kSelectRight);
    Key(menu_key::kSelect);  // B
    // The cursor goes from 1 to 0, then wraps to Enter, which confirms and closes the keyboard.
    Key(menu_key::kSelectLeft);
    Key(menu_key::kSelectLeft);
    Key(menu_key::kSelect);  // En
    EXPECT_FALSE(Page().IsNameKeyboardShown());
    EXPECT_EQ(Page().NameKeyboard().FileName(), "B");
    EXPECT_EQ(Menu().GetPage(), trigger_item::kInputName / 7);
    EXPECT_TRUE(Page().DecodeCsvPath().ends_with("/udisk/Storage/Decode/B.csv"));
}

}  // namespace
