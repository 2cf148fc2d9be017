// A menu file's UTF-16 units through the menu grammar; every pointer the parse hands out must
// lie inside the text and stay readable up to its NUL.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/menu/menu_text_parser.h"
#include "utf16_units.h"

namespace {

void CheckText(const std::vector<char16_t>& units, const char16_t* text)
{
    if (text == nullptr)
        return;
    if (text < units.data() || text >= units.data() + units.size())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A loader reads the units after the byte-order mark and ends them with a NUL.
    std::vector<char16_t> units = Utf16Units(data, size);
    units.push_back(u'\0');
    const MenuTextParse parse = ParseMenuText(std::span<const char16_t>(units).first(units.size() - 1));
    for (const ParsedMenuPage& page : parse.pages) {
        CheckText(units, page.title);
        for (const ParsedMenuSlot& slot : page.slots) {
            CheckText(units, slot.label);
            for (const char16_t* line : slot.lines)
                CheckText(units, line);
            for (const char16_t* option : slot.options)
                CheckText(units, option);
        }
    }
    return 0;
}
