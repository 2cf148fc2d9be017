#pragma once
// The menu data of a page: up to 60 menu pages of 7 items, each item one setting of the page.
// Pages keep one static MenuBlock each; item id = menu page * 7 + slot.

#include <array>
#include <cstdint>

#include "framework/tasks/key_arg.h"

inline constexpr int kMenuPageCount = 60;
inline constexpr int kItemsPerMenuPage = 7;
inline constexpr int kMenuItemCount = kMenuPageCount * kItemsPerMenuPage;

// Item flag bits the framework acts on.
namespace menu_flag {
inline constexpr uint64_t kHidden = 0x8;
inline constexpr uint64_t kKnobActive = 0x10;
inline constexpr uint64_t kKnobSelected = 0x20;
inline constexpr uint64_t kHold = 0x40;
inline constexpr uint64_t kGreyed = 0x80;
inline constexpr uint64_t kEndsKnobSearch = 0x200;
inline constexpr uint64_t kBitField = 0x400;
inline constexpr uint64_t kToggle = 0x800;
inline constexpr uint64_t kNumberEntry = 0x20000;
inline constexpr uint64_t kNextPageSlot = 0x800000;
inline constexpr uint64_t kReturnSlot = 0x1000000;
inline constexpr uint64_t kShown = 0x40000000;
inline constexpr uint64_t kKnobStepping = uint64_t{1} << 36;

constexpr bool Has(uint64_t flags, uint64_t flag)
{
    return (flags & flag) != 0;
}
}  // namespace menu_flag

// Storage types of an item's value.
namespace menu_storage {
inline constexpr uint32_t kU8 = 0;
inline constexpr uint32_t kI16 = 1;
inline constexpr uint32_t kU32 = 2;
inline constexpr uint32_t kF64 = 5;
}  // namespace menu_storage

inline constexpr uint16_t kItemNotStored = 0xFFFF;

// 8 bytes: types 0 and 1 use the low 16 bits, type 2 the low 32, type 5 a double's bits;
// bit-field items keep their option bits in the high 32.
using MenuValue = uint64_t;

// Item and page handlers get the key; code 255 applies the current value without a key.
using MenuHandler = void (*)(KeyArg key);

// One line of a multi-line label or one option of a list item; a chain ends at a null `next`.
struct ItemOptionNode {
    const char16_t* text;
    const ItemOptionNode* next;
};

struct MenuItemDef {
    char label[16];  // "NULL" or empty for an unused slot
    uint64_t flags;  // 0: empty slot
    uint32_t storageType;
    MenuValue value;
    uint32_t optionCount;
    uint16_t paramId;  // kItemNotStored: the value lives only here
    uint32_t disabledOptions;  // bit n set: option n is skipped
    MenuHandler handler;
    // Set by the menu file loader; they point into its text buffer.
    const char16_t* text;              // the label
    const ItemOptionNode* textLines;   // a multi-line label instead, one node a line
    const ItemOptionNode* options;     // optionCount texts, the first one bound data if any
};

struct MenuPageDef {
    char title[16];
    std::array<MenuItemDef, kItemsPerMenuPage> items;
    MenuHandler pageHandler;
    uint16_t pageWord;  // high and low byte go to the soft-key menu drawer
    const char16_t* titleText;  // from the menu file
};

struct MenuPopup {
    uint32_t state;  // 1 open, 0 closed
    uint32_t itemId;
    uint32_t cursor;  // highlighted option
    int64_t timeMs;   // opened or last stepped, on the monotonic clock
};

// Item values, flags, masks and the current page are written under the menu lock; every
// access also runs under _SysMutex (main loop, SCPI jobs), which keeps readers off writers.
struct MenuBlock {
    int16_t lastPage;  // -1 for an empty menu
    int16_t currentPage;
    int16_t savedPage;
    MenuPopup popup;
    char name[16];
    uint32_t menuFlags;  // knob-list state published by the knob walk
    const int32_t* knobItems;
    std::array<MenuPageDef, kMenuPageCount> pages;
};
