#pragma once
// The grammar of a menu file in 16-bit units: '#' starts a page and its title; 7 '$' slots
// follow ("$0" leaves the slot alone, "$^" starts a multi-line label whose further lines
// begin two units after each following '$' up to the next '@'); each slot's options are
// '@' lines ended by "@0" CR LF. The parse only collects pointers into the text.

#include <array>
#include <span>
#include <vector>

#include "framework/menu/menu_block.h"

struct ParsedMenuSlot {
    bool keep = true;  // "$0", or not reached: the slot stays as it is
    const char16_t* label = nullptr;
    std::vector<const char16_t*> lines;  // a multi-line label instead of `label`
    std::vector<const char16_t*> options;
};

struct ParsedMenuPage {
    const char16_t* title = nullptr;
    std::array<ParsedMenuSlot, kItemsPerMenuPage> slots;
};

struct MenuTextParse {
    bool complete = false;  // false: an option list was not ended
    std::vector<ParsedMenuPage> pages;  // at most kMenuPageCount; further pages are ignored
};

// `text` is the file's units without the NUL that must follow them.
MenuTextParse ParseMenuText(std::span<const char16_t> text);
