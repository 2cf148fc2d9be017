#include "pages/default/default_dialog_texts.h"

namespace {

// The text after the '*' at `star` up to its line end (CR, LF or NUL) or the end of `text`.
std::u16string_view LineAfter(std::u16string_view text, size_t star)
{
    const std::u16string_view rest = text.substr(star + 1);
    return rest.substr(0, rest.find_first_of(std::u16string_view(u"\r\n\0", 3)));
}

}  // namespace

DefaultDialogTexts FindDialogTexts(std::u16string_view text)
{
    DefaultDialogTexts texts;
    const size_t first = text.find(u'*');
    if (first == std::u16string_view::npos)
        return texts;
    texts.title = LineAfter(text, first);
    const size_t second = text.find(u'*', first + 1);
    if (second != std::u16string_view::npos)
        texts.body = LineAfter(text, second);
    return texts;
}
