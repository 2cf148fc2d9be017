// The option list of an open list item beside the soft-key column, its six-second close and
// the menu view record that maps the web pointer onto its rows.

#include <algorithm>

#include "core/panel/front_panel.h"
#include "core/state/sys_run_state.h"
#include "core/util/le_bytes.h"
#include "framework/draw/keo_draw.h"
#include "framework/draw/readout_layout.h"
#include "framework/draw/widget_records.h"
#include "framework/menu/menu_model.h"

namespace {

constexpr int64_t kPopupOpenMs = 6000;
constexpr int kListColumn = 553;
constexpr int kMaxShown = 10;
// An item in a later slot gets no list here, although its popup may be open.
constexpr int kLastListSlot = 5;
constexpr int kRowPitch = 28;
constexpr int kListBottom = 444;
constexpr int kListTop = 28;
constexpr int kTextCentre = 58;    // of an option's text, from the list's column
constexpr int kBitMarkColumn = 5;  // of a bit-field option's mark
constexpr uint16_t kRedrawKey = kConsumedKeyCode;

namespace wr = widget_record;

}  // namespace

// Draws the list for the open popup and publishes where its rows are. Returns -1 when there is no
// menu or no popup, and 0 otherwise, including when the popup has just timed out.
int keo_draw::DrawOptionList(int taskId, MenuModel* menu)
{
    if (menu == nullptr || menu->IsEmpty())
        return -1;
    MenuPopup popup{};
    if (menu->GetPopupInfo(popup) != 1)
        return -1;
    // The time is checked before drawing, so an expired list is closed and never drawn once more.
    if (CloseExpiredPopup(*menu, popup))
        return 0;
    const int itemId = static_cast<int>(popup.itemId);
    const int slot = itemId % kItemsPerMenuPage;
    if (slot > kLastListSlot)
        return 0;

    // The record is put together locally and copied under the lock at the end, so the lock isn't
    // held while drawing and a reader that takes it can't see half a list.
    std::array<uint8_t, kMenuViewBytes> record{};
    const auto putEntry = [&record](int index, int row, int code) {
        const size_t at = wr::kViewEntries + wr::kEntryBytes * static_cast<size_t>(index);
        StoreLe<int16_t>(record, at + wr::kEntryRow, static_cast<int16_t>(row));
        StoreLe<int16_t>(record, at + wr::kEntryColumn, static_cast<int16_t>(kListColumn));
        StoreLe<int16_t>(record, at + wr::kEntryCode, static_cast<int16_t>(code));
    };
    const int cursor = static_cast<int>(popup.cursor);
    const int shown = DrawOptionColumn(kListTop + 71 * slot, kListColumn, taskId, *menu, itemId, cursor, putEntry);

    int width = 0;
    int height = 0;
    GetPictureSize(141, &width, &height);
    // The list's head and foot have entries of their own, hence two more than the options shown.
    StoreLe<uint16_t>(record, wr::kViewCount, static_cast<uint16_t>(shown + 2));
    StoreLe<uint16_t>(record, wr::kViewWidth, static_cast<uint16_t>(width));
    StoreLe<uint16_t>(record, wr::kViewHeight, static_cast<uint16_t>(height));
    StoreLe<uint16_t>(record, wr::kViewCursor, static_cast<uint16_t>(cursor));
    const std::lock_guard lock(recordMutex_);
    // The bytes before kViewCount aren't part of this update and keep what they hold in menuView_.
    std::copy(record.begin() + wr::kViewCount, record.end(), menuView_.begin() + wr::kViewCount);
    return 0;
}

// Draws head, options and foot from top to bottom and reports each to the sink: entry 0 is the
// head, 1 to shown are the options, and shown + 1 is the foot. Returns the number of options
// drawn, which DrawOptionList needs for the record's count.
int keo_draw::DrawOptionColumn(int head, int column, int taskId, const MenuModel& menu, int itemId, int cursor,
                               const OptionEntrySink& entry)
{
    const int count = std::max(menu.GetOptionCount(itemId), 0);
    const int shown = std::min(count, kMaxShown);
    // The window scrolls only once the cursor passes the tenth row, and then keeps it on the last
    // one. With 20 options and the cursor on 12, options 3 to 12 are shown.
    const int first = std::clamp(cursor - (kMaxShown - 1), 0, count - shown);
    // A list that would run past row 444 is moved up. Ten options need 306 rows, so one that would
    // start at 241 for slot 3 starts at 138 instead.
    if (head + 26 + kRowPitch * shown > kListBottom)
        head = std::max(kListTop, kListBottom - 26 - kRowPitch * shown);

    const uint64_t flags = menu.GetItemFlags(itemId);
    const int64_t mask = menu.GetOptionMask(itemId);
    // A bit-field item keeps one bit per option in the upper half of its value.
    const uint64_t bits = menu.GetItemValue(itemId) >> 32;
    const ItemOptionNode* option = menu.GetItemOptions(itemId);
    for (int i = 0; option != nullptr && i < first; ++i)
        option = option->next;

    SetWideFontSize(1);
    DrawPicture(head, column, 142, 1);
    entry(0, head, wr::kListHeadCode);
    for (int k = 0; k < shown; ++k) {
        const int index = first + k;
        const int row = head + 13 + kRowPitch * k;
        DrawPicture(row, column, index == cursor ? 144 : 141, 1);
        // Bit n of the mask greys option n. A mask of zero or below greys nothing.
        const bool masked = mask > 0 && (static_cast<uint64_t>(mask) >> index & 1) != 0;
        const uint32_t colour = masked ? readout::kGrey : MathPageColour(taskId, menu, index).value_or(readout::kTextColour);
        // The rows follow the option count. If the nodes run out earlier, the remaining rows are
        // drawn without text and still get their entries.
        if (option != nullptr) {
            readout::DrawWideTextCentred(*this, row + 5, column + kTextCentre, option->text, colour, 1);
            option = option->next;
        }
        if ((flags & menu_flag::kBitField) != 0)
            DrawPicture(row + 8, column + kBitMarkColumn, (bits >> index & 1) != 0 ? 147 : 148, 1);
        // The entry carries the option's number in the whole list, not its row, so a scrolled list
        // still reports the right option.
        entry(1 + k, row, index);
    }
    const int foot = head + 13 + kRowPitch * shown;
    DrawPicture(foot, column, 143, 1);
    entry(1 + shown, foot, wr::kListFootCode);
    return shown;
}

// Closes the popup once more than six seconds have passed since its time stamp, and tells the
// caller whether it did. At exactly 6000 ms it is still open.
bool keo_draw::CloseExpiredPopup(MenuModel& menu, const MenuPopup& popup)
{
    if (NowMs() - popup.timeMs <= kPopupOpenMs)
        return false;
    menu.ClosePopup();
    // With the popup gone, the knob stays active only if the menu still has an item for it.
    if (state_ != nullptr)
        state_->SetFKnobActive(menu.HasKnobItem() ? 1 : 0);
    // The posted key event follows the close, so whoever handles it finds the popup already
    // closed.
    if (inputs_.panel != nullptr)
        inputs_.panel->PostKeyEvent(kRedrawKey, 0);
    return true;
}
