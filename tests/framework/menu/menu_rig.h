#pragma once
// A menu model over a heap block, with the menu lock, the parameter store and the task
// manager of PageRig, and item and page handlers that record their calls.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/menu/menu_model.h"
#include "framework/tasks/page_rig.h"

struct HandlerCall {
    std::string who;  // "item<n>" or "page<n>"
    KeyArg key;
};

inline std::vector<HandlerCall>& HandlerCalls()
{
    static std::vector<HandlerCall> calls;
    return calls;
}

template <int N>
void RecordItem(KeyArg key)
{
    HandlerCalls().push_back({"item" + std::to_string(N), key});
}

template <int N>
void RecordPage(KeyArg key)
{
    HandlerCalls().push_back({"page" + std::to_string(N), key});
}

// Only the callers' names, in order.
inline std::vector<std::string> HandlerNames()
{
    std::vector<std::string> names;
    for (const HandlerCall& call : HandlerCalls())
        names.push_back(call.who);
    return names;
}

class MenuRig : public PageRig {
protected:
    MenuRig()
    {
        block_->lastPage = 3;
        menu_.Init(&owner_);
        menu_.BindBlock(block_.get());
        HandlerCalls().clear();
    }

    MenuItemDef& Item(int32_t itemId)
    {
        return block_->pages[static_cast<size_t>(itemId / kItemsPerMenuPage)]
            .items[static_cast<size_t>(itemId % kItemsPerMenuPage)];
    }

    // A list item of `options` options stored as u8 under `paramId`.
    MenuItemDef& ListItem(int32_t itemId, uint32_t options, uint16_t paramId = kItemNotStored)
    {
        MenuItemDef& item = Item(itemId);
        item.flags = 0x2000'0006;
        item.storageType = menu_storage::kU8;
        item.optionCount = options;
        item.paramId = paramId;
        return item;
    }

    MenuOwner owner_{&menuLock_, tasks_.get(), params_.get()};
    std::unique_ptr<MenuBlock> block_ = std::make_unique<MenuBlock>();
    MenuModel menu_;
};
