#pragma once
// A page's static item table: one row an item, written into the page's MenuBlock at start-up.

#include <cstdint>
#include <span>
#include <string_view>

#include "framework/menu/menu_block.h"

struct MenuItemRow {
    int32_t itemId;  // menu page * 7 + slot
    std::string_view label;
    uint64_t flags;
    uint32_t storage;
    uint32_t options;
    uint16_t param;
    MenuHandler handler;
    MenuValue value = 0;
};

// Each row replaces the item at its page and slot; a label longer than the field is cut so
// that it stays NUL-ended. Rows outside the block are a table fault and are skipped.
void FillMenuItems(MenuBlock& block, std::span<const MenuItemRow> rows);
