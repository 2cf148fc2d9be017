// The on-screen keyboard and the number input box, with the records that let the web
// pointer input find their keys.

#include <cctype>
#include <cstring>
#include <string>

#include "core/util/le_bytes.h"
#include "framework/draw/keo_draw.h"
#include "framework/draw/number_pad_layout.h"
#include "framework/draw/readout_layout.h"
#include "framework/draw/widget_records.h"
#include "framework/fonts/font_store.h"
#include "framework/menu/sys_tools.h"

namespace {

namespace wr = widget_record;

// Draws the on-screen keyboard and the number box and, alongside the pixels, fills the byte
// records keyboard_ and popup_ that describe them. Both records are written under recordMutex_,
// while the drawing itself is done without the lock. The keyboard record is built locally and
// replaced whole, whereas the popup record is updated in place.
constexpr std::string_view kKeyCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
// These follow the 37 characters above as keys 37, 38 and 39, so kKeyboardKeys must not exceed 40
// unless a word is added.
constexpr std::array<std::string_view, 3> kKeyWords{"del", "a/A", "En"};
constexpr int kKeysPerRow = 20;
constexpr int kKeyWidth = 25;
constexpr int kKeyHeight = 30;
constexpr int kKeyPitch = 27;
constexpr int kKeyRowPitch = 35;
constexpr int kFirstKeyRow = 200;
constexpr int kFirstKeyColumn = 105;
constexpr uint32_t kPanelColour = 0x141418;
constexpr uint32_t kKeyColour = 0x22252C;
constexpr uint32_t kSelectedKeyColour = 0x2F99FF;
constexpr int kPadRow = 100;
constexpr int kPadColumn = 280;

}  // namespace

// A key out of range gives empty text. The word keys ignore lowerCase, and tolower leaves digits
// and the underscore as they are.
std::string keo_draw::KeyboardKeyText(int key, bool lowerCase)
{
    if (key < 0 || key >= kKeyboardKeys)
        return {};
    if (key < static_cast<int>(kKeyCharacters.size())) {
        const char c = kKeyCharacters[static_cast<size_t>(key)];
        return std::string(1, lowerCase ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c);
    }
    return std::string(kKeyWords[static_cast<size_t>(key) - kKeyCharacters.size()]);
}

// A selected value that matches no key highlights nothing but is still recorded, as 16 bits: -1 is
// stored as 65535. A null editText leaves the edit box empty.
void keo_draw::DrawKeyboard(int selected, bool lowerCase, const char* editText)
{
    SetFontSize(5);
    FillRect(130, 90, 560, 150, kPanelColour, 1);
    DrawRect(130, 90, 560, 150, kKeyColour, 1);
    DrawRect(145, 105, 530, 32, kKeyColour, 1);
    if (editText != nullptr)
        DrawText(151, 115, editText, readout::kTextColour, 1);

    SetFontSize(4);
    // Starts zeroed, so bytes that are not stored below read as 0.
    std::array<uint8_t, kKeyboardBytes> record{};
    StoreLe<uint16_t>(record, wr::kKeyCount, kKeyboardKeys);
    StoreLe<uint16_t>(record, wr::kKeyWidth, kKeyWidth);
    StoreLe<uint16_t>(record, wr::kKeyHeight, kKeyHeight);
    StoreLe<uint16_t>(record, wr::kKeySelected, static_cast<uint16_t>(selected));
    record[wr::kKeyboardShown] = 1;
    // Centres the text in the key's height; the size passed here must be the one given to
    // SetFontSize above.
    const int textRow = (kKeyHeight - FontStore::NarrowPixelSize(4)) / 2;
    for (int key = 0; key < kKeyboardKeys; ++key) {
        // Key 25 falls in the second row: row 200 + 35 = 235, column 105 + 27 * 5 = 240.
        const int row = kFirstKeyRow + kKeyRowPitch * (key / kKeysPerRow);
        const int col = kFirstKeyColumn + kKeyPitch * (key % kKeysPerRow);
        FillRect(row, col, kKeyWidth, kKeyHeight, key == selected ? kSelectedKeyColour : kKeyColour, 1);
        readout::DrawTextCentred(*this, row + textRow, col + kKeyWidth / 2, KeyboardKeyText(key, lowerCase),
                                 readout::kTextColour, 1);
        // Stores the very position just drawn, so a lookup in the record agrees with the pixels.
        const size_t at = wr::kKeys + wr::kEntryBytes * static_cast<size_t>(key);
        StoreLe<int16_t>(record, at + wr::kEntryRow, static_cast<int16_t>(row));
        StoreLe<int16_t>(record, at + wr::kEntryColumn, static_cast<int16_t>(col));
        StoreLe<int16_t>(record, at + wr::kEntryCode, static_cast<int16_t>(key));
    }
    // The lock covers just the copy, so a reader that takes it sees the old or the new keyboard,
    // never a half-filled one.
    const std::lock_guard lock(recordMutex_);
    keyboard_ = record;
}

void keo_draw::DrawNumberInput(const NumKeyboard& input)
{
    {
        const std::lock_guard lock(recordMutex_);
        popup_[wr::kPopupShown] = 1;
        StoreLe<uint16_t>(popup_, wr::kPopupValue, input.cursor);
    }
    SetFontSize(4);
    DrawPicture(kPadRow, kPadColumn, 169, 1);
    // The text array may be full and without a terminator, so the length search stops at its size.
    const std::string digits(input.text.data(), strnlen(input.text.data(), input.text.size()));
    const std::string text = input.negative ? "-" + digits : digits;
    DrawText(127, 290, text.c_str(), readout::kTextColour, 1);
    // Button positions are offsets from the pad picture's corner. A cursor beyond the table
    // outlines no button, though it was recorded above.
    if (input.cursor < kNumberPadButtons.size()) {
        const NumberPadButton& button = kNumberPadButtons[input.cursor];
        DrawRect(kPadRow + button.y, kPadColumn + button.x, button.width, button.height, readout::kTextColour, 1);
    }
}
