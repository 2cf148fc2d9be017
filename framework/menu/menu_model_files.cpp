// Loading a page's menu file: the texts of its titles, labels and options, and on the first
// load the items' stored values.

#include <algorithm>
#include <bit>
#include <functional>

#include "core/store/param_store.h"
#include "framework/menu/menu_model.h"
#include "framework/menu/menu_text_parser.h"
#include "framework/menu/utf16_text_file.h"

namespace {

// Masks for the part of a value that a storage type owns; the bits above it are kept when a stored
// value is merged in.
constexpr MenuValue kLow16 = 0xFFFF;
constexpr MenuValue kLowWord = 0xFFFF'FFFF;

}  // namespace

int32_t MenuModel::LoadMenuFile(const char* path, MenuBlock* block)
{
    return LoadTexts(path, block, TextMode::kLoad);
}

int32_t MenuModel::ReloadMenuText(const char* path, MenuBlock* block)
{
    return LoadTexts(path, block, TextMode::kReload);
}

// Each step that can fail comes before ForgetFileTexts, which is why a failed load leaves the
// earlier texts in place. The new block stays bound even then.
int32_t MenuModel::LoadTexts(const char* path, MenuBlock* block, TextMode mode)
{
    if (path == nullptr || block == nullptr)
        return -1;
    // Bound first, so that a page whose file is missing still has its values and flags.
    BindBlock(block);
    Utf16TextFile file = ReadUtf16TextFile(path);
    if (file.status != Utf16ReadStatus::kOk)
        return -1;
    // A file read with kOk must hold at least its closing NUL, since size() - 1 would wrap on an
    // empty vector.
    const std::span<const char16_t> text(file.units.data(), file.units.size() - 1);  // without the NUL
    const MenuTextParse parsed = ParseMenuText(text);
    if (!parsed.complete)
        return -1;
    // Must run while text_ still holds the old buffer, because its address range decides which
    // pointers are dropped.
    ForgetFileTexts();
    text_ = std::move(file.units);  // the parse's pointers stay valid: a move keeps the storage
    textBlock_ = block;
    ApplyParsedMenu(parsed, mode);
    return 0;
}

// Works on textBlock_, the block filled by the last load, which may differ from the one just
// bound. Titles and labels that point outside the old buffer, such as ones set by other code, are
// kept.
void MenuModel::ForgetFileTexts()
{
    if (textBlock_ != nullptr) {
        // std::less orders pointers into unrelated arrays, where the built-in comparison gives no
        // specified result.
        const std::less<const char16_t*> before;
        const char16_t* begin = text_.data();
        const char16_t* end = text_.data() + text_.size();
        const auto forget = [&](const char16_t*& text) {
            if (text != nullptr && !before(text, begin) && before(text, end))
                text = nullptr;
        };
        for (MenuPageDef& page : textBlock_->pages) {
            forget(page.titleText);
            for (MenuItemDef& item : page.items) {
                forget(item.text);
                // Cleared without a range test: the chains may use nodes from nodes_, which is
                // emptied below, wherever their text lies.
                item.textLines = nullptr;
                item.options = nullptr;
            }
        }
    }
    // Bound data outlives the texts; it goes back as the item's only option.
    for (BoundData& bound : boundData_) {
        // The next pointer may lead into nodes_, so it is cut before those nodes go. MutableItem
        // looks in the newly bound block, so bound data follows the model to that block.
        bound.node.next = nullptr;
        if (MenuItemDef* item = MutableItem(bound.itemId))
            item->options = &bound.node;
    }
    nodes_.clear();
    text_.clear();
    textBlock_ = nullptr;
}

// Builds from the last text to the first, so each new node can point at the one made before it.
// For A, B, C the nodes are made as C, B, A and the head is A; an empty list gives null.
const ItemOptionNode* MenuModel::ChainOf(std::span<const char16_t* const> texts)
{
    const ItemOptionNode* head = nullptr;
    for (auto text = texts.rbegin(); text != texts.rend(); ++text)
        head = &nodes_.emplace_back(ItemOptionNode{*text, head});
    return head;
}

ItemOptionNode* MenuModel::BoundNodeOf(int32_t itemId)
{
    const auto found = std::find_if(boundData_.begin(), boundData_.end(),
                                    [&](const BoundData& bound) { return bound.itemId == itemId; });
    return found != boundData_.end() ? &found->node : nullptr;
}

void MenuModel::ApplyParsedMenu(const MenuTextParse& parsed, TextMode mode)
{
    for (size_t p = 0; p < parsed.pages.size(); ++p) {
        const ParsedMenuPage& source = parsed.pages[p];
        MenuPageDef& page = block_->pages[p];
        page.titleText = source.title;
        for (size_t s = 0; s < source.slots.size(); ++s) {
            const ParsedMenuSlot& slot = source.slots[s];
            // A kept slot is skipped whole: its option count stays and its stored value is not
            // read, even on a first load.
            if (slot.keep)
                continue;
            MenuItemDef& item = page.items[s];
            const auto itemId = static_cast<int32_t>(p * kItemsPerMenuPage + s);
            item.text = slot.label;
            item.textLines = ChainOf(slot.lines);
            item.options = ChainOf(slot.options);
            // With options A, B, C and bound data D the chain becomes D, B, C. The count below
            // stays 3, as it is taken from the parsed list and not from the chain.
            if (ItemOptionNode* bound = BoundNodeOf(itemId)) {
                // The bound data takes the first option's place.
                bound->next = item.options ? item.options->next : nullptr;
                item.options = bound;
            }
            {
                const auto lock = LockForWrite();
                item.optionCount = static_cast<uint32_t>(slot.options.size());
            }
            // ReadStoredValue locks through WriteValue, so the scope above has to be closed by
            // now.
            if (mode == TextMode::kLoad)
                ReadStoredValue(item);
        }
    }
    // Four parsed pages give a last page of 3, and none gives -1. The current page returns to 0 on
    // a reload too, but parameter 92 is not written, so the stored page survives the load.
    const auto lock = LockForWrite();
    block_->lastPage = static_cast<int16_t>(static_cast<int32_t>(parsed.pages.size()) - 1);
    block_->currentPage = 0;
}

// Merges the stored number into the low bits of the present value. An item without a parameter
// gets those bits cleared instead, or the whole value when it is f64.
void MenuModel::ReadStoredValue(MenuItemDef& item)
{
    MenuValue value = item.value;
    if (item.paramId == kItemNotStored) {
        if (item.storageType == menu_storage::kF64)
            value = 0;
        else
            value &= ~(item.storageType == menu_storage::kU32 ? kLowWord : kLow16);
    } else if (owner_ != nullptr && owner_->params != nullptr) {
        ParamStore& params = *owner_->params;
        switch (item.storageType) {
        case menu_storage::kU8:
            // The low 16 bits are replaced even for one byte: 0x12345678 with a stored 5 becomes
            // 0x12340005.
            value = (value & ~kLow16) | params.GetU8(item.paramId);
            break;
        case menu_storage::kI16:
            // The uint16_t step stops sign extension: a stored -1 becomes 0xFFFF in the low bits
            // and leaves the upper ones alone.
            value = (value & ~kLow16) | static_cast<uint16_t>(params.GetI16(item.paramId));
            break;
        case menu_storage::kU32:
            value = (value & ~kLowWord) | params.GetU32(item.paramId);
            break;
        case menu_storage::kF64:
            // An f64 item keeps the double's bit pattern in its value, so nothing of the old value
            // remains.
            value = std::bit_cast<MenuValue>(params.GetF64(item.paramId));
            break;
        default:
            value &= ~kLowWord;
            break;
        }
    } else {
        return;  // no parameter store to read from
    }
    WriteValue(item, value);
}

// Keeps the pointer and does not copy the text, so the caller's buffer must outlive the binding.
// Binding the same item again reuses its node and only swaps the text.
int32_t MenuModel::BindItemData(int32_t itemId, const char16_t* data)
{
    MenuItemDef* item = MutableItem(itemId);
    if (item == nullptr || data == nullptr)
        return -1;
    ItemOptionNode* bound = BoundNodeOf(itemId);
    if (bound == nullptr)
        bound = &boundData_.emplace_back(BoundData{itemId, ItemOptionNode{nullptr, nullptr}}).node;
    bound->text = data;
    if (item->options != bound) {
        // The bound node replaces the first option and takes over the rest of its chain. An item
        // without options gets a chain of one; optionCount is not changed.
        bound->next = item->options ? item->options->next : nullptr;
        item->options = bound;
    }
    return 0;
}
