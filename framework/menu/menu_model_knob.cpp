// The multipurpose knob walking a page's knob list: moving between items, editing one item's
// option or handing the knob to the item, and publishing the state for the menu drawer.

#include <algorithm>

#include "framework/menu/menu_keys.h"
#include "framework/menu/menu_model.h"
#include "framework/menu/menu_option_cursor.h"

namespace {

constexpr int32_t kNoKnobList = 255;

bool TakesNumberEntry(uint64_t flags)
{
    return menu_flag::Has(flags, menu_flag::kNumberEntry) || menu_flag::Has(flags, menu_flag::kKnobStepping);
}

// Ids are kept as 16-bit values, so the end mark is read the same way.
int32_t KnobEntryId(const KnobList& list, int32_t index)
{
    return static_cast<int16_t>(list.items[index]);
}

// The limit is tested before the entry, so a list filled to kMaxKnobItems needs no end mark.
// `items` must not be null.
int32_t KnobCount(const KnobList& list)
{
    int32_t count = 0;
    while (count < kMaxKnobItems && KnobEntryId(list, count) != -1)
        ++count;
    return count;
}

}  // namespace

// A greyed item still counts as enabled; only hidden or unknown items are passed over.
bool MenuModel::KnobEntryEnabled(const KnobList& list, int32_t index) const
{
    const MenuItemDef* item = FindItem(KnobEntryId(list, index));
    return item != nullptr && !menu_flag::Has(item->flags, menu_flag::kHidden);
}

// Each step goes to the next enabled entry, wrapping at both ends: from position 4 of 5 forward
// with entry 0 hidden, it lands on 1. When no entry is enabled, `count` tries bring the position
// back to its start, so the loop ends without a move.
void MenuModel::MoveKnobPosition(KnobList& list, int32_t count, int32_t direction, int32_t steps) const
{
    int32_t position = list.position;
    for (int32_t step = 0; step < steps; ++step) {
        for (int32_t tries = 0; tries < count; ++tries) {
            position = direction > 0 ? (position + 1) % count : (position == 0 ? count - 1 : position - 1);
            if (KnobEntryEnabled(list, position))
                break;
        }
    }
    list.position = static_cast<uint8_t>(position);
}

void MenuModel::CallKnobHandlers(int32_t itemId, KeyArg key) const
{
    CallItemHandler(itemId, key);
    CallPageHandler(PageOfItem(itemId), key);
}

int32_t MenuModel::ApplyKnobKey(KnobList* list, KeyArg key)
{
    if (list == nullptr || list->items == nullptr)
        return -1;
    const int32_t count = KnobCount(*list);
    if (list->position >= count)
        list->position = 0;
    const int32_t itemId = count > 0 ? KnobEntryId(*list, list->position) : -1;
    const MenuItemDef* target = FindItem(itemId);
    const uint64_t flags = target ? target->flags : 0;
    const bool editing = list->editing != 0;

    if (key.code >= menu_key::kSoftKey1 && key.code <= menu_key::kSoftKey6) {
        // Flips bit 0 of the word from GetMenuFlags rather than the list's own toggle: a low byte
        // of 3, toggle and editing both set, gives 0 and ends editing.
        list->toggle = static_cast<uint16_t>(((GetMenuFlags() & 0xFFu) + 1) & 1u);
        if (list->toggle == 0)
            list->StopEditing();
    } else if (key.code == menu_key::kSelectLeft || key.code == menu_key::kSelectRight) {
        // Left walks the list back and the options forward; right the other way.
        const int32_t direction = key.code == menu_key::kSelectLeft ? -1 : 1;
        const int32_t steps = StepsOf(key);
        if (!editing) {
            MoveKnobPosition(*list, count, direction, std::max(steps, 0));
        } else if (menu_flag::Has(flags, menu_flag::kKnobActive)) {
            // A knob-active item gets the turn through its handlers; other items move the list's
            // cursor, and their value is stored only in KnobSelect.
            CallKnobHandlers(itemId, key);
        } else if (target != nullptr) {
            list->cursor = static_cast<int16_t>(StepOptionCursor(list->cursor, -direction * steps,
                                                                 static_cast<int32_t>(target->optionCount),
                                                                 target->disabledOptions));
        }
    } else if (key.code == menu_key::kSelect) {
        KnobSelect(*list, itemId, key);
    } else if (key.code == menu_key::kPause) {
        // Hold can be switched only while an item with kHold is being edited. As long as it is
        // set, KnobSelect passes kSelect on instead of ending the edit.
        if (editing && menu_flag::Has(flags, menu_flag::kHold)) {
            list->hold = static_cast<int16_t>(list->hold ^ 1);
            CallKnobHandlers(itemId, key);
        }
    } else if (key.code == menu_key::kLeft || key.code == menu_key::kRight) {
        if (editing && TakesNumberEntry(flags))
            CallKnobHandlers(itemId, key);
    }
    PublishKnobState(*list, count);
    return 0;
}

// For a knob-active item kSelect just switches editing on and off. For others the first press
// copies the value to the cursor and the second stores the cursor in the item. The handlers get
// kApply at both the start and the end of editing.
void MenuModel::KnobSelect(KnobList& list, int32_t itemId, KeyArg key)
{
    const uint64_t flags = GetItemFlags(itemId);
    if (list.hold != 0) {
        CallKnobHandlers(itemId, key);
    } else {
        const bool wasEditing = list.editing != 0;
        if (menu_flag::Has(flags, menu_flag::kKnobActive)) {
            list.editing = wasEditing ? 0 : 1;
        } else if (!wasEditing) {
            list.cursor = static_cast<int16_t>(GetItemValue(itemId));
            list.editing = 1;
        } else {
            SetItemValue(itemId, static_cast<uint16_t>(list.cursor));
            list.editing = 0;
        }
        if (list.editing != 0 && !wasEditing && menu_flag::Has(flags, menu_flag::kHold))
            list.pauseEnabled = 1;
        if (list.editing == 0 && wasEditing)
            list.pauseEnabled = 0;
        CallKnobHandlers(itemId, KeyArg{menu_key::kApply, 1, 0});
    }
    // Read again: the handlers may have switched the item to number entry.
    const bool entry = list.hold == 0 && list.editing == 1 && TakesNumberEntry(GetItemFlags(itemId));
    list.entryFlag = entry ? 1 : 0;
}

void MenuModel::PublishKnobState(KnobList& list, int32_t count)
{
    if (list.position >= count)
        list.position = 0;
    MenuItemDef* item = MutableItem(count > 0 ? KnobEntryId(list, list.position) : -1);
    const auto options = static_cast<int32_t>(item ? item->optionCount : 0);
    // Wraps a cursor that lies outside the options: with 4 options, -1 becomes 3 and 4 becomes 0.
    if (list.cursor < 0)
        list.cursor = static_cast<int16_t>(options - 1);
    else if (list.cursor >= options)
        list.cursor = 0;
    if (item != nullptr && menu_flag::Has(item->flags, menu_flag::kKnobActive))
        WriteFlags(*item, item->flags | menu_flag::kKnobSelected);
    // The list is kept by pointer and read again by the KnobItem queries, so its owner must keep
    // it alive as long as they may be called.
    knobList_ = &list;
    if (block_ == nullptr)
        return;
    const auto lock = LockForWrite();
    // Bit 0 holds the toggle, bit 1 editing, bits 8 to 15 the position, then from bit 16 the count
    // and from bit 24 the cursor's low byte. Toggle 1, editing 1, position 2, count 5 and cursor 3
    // give 0x03050203.
    block_->menuFlags = (list.toggle & 1u) | ((static_cast<uint32_t>(list.editing) & 1u) << 1) |
                        (uint32_t{list.position} << 8) | (static_cast<uint32_t>(count) << 16) |
                        (static_cast<uint32_t>(static_cast<uint8_t>(list.cursor)) << 24);
    block_->knobItems = list.items;
}

int32_t MenuModel::KnobListSize() const
{
    return knobList_ && knobList_->items ? KnobCount(*knobList_) : 0;
}

bool MenuModel::KnobItemEnabled(int32_t index) const
{
    // The range test must come first: KnobListSize is 0 without a list, so knobList_ is not
    // dereferenced then.
    return index >= 0 && index < KnobListSize() && KnobEntryEnabled(*knobList_, index);
}

const MenuItemDef* MenuModel::KnobItemAtPosition() const
{
    // The position is checked against a fresh count, since the list may have been shortened after
    // it was published.
    if (knobList_ == nullptr || knobList_->position >= KnobListSize())
        return nullptr;
    return FindItem(KnobEntryId(*knobList_, knobList_->position));
}

int32_t MenuModel::KnobItemOptionCount() const
{
    const MenuItemDef* item = KnobItemAtPosition();
    return item ? static_cast<int32_t>(item->optionCount) : kNoKnobList;
}

bool MenuModel::KnobItemActive() const
{
    const MenuItemDef* item = KnobItemAtPosition();
    return item != nullptr && menu_flag::Has(item->flags, menu_flag::kKnobActive) &&
           !menu_flag::Has(item->flags, menu_flag::kHidden);
}
