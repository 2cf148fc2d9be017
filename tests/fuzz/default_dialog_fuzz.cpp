// A Default menu file's UTF-16 units through the dialog-text search; each text found must lie
// inside the units and stop before a line end.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "pages/default/default_dialog_texts.h"
#include "utf16_units.h"

namespace {

void CheckText(std::u16string_view units, const std::optional<std::u16string_view>& text)
{
    if (!text)
        return;
    if (text->data() < units.data() || text->data() + text->size() > units.data() + units.size())
        std::abort();
    if (text->find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string_view::npos)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<char16_t> units = Utf16Units(data, size);
    const std::u16string_view text(units.data(), units.size());
    const DefaultDialogTexts texts = FindDialogTexts(text);
    CheckText(text, texts.title);
    CheckText(text, texts.body);
    return 0;
}
