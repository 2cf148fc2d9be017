// Item values, flags, option counts and masks, texts, and the menu-wide flags word.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <optional>

#include "core/store/param_store.h"
#include "core/util/le_bytes.h"
#include "framework/menu/menu_keys.h"
#include "framework/menu/menu_model.h"

namespace {

constexpr uint64_t kBadItemFlags = ~uint64_t{0};
constexpr size_t kValueBytes = sizeof(MenuValue);
constexpr size_t kPageValueBytes = kItemsPerMenuPage * kValueBytes;

// Bytes of pages 0..last of the block, or nothing for a null block.
std::optional<size_t> ValueBytesOf(const MenuBlock* block)
{
    if (block == nullptr)
        return std::nullopt;
    // lastPage is an index, so 2 means 3 pages and 168 bytes. It is capped at the block's last
    // page, and -1 gives 0 bytes, which is a valid empty menu and not an error.
    const int32_t pages = std::min<int32_t>(block->lastPage, kMenuPageCount - 1) + 1;
    return pages > 0 ? static_cast<size_t>(pages) * kPageValueBytes : 0;
}

}  // namespace

const char16_t* MenuModel::GetItemText(int32_t itemId) const
{
    const MenuItemDef* item = FindItem(itemId);
    return item ? item->text : nullptr;
}

const ItemOptionNode* MenuModel::GetItemTextNodes(int32_t itemId) const
{
    const MenuItemDef* item = FindItem(itemId);
    return item ? item->textLines : nullptr;
}

const ItemOptionNode* MenuModel::GetItemOptions(int32_t itemId) const
{
    const MenuItemDef* item = FindItem(itemId);
    return item ? item->options : nullptr;
}

// Item 17 sits in slot 3 and gives key 36. Slots 5 and 6 give 38 and 39, which KeyToItem does not
// turn back into items.
int32_t MenuModel::ItemToKey(int32_t itemId)
{
    return PageOfItem(itemId) < 0 ? -1 : menu_key::kSoftKey1 + itemId % kItemsPerMenuPage;
}

int32_t MenuModel::KeyToItem(int32_t page, int32_t code)
{
    if (page < 0 || page >= kMenuPageCount || code < menu_key::kSoftKey1 || code > menu_key::kSoftKey5)
        return -1;
    // Page 2 with key 36 gives 14 + 36 - 33 = 17.
    return page * kItemsPerMenuPage + code - menu_key::kSoftKey1;
}

int32_t MenuModel::KeyToItem(int32_t code) const
{
    return block_ ? KeyToItem(block_->currentPage, code) : -1;
}

// The failure value 0xFFFF is also one an item can hold, so a caller that must tell them apart has
// to check the id first.
MenuValue MenuModel::GetItemValue(int32_t itemId) const
{
    const MenuItemDef* item = FindItem(itemId);
    return item ? item->value : kBadItemValue;
}

// Points into the block, so later writes show through it; it is usable only as long as the block
// is.
const MenuValue* MenuModel::GetItemValuePtr(int32_t itemId) const
{
    const MenuItemDef* item = FindItem(itemId);
    return item ? &item->value : nullptr;
}

MenuValue MenuModel::GetOtherItemValue(int32_t taskId, int32_t itemId) const
{
    const MenuModel* other = OtherMenu(taskId);
    return other ? other->GetItemValue(itemId) : kBadItemValue;
}

// Holds the lock for the one assignment only, so callers can go on to code that locks again.
void MenuModel::WriteValue(MenuItemDef& item, MenuValue value)
{
    const auto lock = LockForWrite();
    item.value = value;
}

void MenuModel::WriteFlags(MenuItemDef& item, uint64_t flags)
{
    const auto lock = LockForWrite();
    item.flags = flags;
}

// Narrows to the storage type: 0x1FF in a U8 item is stored as 0xFF, while the menu keeps 0x1FF.
void MenuModel::MirrorToStore(const MenuItemDef& item, MenuValue value)
{
    if (item.paramId == kItemNotStored || owner_ == nullptr || owner_->params == nullptr)
        return;
    ParamStore& params = *owner_->params;
    switch (item.storageType) {
    case menu_storage::kU8:
        params.PutU8(item.paramId, static_cast<uint8_t>(value));
        break;
    case menu_storage::kI16:
        params.PutI16(item.paramId, static_cast<int16_t>(value));
        break;
    case menu_storage::kU32:
        params.PutU32(item.paramId, static_cast<uint32_t>(value));
        break;
    case menu_storage::kF64:
        // The value of an f64 item is the double's bits, so it is reinterpreted and not converted
        // as a number.
        params.PutF64(item.paramId, std::bit_cast<double>(value));
        break;
    default:
        break;  // types 3 and 4 live only in the menu
    }
}

MenuValue MenuModel::SetItemValue(int32_t itemId, MenuValue value)
{
    MenuItemDef* item = MutableItem(itemId);
    if (item == nullptr)
        return kBadItemValue;
    // The block is written first and the lock is free again before the parameter store is called.
    // The value returned is the full one, not the narrowed one that was stored.
    WriteValue(*item, value);
    MirrorToStore(*item, value);
    return value;
}

MenuValue MenuModel::SetOtherItemValue(int32_t taskId, int32_t itemId, MenuValue value)
{
    MenuModel* other = OtherMenu(taskId);
    return other ? other->SetItemValue(itemId, value) : kBadItemValue;
}

// A bad id gives 0xFFFF here but 0 from GetValueHigh, because both take their half of
// kBadItemValue.
uint32_t MenuModel::GetValueLow(int32_t itemId) const
{
    return static_cast<uint32_t>(GetItemValue(itemId));
}

uint32_t MenuModel::GetValueHigh(int32_t itemId) const
{
    return static_cast<uint32_t>(GetItemValue(itemId) >> 32);
}

int32_t MenuModel::SetValueLow(int32_t itemId, uint32_t word)
{
    MenuItemDef* item = MutableItem(itemId);
    if (item == nullptr)
        return -1;
    // The word is zero-extended, which is what clears the upper half: 0x100000002 set to 5 becomes
    // 5.
    WriteValue(*item, word);
    return 0;
}

int32_t MenuModel::SetValueHigh(int32_t itemId, uint32_t word)
{
    MenuItemDef* item = MutableItem(itemId);
    if (item == nullptr)
        return -1;
    // Widened before the shift, since shifting a 32-bit word by 32 is undefined.
    WriteValue(*item, MenuValue{word} << 32);
    return 0;
}

uint64_t MenuModel::GetItemFlags(int32_t itemId) const
{
    const MenuItemDef* item = FindItem(itemId);
    return item ? item->flags : kBadItemFlags;
}

int32_t MenuModel::SetItemFlags(int32_t itemId, uint64_t flags)
{
    MenuItemDef* item = MutableItem(itemId);
    if (item == nullptr)
        return -1;
    WriteFlags(*item, flags);
    return 0;
}

uint64_t MenuModel::GetOtherItemFlags(int32_t taskId, int32_t itemId) const
{
    const MenuModel* other = OtherMenu(taskId);
    return other ? other->GetItemFlags(itemId) : kBadItemFlags;
}

int32_t MenuModel::SetOtherItemFlags(int32_t taskId, int32_t itemId, int32_t flags)
{
    MenuModel* other = OtherMenu(taskId);
    // Flags with bit 31 set fill the high word with ones: 0x80000000 becomes 0xFFFFFFFF80000000.
    return other ? other->SetItemFlags(itemId, static_cast<uint64_t>(int64_t{flags})) : -1;
}

int32_t MenuModel::GetOptionCount(int32_t itemId) const
{
    const MenuItemDef* item = FindItem(itemId);
    return item ? static_cast<int32_t>(item->optionCount) : -1;
}

// Negative counts are refused, so a count set here can't be mistaken for GetOptionCount's -1.
int32_t MenuModel::SetOptionCount(int32_t itemId, int32_t count)
{
    MenuItemDef* item = MutableItem(itemId);
    if (item == nullptr || count < 0)
        return -1;
    const auto lock = LockForWrite();
    item->optionCount = static_cast<uint32_t>(count);
    return count;
}

int32_t MenuModel::SetOtherOptionCount(int32_t taskId, int32_t itemId, int32_t count)
{
    MenuModel* other = OtherMenu(taskId);
    return other ? other->SetOptionCount(itemId, count) : -1;
}

int64_t MenuModel::GetOptionMask(int32_t itemId) const
{
    const MenuItemDef* item = FindItem(itemId);
    // Widened to 64 bits so that a mask with all 32 bits set reads as 4294967295 and stays
    // distinct from -1.
    return item ? int64_t{item->disabledOptions} : -1;
}

int32_t MenuModel::SetOptionMask(int32_t itemId, uint32_t mask)
{
    MenuItemDef* item = MutableItem(itemId);
    if (item == nullptr)
        return -1;
    const auto lock = LockForWrite();
    item->disabledOptions = mask;
    return 0;
}

int32_t MenuModel::SetOtherOptionMask(int32_t taskId, int32_t itemId, uint32_t mask)
{
    MenuModel* other = OtherMenu(taskId);
    return other ? other->SetOptionMask(itemId, mask) : -1;
}

// Returns its argument even without a block, so the result does not show that anything was
// written.
uint32_t MenuModel::SetMenuFlags(uint32_t flags)
{
    if (block_ != nullptr) {
        const auto lock = LockForWrite();
        block_->menuFlags = flags;
    }
    return flags;
}

uint32_t MenuModel::GetMenuFlags() const
{
    return block_ ? block_->menuFlags : 0;
}

void MenuModel::ClearMenuFlagsLow()
{
    if (block_ == nullptr)
        return;
    // Taken before the read, so the read and the write back form one step under the lock. Flags of
    // 0x1234 become 0x1200.
    const auto lock = LockForWrite();
    block_->menuFlags &= ~0xFFu;
}

const int32_t* MenuModel::GetKnobItems() const
{
    return block_ ? block_->knobItems : nullptr;
}

int32_t MenuModel::IndexOfValue(std::span<const int16_t> values, int32_t from, int32_t to, int16_t value)
{
    // Compared in 64 bits, so a large size is not cut before the smaller bound is picked. A
    // negative from starts at 0, and an empty range falls through to -1.
    const int32_t end = std::min<int64_t>(to, static_cast<int64_t>(values.size()));
    for (int32_t i = std::max(from, 0); i < end; ++i) {
        if (values[static_cast<size_t>(i)] == value)
            return i;
    }
    return -1;
}

int32_t MenuModel::CopyTextToWide(const char* text, std::span<char16_t> out)
{
    if (text == nullptr || out.empty())
        return -1;
    size_t copied = 0;
    // The + 1 keeps room for the closing 0: "ABCDE" into 4 places copies 3 characters and returns
    // 3. A single place gets just the 0.
    for (; copied + 1 < out.size() && text[copied] != '\0'; ++copied)
        out[copied] = static_cast<char16_t>(static_cast<unsigned char>(text[copied]));
    // Going through unsigned char keeps bytes from 0x80 up positive where char is signed: 0xE9
    // widens to 0x00E9 and not to 0xFFE9. The loop stops with this index still inside the buffer.
    out[copied] = u'\0';
    return static_cast<int32_t>(copied);
}

int32_t MenuModel::SaveValues(const MenuBlock* block, std::span<uint8_t> out)
{
    const std::optional<size_t> bytes = ValueBytesOf(block);
    // The size is checked before the first store, so a buffer that is too small is left untouched.
    if (!bytes || out.size() < *bytes)
        return -1;
    for (size_t at = 0; at < *bytes; at += kValueBytes) {
        // Offset 136 is value 17, which is page 2, slot 3.
        const size_t item = at / kValueBytes;
        StoreLe<uint64_t>(out, at, block->pages[item / kItemsPerMenuPage].items[item % kItemsPerMenuPage].value);
    }
    return static_cast<int32_t>(*bytes);
}

// The length comes from the block's own lastPage and not from the data, so the block needs its
// page count before this call. Shorter input is refused with no value changed, and extra bytes are
// ignored. The values are not mirrored to the parameter store.
int32_t MenuModel::LoadValues(MenuBlock* block, std::span<const uint8_t> in)
{
    const std::optional<size_t> bytes = ValueBytesOf(block);
    if (!bytes || in.size() < *bytes)
        return -1;
    // One lock covers the whole loop, so the values are assigned directly; WriteValue would take
    // the lock a second time.
    const auto lock = LockForWrite();
    for (size_t at = 0; at < *bytes; at += kValueBytes) {
        const size_t item = at / kValueBytes;
        block->pages[item / kItemsPerMenuPage].items[item % kItemsPerMenuPage].value = LoadLe<uint64_t>(in, at);
    }
    return static_cast<int32_t>(*bytes);
}
