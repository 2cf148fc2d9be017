#pragma once
// A readout rig with a menu model over a block of its own, item texts and option lists the
// test sets, and the soft menu shown.

#include <deque>
#include <memory>
#include <vector>

#include "framework/menu/menu_model.h"
#include "readout_rig.h"

struct MenuWidgetRig : ReadoutRig {
    MenuWidgetRig()
    {
        block->lastPage = 1;
        menu.BindBlock(block.get());
        state->ToggleMenuShown();
    }

    MenuItemDef& Item(int itemId)
    {
        return block->pages[static_cast<size_t>(itemId / kItemsPerMenuPage)]
            .items[static_cast<size_t>(itemId % kItemsPerMenuPage)];
    }

    MenuItemDef& AddItem(int itemId, uint64_t flags, const char16_t* label)
    {
        MenuItemDef& item = Item(itemId);
        item.flags = flags;
        item.text = label;
        return item;
    }

    void SetOptions(int itemId, const std::vector<const char16_t*>& texts)
    {
        const ItemOptionNode* next = nullptr;
        for (auto text = texts.rbegin(); text != texts.rend(); ++text)
            next = &nodes.emplace_back(ItemOptionNode{*text, next});
        Item(itemId).options = next;
        Item(itemId).optionCount = static_cast<uint32_t>(texts.size());
    }

    std::unique_ptr<MenuBlock> block = std::make_unique<MenuBlock>();
    MenuModel menu;
    std::deque<ItemOptionNode> nodes;
};
