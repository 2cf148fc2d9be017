// The Default page's menu: "Sure" and "Cancel", and the DEFAULT key's page handler.

#include <algorithm>

#include "framework/menu/menu_block.h"
#include "pages/default/default_page.h"

namespace {

constexpr uint64_t kButton = 0x1;
constexpr uint64_t kBlankSlot = 0x2000000;
constexpr int32_t kSureSlot = 0;
constexpr int32_t kCancelSlot = 1;
constexpr int32_t kLastSlot = 6;

// Adapts a page method to the plain function pointer a menu item stores. The page is looked up on
// each call, so a key that arrives while none is bound does nothing.
template <void (TaskForDefault::*Handler)(KeyArg)>
void Call(KeyArg key)
{
    if (TaskForDefault* page = BoundDefaultPage())
        (page->*Handler)(key);
}

void SetButton(MenuItemDef& item, std::string_view label, MenuHandler handler)
{
    std::copy(label.begin(), label.end(), item.label);
    item.flags = kButton;
    item.storageType = menu_storage::kU8;
    item.paramId = kItemNotStored;
    item.handler = handler;
}

}  // namespace

std::unique_ptr<MenuBlock> MakeDefaultMenuBlock()
{
    auto block = std::make_unique<MenuBlock>();
    block->lastPage = 0;
    // The count of 8 is the seven letters plus the terminating NUL, so a changed name needs a
    // changed count.
    std::copy_n("Default", 8, block->name);
    MenuPageDef& page = block->pages[0];
    std::copy_n("Default", 8, page.title);
    page.pageHandler = &Call<&TaskForDefault::OnPage>;
    SetButton(page.items[kSureSlot], "Sure", &Call<&TaskForDefault::RestoreFactoryDefaults>);
    SetButton(page.items[kCancelSlot], "Cannel", &Call<&TaskForDefault::OnCancel>);
    // Slots 2 to 5 stay as make_unique built them; only slot 6 gets the blank flag.
    page.items[kLastSlot].flags = kBlankSlot;
    page.items[kLastSlot].paramId = kItemNotStored;
    return block;
}
