// The panel of item buttons that pages with many items show over the traces, walked by the
// multipurpose knob.

#include <array>
#include <optional>

#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "framework/draw/readout_layout.h"
#include "framework/menu/menu_model.h"
#include "framework/menu/menu_value_text.h"

namespace {

constexpr int kPanelRow = 100;
constexpr int kPanelColumn = 150;
constexpr int kButtonsPerRow = 5;
constexpr int kMaxButtons = 15;
constexpr int kButtonWidth = 94;
constexpr int kButtonHeight = 61;
constexpr int kMarkRow = 39;  // the mark and the value share the button's lower line
constexpr int kListGap = 2;
constexpr int kMenuColumnStart = 667;  // the soft-key column's first column
constexpr uint32_t kDisabledColour = 0x808080;
constexpr uint32_t kFocusColour = readout::kValueColour;
constexpr int kTitleChars = 64;
constexpr int kLogicalNarrowFont = 5;

// The background grows by whole rows of five buttons: 7 items need two rows and take picture 106.
uint32_t PanelPicture(int count) { return count <= 5 ? 105 : count <= 10 ? 106 : 107; }

}  // namespace

// Draws the panel's background, title and buttons, and then the open option list. It checks the
// menu and the state again itself, and leaves the wide font size changed for the caller.
void keo_draw::DrawMenuPanel(int layer, bool withTitle, MenuModel* menu, const char* title)
{
    if (menu == nullptr || menu->IsEmpty() || state_ == nullptr || !state_->IsMenuShown())
        return;
    const uint32_t menuFlags = menu->GetMenuFlags();
    if ((menuFlags & 1) == 0)
        return;
    // The menu flags pack the panel's state: bit 0 shows it, bit 1 opens the options, and the next
    // three bytes are the focus, the item count and the option cursor. 0x02070303 means seven
    // items, focus on index 3 and an open list with its cursor on 2.
    const int count = static_cast<int>(menuFlags >> 16 & 0xFF);
    const int focused = static_cast<int>(menuFlags >> 8 & 0xFF);
    const bool optionsOpen = (menuFlags & 2) != 0;
    DrawPictureBlend(kPanelRow, kPanelColumn, PanelPicture(count), layer);
    SetWideFontSize(1);
    if (withTitle && title != nullptr) {
        std::array<char16_t, kTitleChars> wide{};
        // A negative result means the text couldn't be converted, and the panel then goes without
        // a title.
        if (MenuModel::CopyTextToWide(title, wide) >= 0)
            DrawWideText(kPanelRow + 3, kPanelColumn + 10, wide.data(), readout::kTextColour, layer);
    }
    struct OpenList {
        int row;
        int col;
        int itemId;
    };
    std::optional<OpenList> openList;
    const int32_t* items = menu->GetKnobItems();
    // The list ends at the count, at fifteen buttons or at the first negative entry, whichever
    // comes first. A null list leaves only the background and the title.
    for (int i = 0; items != nullptr && i < count && i < kMaxButtons && items[i] >= 0; ++i) {
        const int itemId = items[i] & 0xFFFF;
        const uint64_t flags = menu->GetItemFlags(itemId);
        // Button 7 is the third of the second row, at row 206 and column 356.
        const int row = 140 + 66 * (i / kButtonsPerRow);
        const int col = 158 + 99 * (i % kButtonsPerRow);
        const bool isFocused = i == focused;
        const bool sub = (flags & menu_flag::kHold) != 0;
        uint32_t picture = 108;
        uint32_t colour = readout::kTextColour;
        int mark = 0;
        // A hidden item is drawn as disabled instead of being skipped, so each button's place
        // keeps matching its index in the knob list.
        if ((flags & menu_flag::kHidden) != 0) {
            picture = 109;
            colour = kDisabledColour;
        } else if ((flags & menu_flag::kKnobActive) != 0) {
            picture = 110;
            // Items flagged kHold take their mark from a set of their own, and in either set the
            // mark also tells whether the button has the focus.
            mark = sub ? (isFocused ? 103 : 102) : (isFocused ? 117 : 116);
        }
        // Comes after the flag tests so that the open state replaces the picture and mark chosen
        // there, even for a hidden item.
        if (isFocused && optionsOpen) {
            picture = 111;
            mark = sub ? 104 : 118;
        }
        DrawPictureBlend(row, col, picture, layer);
        if (mark != 0)
            DrawPictureBlend(row + kMarkRow, col + 2, static_cast<uint32_t>(mark), layer);
        if (isFocused) {
            DrawRect(row, col, kButtonWidth, kButtonHeight, kFocusColour, layer);
            // The focus colour replaces the disabled one too, for the label as well as the value.
            colour = kFocusColour;
        }
        // DrawPanelValue sets the wide size to 0, so every button has to set it again before its
        // label.
        SetWideFontSize(1);
        readout::DrawWideTextCentred(*this, row + 8, col + kButtonWidth / 2, menu->GetItemText(itemId), colour, layer);
        DrawPanelValue(row + kMarkRow + 3, col, itemId, menu, colour, layer);
        if (isFocused && optionsOpen && menu_value_flag::IsList(flags))
            openList = {row, col, itemId};
    }
    // Last, so that no button covers it.
    if (openList)
        DrawPanelOptions(openList->row, openList->col, openList->itemId, static_cast<int>(menuFlags >> 24 & 0xFF), *menu);
}

// The options the knob runs through, beside the button: right of it where the column leaves
// room, else left of it.
void keo_draw::DrawPanelOptions(int row, int col, int itemId, int cursor, const MenuModel& menu)
{
    int width = 0;
    int height = 0;
    GetPictureSize(141, &width, &height);
    int listColumn = col + kButtonWidth + kListGap;
    // For the fourth button of a row the list would start at column 551, which leaves room for a
    // width of up to 116. For the fifth it would start at 650 and have only 17.
    if (listColumn + width > kMenuColumnStart)
        listColumn = col - width - kListGap;
    // Task 0 keeps the maths colours out of this list. The empty sink drops the row positions, so
    // the menu view record isn't touched from here.
    DrawOptionColumn(row, listColumn, 0, menu, itemId, cursor, [](int, int, int) {});
}

// Draws the value on the button's lower line, ending at col + 89. It sets its own font and wide
// size and doesn't restore them. Items that are neither lists, bound texts nor numbers draw
// nothing.
void keo_draw::DrawPanelValue(int row, int col, int itemId, MenuModel* menu, uint32_t colour, int layer)
{
    if (menu == nullptr)
        return;
    const uint64_t flags = menu->GetItemFlags(itemId);
    SelectFont(kLogicalNarrowFont);
    SetWideFontSize(0);
    // A bound text fills the field of a knob-active button too: the panel is where it is edited.
    if (menu_value_flag::IsList(flags) || menu_value_flag::ShowsBoundText(flags)) {
        DrawListValue(row - 3, col + 89, itemId, *menu, colour, layer);
    } else if (menu_value_flag::IsStepValue(flags)) {
        DrawStepValue(row - 3, col + 89, itemId, *menu, colour, layer);
    } else if (menu_value_flag::IsNumeric(flags)) {
        readout::DrawTextRightAligned(*this, row - 3, col + 89, FormatItemValue(flags, menu->GetItemValue(itemId)),
                                      colour, layer);
    }
}
