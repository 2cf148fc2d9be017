/*
 * Turns item ids into pages and slots of the bound block, keeps the current and saved page, and
 * calls the handlers stored there. FindItem and CurrentPageDef do the bounds checks for much of
 * this code and hand back null, which callers turn into their own failure value. SetPage runs in a
 * fixed order: block first, then the parameter store, then the knob marks of the page it left.
 * Writes go through LockForWrite, one short scope each.
 */
#include "framework/menu/menu_model.h"

#include "core/store/param_store.h"
#include "framework/tasks/page_menus.h"

int32_t MenuModel::GetPage() const
{
    return block_ ? block_->currentPage : 0;
}

int32_t MenuModel::GetLastPage() const
{
    return block_ ? block_->lastPage : 0;
}

// Without an owner or a lock the result is empty and the caller writes unlocked. Callers must keep
// it in a named local: a discarded optional ends its guard at once.
std::optional<SemLockGuard> MenuModel::LockForWrite() const
{
    if (owner_ == nullptr || owner_->menuLock == nullptr)
        return std::nullopt;
    return std::optional<SemLockGuard>(std::in_place, *owner_->menuLock);
}

const MenuItemDef* MenuModel::FindItem(int32_t itemId) const
{
    if (block_ == nullptr || itemId < 0 || itemId >= kMenuItemCount)
        return nullptr;
    // Id 17 is page 17 / 7 = 2, slot 17 % 7 = 3.
    return &block_->pages[static_cast<size_t>(itemId / kItemsPerMenuPage)]
                .items[static_cast<size_t>(itemId % kItemsPerMenuPage)];
}

int32_t MenuModel::SetPage(int32_t itemId)
{
    if (block_ == nullptr || itemId < 0 || itemId >= kMenuItemCount)
        return -1;
    const int32_t page = itemId / kItemsPerMenuPage;
    // Read under the same lock as the write, so it is the page this call really replaced. The
    // scope ends before ClearKnobMarksOfShownItems, which takes the lock again.
    int32_t leftPage;
    {
        const auto lock = LockForWrite();
        leftPage = block_->currentPage;
        block_->currentPage = static_cast<int16_t>(page);
    }
    if (owner_ != nullptr && owner_->params != nullptr)
        owner_->params->PutU8(kParamMenuPage, static_cast<uint8_t>(page));
    ClearKnobMarksOfShownItems(leftPage);
    return page;
}

// Relies on SetPage having checked the block. The page number comes from the block itself, so it
// is range-checked before it indexes; hidden items keep their mark.
void MenuModel::ClearKnobMarksOfShownItems(int32_t page)
{
    if (page < 0 || page >= kMenuPageCount)
        return;
    for (MenuItemDef& item : block_->pages[static_cast<size_t>(page)].items) {
        const auto low = static_cast<uint32_t>(item.flags);
        if (low == 0 || (low & menu_flag::kShown) == 0)
            continue;
        // The flags are rewritten from their low word alone, sign-extended: the high word
        // becomes 0, or all ones when bit 31 is set.
        const auto cleared = static_cast<int32_t>(low & ~static_cast<uint32_t>(menu_flag::kKnobActive));
        const auto lock = LockForWrite();
        item.flags = static_cast<uint64_t>(static_cast<int64_t>(cleared));
    }
}

// The cast is legal because block_ points to a non-const block; only the lookup adds const.
MenuItemDef* MenuModel::MutableItem(int32_t itemId)
{
    return const_cast<MenuItemDef*>(FindItem(itemId));
}

MenuPageDef* MenuModel::CurrentPageDef() const
{
    if (block_ == nullptr || block_->currentPage < 0 || block_->currentPage >= kMenuPageCount)
        return nullptr;
    return &block_->pages[static_cast<size_t>(block_->currentPage)];
}

MenuModel* MenuModel::OtherMenu(int32_t taskId) const
{
    return owner_ != nullptr && owner_->pages != nullptr ? owner_->pages->MenuOfPage(taskId) : nullptr;
}

int32_t MenuModel::SavePage()
{
    if (block_ == nullptr)
        return 0;
    const auto lock = LockForWrite();
    block_->savedPage = block_->currentPage;
    return block_->savedPage;
}

int32_t MenuModel::GetSavedPage() const
{
    return block_ ? block_->savedPage : 0;
}

int32_t MenuModel::PageOfItem(int32_t itemId)
{
    return itemId >= 0 && itemId < kMenuItemCount ? itemId / kItemsPerMenuPage : -1;
}

// Locks through the other menu's owner record, and unlike SetPage leaves the knob marks of the
// page being left.
int32_t MenuModel::SetOtherTaskPage(int32_t taskId, int32_t itemId)
{
    MenuModel* other = OtherMenu(taskId);
    const int32_t page = PageOfItem(itemId);
    if (other == nullptr || other->block_ == nullptr || page < 0)
        return -1;
    const auto lock = other->LockForWrite();
    other->block_->currentPage = static_cast<int16_t>(page);
    return page;
}

const char16_t* MenuModel::GetPageTitle() const
{
    const MenuPageDef* page = CurrentPageDef();
    return page ? page->titleText : nullptr;
}

int32_t MenuModel::GetPageWord(int32_t page) const
{
    if (block_ == nullptr || page < 0 || page >= kMenuPageCount)
        return -1;
    return block_->pages[static_cast<size_t>(page)].pageWord;
}

// A page word of 0x1234 gives high 0x12 and low 0x34. On -1 neither output is touched.
int32_t MenuModel::GetPageWordBytes(uint8_t& high, uint8_t& low) const
{
    const MenuPageDef* page = CurrentPageDef();
    if (page == nullptr)
        return -1;
    high = static_cast<uint8_t>(page->pageWord >> 8);
    low = static_cast<uint8_t>(page->pageWord);
    return 0;
}

// No menu lock is taken around the call, so a handler can use the setters that take it.
void MenuModel::CallItemHandler(int32_t itemId, KeyArg key) const
{
    const MenuItemDef* item = FindItem(itemId);
    if (item != nullptr && item->handler != nullptr)
        item->handler(key);
}

void MenuModel::CallPageHandler(int32_t page, KeyArg key) const
{
    if (block_ == nullptr || page < 0 || page >= kMenuPageCount)
        return;
    const MenuHandler handler = block_->pages[static_cast<size_t>(page)].pageHandler;
    if (handler != nullptr)
        handler(key);
}
