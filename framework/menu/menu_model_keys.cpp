// The option pop-up of list items and the routing of keys on a page's menu.

#include <algorithm>

#include "core/store/param_store.h"
#include "framework/menu/menu_keys.h"
#include "framework/menu/menu_model.h"
#include "framework/menu/menu_option_cursor.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kPopupOpen = 1;
constexpr int32_t kKnobSearchSlots = 6;  // slot 6 is the page-down key

bool IsListStorage16(const MenuItemDef& item)
{
    return item.storageType == menu_storage::kU8 || item.storageType == menu_storage::kI16;
}

// The option index a list item's value holds.
int32_t OptionValueOf(const MenuItemDef& item)
{
    if (IsListStorage16(item))
        return static_cast<int16_t>(item.value);
    return static_cast<int32_t>(static_cast<uint32_t>(item.value));
}

// The inverse of OptionValueOf. The unsigned cast keeps a negative option from filling the upper
// bits: -1 in a 16-bit item is stored as 0xFFFF and reads back as -1.
MenuValue ListValueBits(const MenuItemDef& item, int32_t value)
{
    if (IsListStorage16(item))
        return static_cast<uint16_t>(value);
    return static_cast<uint32_t>(value);
}

bool IsKnobRoutedKey(uint16_t code)
{
    return code == menu_key::kLeft || code == menu_key::kRight || code == menu_key::kSelectLeft ||
           code == menu_key::kSelectRight || code == menu_key::kSelect || code == menu_key::kPause;
}

}  // namespace

int64_t MenuModel::NowMs() const
{
    return owner_ != nullptr && owner_->clock != nullptr ? owner_->clock->NowMs() : MonotonicMilliseconds();
}

void MenuModel::OpenPopup(int32_t itemId, int32_t cursor)
{
    if (FindItem(itemId) == nullptr)
        return;
    block_->popup = {kPopupOpen, static_cast<uint32_t>(itemId), static_cast<uint32_t>(cursor), NowMs()};
}

void MenuModel::ClosePopup()
{
    if (block_ != nullptr)
        block_->popup.state = 0;
}

bool MenuModel::IsPopupShown() const
{
    return block_ != nullptr && block_->popup.state == kPopupOpen;
}

bool MenuModel::IsPopupShownFor(int32_t itemId) const
{
    return IsPopupShown() && block_->popup.itemId == static_cast<uint32_t>(itemId);
}

int32_t MenuModel::GetPopupCursor() const
{
    return block_ ? static_cast<int32_t>(block_->popup.cursor) : -1;
}

void MenuModel::SetPopupCursor(int32_t cursor)
{
    if (block_ != nullptr)
        block_->popup.cursor = static_cast<uint32_t>(cursor);
}

// Returns 1 when open, 0 when closed and -1 without a block; `out` is written only in the open
// case, so callers must check the result first.
int32_t MenuModel::GetPopupInfo(MenuPopup& out) const
{
    if (block_ == nullptr)
        return -1;
    if (block_->popup.state == kPopupOpen)
        out = block_->popup;
    return static_cast<int32_t>(block_->popup.state);
}

// The first key on an item only opens its pop-up at the current option; later keys go to
// StepOpenItem and may change the value. kApply instead passes the present value through
// SetItemValue, and a greyed item returns its value unchanged.
MenuValue MenuModel::ApplyKey(KeyArg key, int32_t itemId)
{
    const MenuItemDef* item = FindItem(itemId);
    if (item == nullptr)
        return kBadItemValue;
    if (menu_flag::Has(item->flags, menu_flag::kGreyed))
        return item->value;
    const int32_t value = OptionValueOf(*item);
    if (key.code == menu_key::kApply) {
        // A bit-field item's options are its high word, which the option index would drop.
        const bool bitField = menu_flag::Has(item->flags, menu_flag::kBitField);
        return SetItemValue(itemId, bitField ? item->value : ListValueBits(*item, value));
    }
    if (!IsPopupShownFor(itemId)) {
        OpenPopup(itemId, value);
        return item->value;
    }
    return StepOpenItem(*MutableItem(itemId), itemId, key, value);
}

MenuValue MenuModel::StepOpenItem(MenuItemDef& item, int32_t itemId, KeyArg key, int32_t value)
{
    MenuPopup& popup = block_->popup;
    popup.timeMs = NowMs();
    const auto count = static_cast<int32_t>(item.optionCount == 0 ? 1 : item.optionCount);
    const auto cursor = static_cast<int32_t>(popup.cursor);
    const bool bitField = menu_flag::Has(item.flags, menu_flag::kBitField);
    const auto flipCursorBit = [&] {
        // The high word has 32 option bits, and a shift by 32 or more would be undefined. With
        // cursor 3, a high word of 0b0101 becomes 0b1101, and a second press restores it.
        if (cursor >= 0 && cursor < 32)
            SetValueHigh(itemId, static_cast<uint32_t>(item.value >> 32) ^ (1u << cursor));
    };

    if (key.code == ItemToKey(itemId)) {
        if (menu_flag::Has(item.flags, menu_flag::kToggle)) {
            value = (value & 1) ^ 1;
        } else if (bitField) {
            flipCursorBit();
        } else {
            // Steps from the stored value rather than the cursor, so a cursor moved by the knob
            // but not selected is dropped. With 4 options, value 2 and option 3 disabled, the
            // result wraps to 0.
            value = StepOptionCursor(value, 1, count, item.disabledOptions);
            popup.cursor = static_cast<uint32_t>(value);
        }
    } else if (key.code == menu_key::kSelectLeft) {
        popup.cursor = static_cast<uint32_t>(StepOptionCursor(cursor, StepsOf(key), count, item.disabledOptions));
    } else if (key.code == menu_key::kSelectRight) {
        popup.cursor = static_cast<uint32_t>(StepOptionCursor(cursor, -StepsOf(key), count, item.disabledOptions));
    } else if (key.code == menu_key::kSelect) {
        if (bitField) {
            flipCursorBit();
        } else {
            value = cursor;
            ClosePopup();
        }
    }

    const MenuValue result = ListValueBits(item, value);
    // `result` carries only the option index, so storing it in a bit-field item would wipe the
    // high word that flipCursorBit works on.
    if (!bitField)
        SetItemValue(itemId, result);
    ClearMenuFlagsLow();
    return result;
}

MenuValue MenuModel::ApplyKeyLinked(KeyArg key, int32_t itemId, std::span<const int16_t> linked)
{
    const MenuItemDef* item = FindItem(itemId);
    if (item == nullptr)
        return kBadItemValue;
    // With more than two options the first key opens the pop-up before any linked item is written.
    // With two or fewer, ApplyKey runs at once and its result is copied to the linked items.
    if (!IsPopupShown() && key.code != menu_key::kApply && item->optionCount > 2) {
        OpenPopup(itemId, OptionValueOf(*item));
        return item->value;
    }
    const MenuValue result = ApplyKey(key, itemId);
    size_t listed = 0;
    for (; listed < linked.size() && linked[listed] != -1; ++listed)
        SetItemValue(linked[listed], result);
    // The result also serves as an index into the linked items: with four listed and result 2, the
    // pop-up record moves to linked[2], and while it is open HandleKey sends knob keys there. A
    // result past the list leaves the record alone.
    if (result < listed)
        block_->popup.itemId = static_cast<uint32_t>(linked[static_cast<size_t>(result)]);
    return result;
}

int32_t MenuModel::HandleKey(KeyArg key)
{
    if (block_ == nullptr)
        return -1;
    const int32_t page = std::min(block_->lastPage, block_->currentPage);

    if (key.code == menu_key::kMenu) {
        const bool wasOpen = IsPopupShown();
        ClosePopup();
        // A menu key that closed a pop-up is used up here, so the page handler does not see it.
        if (wasOpen)
            return 1;
    } else if (key.code >= menu_key::kSoftKey1 && key.code <= menu_key::kPageDown) {
        const int32_t itemId = page * kItemsPerMenuPage + key.code - menu_key::kSoftKey1;
        if (IsPopupShown() && !IsPopupShownFor(itemId))
            ClosePopup();
        const MenuItemDef* item = FindItem(itemId);
        if (item == nullptr || item->flags == 0)
            return -1;
        // Copied because the handler may change the item; the page choice below uses the flags as
        // they were when the key arrived.
        const uint64_t flags = item->flags;
        if (!menu_flag::Has(flags, menu_flag::kGreyed))
            CallItemHandler(itemId, key);
        // The stored page is where the key leads, not always where it was pressed. With 7 items a
        // page, slot 6 of page 1 is item 13, so a next-page slot stores 14 / 7 = 2. A greyed
        // item's key stores a page too.
        int32_t storedPage = itemId / kItemsPerMenuPage;
        if (menu_flag::Has(flags, menu_flag::kReturnSlot))
            storedPage = 0;
        else if (menu_flag::Has(flags, menu_flag::kNextPageSlot))
            storedPage = (itemId + 1) / kItemsPerMenuPage;
        if (owner_ != nullptr && owner_->params != nullptr)
            owner_->params->PutU8(kParamMenuPage, static_cast<uint8_t>(storedPage));
    } else if (IsKnobRoutedKey(key.code)) {
        CallItemHandler(IsPopupShown() ? static_cast<int32_t>(block_->popup.itemId) : KnobTargetOf(page), key);
    } else {
        ClosePopup();
    }
    CallPageHandler(block_->currentPage, key);
    return 0;
}

// The first slot that is selected or ends the search wins; otherwise the last knob-active one
// does. With slots 1 and 4 active and neither selected, slot 4 is the target. A slot without an
// item gives -1, even after an active one.
int32_t MenuModel::KnobTargetOf(int32_t page) const
{
    int32_t target = -1;
    for (int32_t slot = 0; slot < kKnobSearchSlots; ++slot) {
        const int32_t itemId = page * kItemsPerMenuPage + slot;
        const MenuItemDef* item = FindItem(itemId);
        if (item == nullptr)
            return -1;
        const uint64_t flags = item->flags;
        const bool knobActive = menu_flag::Has(flags, menu_flag::kKnobActive);
        const bool selected = knobActive && menu_flag::Has(flags, menu_flag::kKnobSelected);
        if (selected || menu_flag::Has(flags, menu_flag::kEndsKnobSearch))
            return itemId;
        if (knobActive)
            target = itemId;
    }
    return target;
}

// While a pop-up is open the knob keys go to its item, so the page's own items do not count.
bool MenuModel::HasKnobItem() const
{
    const MenuPageDef* page = CurrentPageDef();
    if (page == nullptr || IsPopupShown())
        return false;
    for (int32_t slot = 0; slot < kKnobSearchSlots; ++slot) {
        const uint64_t flags = page->items[static_cast<size_t>(slot)].flags;
        if (menu_flag::Has(flags, menu_flag::kKnobActive) && !menu_flag::Has(flags, menu_flag::kHidden | menu_flag::kGreyed))
            return true;
    }
    return false;
}
