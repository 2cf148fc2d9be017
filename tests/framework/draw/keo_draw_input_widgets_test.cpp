/*
 * Keyboard, number input and list dialog are drawn into layer 1 and checked both as pixels and
 * through the byte records the drawer hands out. Those records are copies with fixed little-endian
 * offsets, so a test must fetch one again after any change. The last test lets a second thread
 * copy records while the first keeps drawing, and looks for entries that contradict each other.
 * The menu model has its own mutex there, whereas the keyboard record and the popup flags are read
 * without it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "core/util/le_bytes.h"
#include "framework/draw/number_pad_layout.h"
#include "framework/draw/widget_records.h"
#include "framework/menu/sys_tools.h"
#include "menu_widget_rig.h"

namespace {

namespace wr = widget_record;

constexpr uint32_t kText = 0xE6E6E6;

struct KeyEntry {
    int row;
    int column;
    int index;
};

// Entries follow one another from kKeys on, kEntryBytes apart, and their three fields are read as
// signed 16-bit numbers.
KeyEntry KeyOf(const std::array<uint8_t, keo_draw::kKeyboardBytes>& record, int key)
{
    const size_t at = wr::kKeys + wr::kEntryBytes * static_cast<size_t>(key);
    return {LoadLe<int16_t>(record, at + wr::kEntryRow), LoadLe<int16_t>(record, at + wr::kEntryColumn),
            LoadLe<int16_t>(record, at + wr::kEntryCode)};
}

class InputWidgetsTest : public ::testing::Test {
protected:
    MenuWidgetRig rig_;
};

TEST(KeyboardKeys, CharactersWordsAndLowerCase)
{
    struct Case {
        int key;
        bool lower;
        std::string text;
    };
    // Keys 0 to 25 are letters, 26 to 35 digits, and 36 to 39 the underscore and the three word
    // keys. Key 40 and key -1 are outside the keyboard and give an empty text.
    const Case cases[] = {
        {0, false, "A"}, {0, true, "a"},   {25, true, "z"},    {26, true, "0"},  {35, false, "9"},
        {36, true, "_"}, {37, true, "del"}, {38, false, "a/A"}, {39, true, "En"}, {40, true, ""}, {-1, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keo_draw::KeyboardKeyText(c.key, c.lower), c.text) << c.key;
}

TEST_F(InputWidgetsTest, KeyboardRecordMatchesTheDrawnKeys)
{
    rig_.drawer->DrawKeyboard(21, true, "name");
    std::array<uint8_t, keo_draw::kKeyboardBytes> record{};
    ASSERT_EQ(rig_.drawer->GetKeyboardState(record.data()), 0);
    EXPECT_EQ(LoadLe<uint16_t>(record, wr::kKeyCount), 40);
    EXPECT_EQ(LoadLe<uint16_t>(record, wr::kKeyWidth), 25);
    EXPECT_EQ(LoadLe<uint16_t>(record, wr::kKeyHeight), 30);
    EXPECT_EQ(LoadLe<uint16_t>(record, wr::kKeySelected), 21);
    EXPECT_EQ(record[keo_draw::kKeyboardShownByte], 1);
    for (int key = 0; key < 40; ++key) {
        const KeyEntry entry = KeyOf(record, key);
        // There are two rows of 20 keys. Key 21 is in the second row and second column: row 200 +
        // 35 = 235, column 105 + 27 = 132.
        EXPECT_EQ(entry.row, 200 + 35 * (key / 20)) << key;
        EXPECT_EQ(entry.column, 105 + 27 * (key % 20)) << key;
        EXPECT_EQ(entry.index, key);
        const uint32_t fill = key == 21 ? 0x2F99FF : 0x22252C;
        EXPECT_EQ(rig_.At(1, entry.row, entry.column), fill) << key;
        EXPECT_EQ(rig_.At(1, entry.row + 29, entry.column + 24), fill) << key;
        // Keys are 25 wide but 27 apart, so the first column after a key must show the background
        // and not the next key.
        EXPECT_EQ(rig_.At(1, entry.row + 29, entry.column + 25), 0x141418u) << key;
        EXPECT_TRUE(rig_.Drawn(1, entry.row, entry.row + 30, entry.column, entry.column + 25, fill)) << key;
    }
    EXPECT_EQ(rig_.At(1, 130, 90), 0x22252Cu);
    EXPECT_TRUE(rig_.HasInk(1, 151, 171, 115, 200, kText));
    // Clearing the flag changes the drawer's state and not the copy held here, which is why the
    // record is fetched again.
    rig_.drawer->ClearKeyboardFlag();
    rig_.drawer->GetKeyboardState(record.data());
    EXPECT_EQ(record[keo_draw::kKeyboardShownByte], 0);
}

TEST_F(InputWidgetsTest, NumberInputFramesTheKeyUnderTheCursorAndMarksTheBoxShown)
{
    for (uint16_t cursor : {0, 14, 24}) {
        rig_.ClearLayers();
        NumKeyboard input;
        input.cursor = cursor;
        std::strcpy(input.text.data(), "12.5");
        input.negative = 1;
        rig_.drawer->DrawNumberInput(input);
        // Button positions are relative to the pad, whose corner is at row 100 and column 280.
        const NumberPadButton& button = kNumberPadButtons[cursor];
        EXPECT_EQ(rig_.At(1, 100 + button.y, 280 + button.x), kText) << cursor;
        EXPECT_EQ(rig_.At(1, 100 + button.y + button.height - 1, 280 + button.x), kText) << cursor;
        // Bit 0 says the box is shown and the cursor starts at bit 16, so cursor 14 gives
        // 0x000E0001.
        EXPECT_EQ(rig_.drawer->GetPopupFlags(), 1u | uint32_t{cursor} << 16) << cursor;
    }
    rig_.drawer->ClearPopupFlag();
    // The low byte must be zero after clearing; the cursor bits above it are left out of the
    // check.
    EXPECT_EQ(rig_.drawer->GetPopupFlags() & 0xFF, 0u);
}

TEST_F(InputWidgetsTest, TheSignFlagPutsAMinusBeforeTheDigits)
{
    NumKeyboard input;
    std::strcpy(input.text.data(), "7");
    rig_.drawer->DrawNumberInput(input);
    const auto plain = rig_.InkColumns(1, 127, 147, 290, 400, kText);
    rig_.ClearLayers();
    input.negative = 1;
    rig_.drawer->DrawNumberInput(input);
    const auto signed_ = rig_.InkColumns(1, 127, 147, 290, 400, kText);
    // A minus in front pushes the digit to the right, so the last inked column must grow.
    EXPECT_GT(signed_.second, plain.second);
}

TEST_F(InputWidgetsTest, ListDialogShowsTenOfTwelveInTwoColumnsAndCutsLongNames)
{
    std::array<ListDialogName, 12> names{};
    for (size_t i = 0; i < names.size(); ++i)
        std::snprintf(names[i].data(), names[i].size(), "file%02zu.csv", i);
    std::snprintf(names[3].data(), names[3].size(), "%s", "a_very_long_waveform_name_that_never_fits.csv");
    const ListDialogRecord list{12, 1, 3, names};
    rig_.drawer->DrawListDialog(100, 150, u"Files", list);
    // Entries run down five rows and then continue in a second column 220 pixels to the right. For
    // k = 7 that gives x = 150 + 15 + 220 = 385 and y = 100 + 62 + 50 = 212. The selection of 3
    // counts from 1, so it marks k = 2.
    for (int k = 0; k < 10; ++k) {
        const int x = 150 + 15 + 220 * (k / 5);
        const int y = 100 + 62 + 25 * (k % 5);
        EXPECT_TRUE(rig_.PictureAt(1, y, x, k + 1 == 3 ? 160 : 161)) << k;
        EXPECT_TRUE(rig_.Drawn(1, y - 3, y + 17, x + 175, x + 200)) << k;
    }
    // The long name names[3] stands in the third place, k = 2. Its ink must run past 100 pixels
    // yet end before 130, so it is cut near the end of its space and does not reach the picture on
    // its right.
    const int y = 100 + 62 + 25 * 2;
    const auto [first, last] = rig_.InkColumns(1, y - 3, y + 17, 185, 185 + 150, kText);
    EXPECT_GE(first, 185);
    EXPECT_LT(last, 185 + 130);
    EXPECT_GT(last, 185 + 100);
    EXPECT_EQ(rig_.At(1, 100 + 62, 150 + 220), 0xFFFFFFu);
}

TEST_F(InputWidgetsTest, RecordsCopiedByAnotherThreadAreNeverHalfWritten)
{
    rig_.AddItem(0, 0x2000'0002, u"List");
    std::vector<const char16_t*> options(15, u"O");
    rig_.SetOptions(0, options);
    std::atomic<bool> done{false};
    std::atomic<int> badCopies{0};
    std::mutex sysMutex;  // stands in for _SysMutex, which guards the menu model
    std::thread reader([&] {
        std::array<uint8_t, keo_draw::kKeyboardBytes> keyboard{};
        std::array<uint8_t, keo_draw::kMenuViewBytes> view{};
        while (!done.load()) {
            rig_.drawer->GetKeyboardState(keyboard.data());
            const int selected = LoadLe<uint16_t>(keyboard, wr::kKeySelected);
            // Until the first keyboard is drawn the shown byte is 0 and the key entries are not
            // filled in, so they are not judged.
            for (int key = 0; key < 40 && keyboard[wr::kKeyboardShown] != 0; ++key)
                if (KeyOf(keyboard, key).column != 105 + 27 * (key % 20) || selected > 39)
                    ++badCopies;
            // The lock covers the read of the menu model and nothing more. The keyboard and popup
            // copies are made outside it, so the drawer has to keep those consistent by itself.
            std::unique_lock model(sysMutex);
            const int viewResult = rig_.drawer->GetMenuViewState(view.data(), &rig_.menu);
            model.unlock();
            if (viewResult == 0) {
                // The first option shown follows the cursor of the same copy.
                const int count = LoadLe<uint16_t>(view, wr::kViewCount);
                // Ten options fit, so the list scrolls once the cursor passes 9: cursor 12 makes
                // option 3 the first one shown, while cursor 4 keeps option 0.
                const int firstShown = std::max(LoadLe<uint16_t>(view, wr::kViewCursor) - 9, 0);
                // The first and last entries are not options and are skipped. Entry 1 must be at
                // row 41 and entry 2 at row 69, with option numbers rising by one from the first
                // shown.
                for (int i = 1; i + 1 < count; ++i) {
                    const size_t at = wr::kViewEntries + wr::kEntryBytes * static_cast<size_t>(i);
                    if (LoadLe<int16_t>(view, at + wr::kEntryRow) != 28 + 13 + 28 * (i - 1) ||
                        LoadLe<int16_t>(view, at + wr::kEntryCode) != firstShown + i - 1)
                        ++badCopies;
                }
            }
            rig_.drawer->GetPopupFlags();
        }
    });
    for (int pass = 0; pass < 200; ++pass) {
        std::unique_lock model(sysMutex);
        rig_.block->popup = {1, 0, static_cast<uint32_t>(pass % 15), rig_.clock.NowMs()};
        // The model is released before the keyboard is drawn, so that this write can overlap with
        // the reader's copy.
        model.unlock();
        rig_.drawer->DrawKeyboard(pass % 40, pass % 2 == 0, "x");
        model.lock();
        rig_.drawer->DrawOptionList(1, &rig_.menu);
        model.unlock();
        NumKeyboard input;
        input.cursor = static_cast<uint16_t>(pass % 25);
        rig_.drawer->DrawNumberInput(input);
    }
    // The reader loops until this is set, and it must be joined before the count is read and the
    // locals it refers to go away.
    done = true;
    reader.join();
    EXPECT_EQ(badCopies.load(), 0);
}

}  // namespace
