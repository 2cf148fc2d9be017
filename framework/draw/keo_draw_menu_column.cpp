// The soft-key column: the item boxes, labels and values of the current menu page.

#include <cstring>
#include <optional>

#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "framework/draw/readout_layout.h"
#include "framework/menu/menu_model.h"
#include "framework/menu/menu_value_text.h"
#include "framework/menu/sys_tools.h"

namespace {

constexpr int kColumn = 667;
constexpr int kBoxColumn = 668;
constexpr int kSlotHeight = 71;
constexpr int kFirstSlotRow = 26;
constexpr int kTitleRow = 2;
constexpr int kTitleColumn = 673;
constexpr int kCh1Task = 6;
constexpr int kCh2Task = 7;

// True when at least one of the bits is set, so a combined mask such as kNextPageSlot |
// kReturnSlot asks for either of them.
bool Has(uint64_t flags, uint64_t bits) { return (flags & bits) != 0; }

// Slots are 71 rows apart and the offset is the row within slot 0: slot 2 with offset 26 gives row
// 168.
int SlotRow(int slot, int offset) { return offset + kSlotHeight * slot; }

// A button's label is centred in its box, or right of the switch of a toggle button.
constexpr int kToggleColumn = 672;
constexpr int kToggleWidth = 30;
constexpr int kButtonCentre = 734;
constexpr int kBoxRight = 797;
// The label of a toggle button has the space from column 702 to 797, so its centre is 749 instead
// of 734.
int ButtonLabelCentre(uint64_t flags)
{
    return Has(flags, menu_flag::kToggle) ? (kToggleColumn + kToggleWidth + kBoxRight) / 2 : kButtonCentre;
}

// Flags of zero mark a place on the page that holds no item.
bool IsShownItem(uint64_t flags) { return flags != 0 && !Has(flags, menu_flag::kHidden); }

}  // namespace

// Draws the current page in layers of order: the page frame, the boxes, the title, then labels and
// values over the boxes, and last the item panel if the menu asks for one. Returns -1 without a
// usable menu, and 0 both after drawing and when the menu is switched off or has no pages.
int keo_draw::DrawSoftKeyMenu(int taskId, MenuModel* menu, const char* title)
{
    if (menu == nullptr || menu->IsEmpty())
        return -1;
    if ((state_ != nullptr && !state_->IsMenuShown()) || menu->GetBlock()->lastPage < 0)
        return 0;
    // Item ids are numbered through all pages, so a slot's item is the page's first id plus the
    // slot.
    const int firstItem = menu->GetPage() * kItemsPerMenuPage;
    DrawPicture(kTitleRow, kColumn, 88, 4);
    for (int slot = 0; slot < kItemsPerMenuPage; ++slot) {
        const uint64_t flags = menu->GetItemFlags(firstItem + slot);
        if (!IsShownItem(flags))
            break;
        DrawItemBox(slot, flags, menu->IsPopupShownFor(firstItem + slot), 4);
    }
    view_.menuDrawn = 1;
    SetFontSize(2);
    // DrawSoftKeyItem relies on wide size 3 being current for its labels and sets it back whenever
    // it has changed it.
    SetWideFontSize(3);
    const uint32_t titleColour = taskId == kCh1Task   ? readout::kCh1Colour
                                 : taskId == kCh2Task ? readout::kCh2Colour
                                                      : readout::kWhite;
    if (const char16_t* pageTitle = menu->GetPageTitle())
        DrawWideText(kTitleRow, kTitleColumn, pageTitle, titleColour, 4);
    for (int slot = 0; slot < kItemsPerMenuPage; ++slot)
        if (IsShownItem(menu->GetItemFlags(firstItem + slot)))
            DrawSoftKeyItem(taskId, *menu, slot, firstItem + slot);
    // Bit 0 of the menu flags asks for the panel. It goes to layer 1, while the column itself is
    // on layer 4.
    if (Has(menu->GetMenuFlags(), 1))
        DrawMenuPanel(1, title != nullptr, menu, title);
    return 0;
}

// Draws the text of one item over the box that DrawItemBox has put down. The flags are tested in
// order and the first kind that matches decides the layout, but the switch of a toggle and the
// kShown picture are added whatever the kind.
void keo_draw::DrawSoftKeyItem(int taskId, MenuModel& menu, int slot, int itemId)
{
    const uint64_t flags = menu.GetItemFlags(itemId);
    const uint32_t labelColour = Has(flags, menu_flag::kGreyed) ? readout::kGrey : readout::kTextColour;
    const char16_t* label = menu.GetItemText(itemId);
    // The slot number picks the colour on the maths page, and elsewhere the result is empty and
    // the usual value colour applies.
    const uint32_t valueColour = MathPageColour(taskId, menu, slot).value_or(readout::kValueColour);

    if (Has(flags, menu_flag::kNextPageSlot | menu_flag::kReturnSlot)) {
        SetWideFontSize(1);
        // This label has a fixed row at the foot of the column and doesn't follow the slot.
        readout::DrawWideTextRightAligned(*this, 455, 786, label, labelColour, 4);
        SetWideFontSize(3);
    } else if (Has(flags, menu_value_flag::kButton)) {
        const ItemOptionNode* lines = menu.GetItemTextNodes(itemId);
        if (lines != nullptr && lines->next != nullptr) {
            // Lines are 20 rows apart. Two lines stand at 41 and 61, on either side of the row 51
            // that a single line uses.
            int row = SlotRow(slot, 41);
            for (const ItemOptionNode* line = lines; line != nullptr; line = line->next, row += 20)
                readout::DrawWideTextCentred(*this, row, ButtonLabelCentre(flags), line->text, labelColour, 4);
        } else {
            readout::DrawWideTextCentred(*this, SlotRow(slot, 51), ButtonLabelCentre(flags), label, labelColour, 4);
        }
    } else if (Has(flags, menu_value_flag::kValue)) {
        if (label != nullptr)
            DrawWideText(SlotRow(slot, 30), 673, label, labelColour, 4);
        SetWideFontSize(1);
        if (menu_value_flag::IsList(flags)) {
            // The mark is the small picture left of the value, and items flagged kNoMark go
            // without it.
            if (!Has(flags, menu_value_flag::kNoMark))
                DrawPicture(SlotRow(slot, 61), 680, menu_value_flag::ListMarkPicture(flags), 4);
            DrawListValue(SlotRow(slot, 58), 792, itemId, menu, valueColour, 4);
        } else if (menu_value_flag::IsNumeric(flags)) {
            if (!Has(flags, menu_value_flag::kNoMark))
                DrawPicture(SlotRow(slot, 61), 675, Has(flags, menu_flag::kKnobSelected) ? 101 : 100, 4);
            SetFontSize(2);
            if (menu_value_flag::IsStepValue(flags)) {
                // A step value ends at column 770, 16 columns short of the edge used for plain
                // numbers.
                DrawStepValue(SlotRow(slot, 61), 770, itemId, menu, valueColour, 4);
            } else {
                readout::DrawTextRightAligned(*this, SlotRow(slot, 61), 786,
                                              FormatItemValue(flags, menu.GetItemValue(itemId)), valueColour, 4);
            }
        }
        SetWideFontSize(3);
    }
    // Bit 0 of the item's value is the switch position, with picture 145 for set and 146 for
    // clear.
    if (Has(flags, menu_flag::kToggle))
        DrawPicture(SlotRow(slot, 57), kToggleColumn, (menu.GetItemValue(itemId) & 1) != 0 ? 145 : 146, 4);
    if (Has(flags, menu_flag::kShown))
        DrawPicture(SlotRow(slot, 83), 681, 119, 4);
}

// Returns a colour only for the maths task on the page that holds item 0x1c, so callers supply
// their own default through value_or. The index is a slot in DrawSoftKeyItem but an option's
// number in DrawOptionColumn, and both read the same seven colours.
std::optional<uint32_t> keo_draw::MathPageColour(int taskId, const MenuModel& menu, int index) const
{
    constexpr int kMathTask = 12;
    constexpr int kMathSlotItem = 0x1c;
    constexpr std::array<uint32_t, kItemsPerMenuPage> kMathSlotColours{0xFF0000, 0x0066CC, 0x0066CC, 0x01F801,
                                                                      0xE6E6E6, 0xE6E6E6, 0xE6E6E6};
    if (taskId != kMathTask || menu.GetPage() != MenuModel::PageOfItem(kMathSlotItem) || index < 0 ||
        index >= kItemsPerMenuPage)
        return std::nullopt;
    return kMathSlotColours[static_cast<size_t>(index)];
}

// Draws the text of the option that is chosen. An item with bound text keeps that text in its
// first node, so the walk along the list is skipped for it.
void keo_draw::DrawListValue(int row, int rightCol, int itemId, const MenuModel& menu, uint32_t colour, int layer)
{
    const uint64_t flags = menu.GetItemFlags(itemId);
    const ItemOptionNode* option = menu.GetItemOptions(itemId);
    if (!menu_value_flag::ShowsBoundText(flags)) {
        // Only the low 16 bits are the option's number, because the upper half can hold the bits
        // of a bit field. A value of 0x0000000500000002 walks two nodes and shows the third
        // option.
        const MenuValue index = menu.GetItemValue(itemId) & 0xFFFF;
        for (MenuValue i = 0; option != nullptr && i < index; ++i)
            option = option->next;
    }
    // A number past the end of the list leaves no node, and then the value stays blank.
    if (option != nullptr)
        readout::DrawWideTextRightAligned(*this, row, rightCol, option->text, colour, layer);
}

// Draws a value one character at a time so that the digits the step acts on can have their own
// colour. Without the tools or a step for the item, nothing is drawn.
void keo_draw::DrawStepValue(int row, int rightCol, int itemId, const MenuModel& menu, uint32_t colour, int layer)
{
    if (inputs_.tools == nullptr)
        return;
    ItemStep* step = nullptr;
    if (inputs_.tools->FindItemStep(static_cast<int16_t>(itemId), step) == 0 || step == nullptr)
        return;
    double value = 0;
    const MenuValue bits = menu.GetItemValue(itemId);
    // The item's 64-bit value holds the bit pattern of a double. Copying the bytes reads it as
    // one, where a cast would convert the integer.
    std::memcpy(&value, &bits, sizeof value);
    const StepText text = FormatStepText(*step, value);
    // The whole text is measured first, because drawing runs from the left while the caller gives
    // the right edge.
    int col = rightCol - TextWidth(kNarrowText, text.text.c_str());
    for (int i = 0; i < static_cast<int>(text.text.size()); ++i) {
        const char character[2] = {text.text[static_cast<size_t>(i)], '\0'};
        // With before = 2 and marked = 1 only the character at index 2 gets the text colour.
        const bool marked = i >= text.before && i < text.before + text.marked;
        // DrawText returns the column where the next character starts, and a negative result ends
        // the drawing.
        const int pen = DrawText(row, col, character, marked ? readout::kTextColour : colour, layer);
        if (pen < 0)
            return;
        col = pen;
    }
}

// Chooses the box picture by the item's flags. The page and back slots come first because their
// box has a fixed row at the foot of the column.
void keo_draw::DrawItemBox(int slot, uint64_t flags, bool popupOpen, int layer)
{
    const int row = SlotRow(slot, kFirstSlotRow);
    if (Has(flags, menu_flag::kNextPageSlot | menu_flag::kReturnSlot | menu_value_flag::kBackSlot)) {
        const uint32_t picture = Has(flags, menu_flag::kNextPageSlot) ? 98 : Has(flags, menu_flag::kReturnSlot) ? 99 : 97;
        DrawPicture(452, kBoxColumn, picture, layer);
    } else if (Has(flags, menu_value_flag::kValue) && !Has(flags, menu_flag::kHidden)) {
        // Later tests override earlier ones, so an open popup wins over the selected knob, that
        // over an active knob, and that over bound text. Reordering them would change which state
        // shows.
        uint32_t picture = 89;
        if (menu_value_flag::ShowsBoundText(flags))
            picture = 91;
        if (Has(flags, menu_flag::kKnobActive))
            picture = 92;
        if (Has(flags, menu_flag::kKnobSelected))
            picture = 93;
        if (popupOpen)
            picture = 90;
        DrawPicture(row, kBoxColumn, picture, layer);
        if (Has(flags, menu_flag::kHold))
            DrawPicture(SlotRow(slot, 36), 783, 133, layer);
    } else if (Has(flags, menu_value_flag::kButton)) {
        DrawPicture(row, kBoxColumn, 94, layer);
    } else if (Has(flags, menu_flag::kToggle)) {
        // A toggle without a value or button kind has its box 24 rows higher than the others.
        DrawPicture(SlotRow(slot, 2), kBoxColumn, 94, layer);
    }
}
