#include "framework/menu/menu_text_parser.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace {

class MenuTextReader {
public:
    explicit MenuTextReader(std::span<const char16_t> text) : text_(text) {}

    // Position of the next `unit` at or after `from`.
    std::optional<size_t> Find(char16_t unit, size_t from) const
    {
        if (from >= text_.size())
            return std::nullopt;
        const auto found = std::find(text_.begin() + static_cast<std::ptrdiff_t>(from), text_.end(), unit);
        if (found == text_.end())
            return std::nullopt;
        return static_cast<size_t>(found - text_.begin());
    }

    // The unit at `at`; the NUL that follows the text past its end.
    char16_t At(size_t at) const { return at < text_.size() ? text_[at] : u'\0'; }
    const char16_t* Address(size_t at) const { return text_.data() + std::min(at, text_.size()); }

    bool EndsOptions(size_t at) const { return At(at + 1) == u'0' && At(at + 2) == u'\r' && At(at + 3) == u'\n'; }

private:
    std::span<const char16_t> text_;
};

// Lines after the first of a "$^" label: each begins two units after a '$' met before the
// next '@'. Returns the position the options start from.
size_t ReadMoreLines(const MenuTextReader& reader, size_t from, ParsedMenuSlot& slot)
{
    const std::optional<size_t> optionsAt = reader.Find(u'@', from);
    size_t at = from;
    while (const std::optional<size_t> dollar = reader.Find(u'$', at)) {
        if (optionsAt && *dollar > *optionsAt)
            break;
        slot.lines.push_back(reader.Address(*dollar + 2));
        at = *dollar + 1;
    }
    return optionsAt.value_or(at);
}

// Collects '@' options up to "@0" CR LF; the position after it, or nothing when the text
// ends first.
std::optional<size_t> ReadOptions(const MenuTextReader& reader, size_t from, ParsedMenuSlot& slot)
{
    size_t at = from;
    while (const std::optional<size_t> option = reader.Find(u'@', at)) {
        if (reader.EndsOptions(*option))
            return *option + 4;
        slot.options.push_back(reader.Address(*option + 1));
        at = *option + 1;
    }
    return std::nullopt;
}

}  // namespace

MenuTextParse ParseMenuText(std::span<const char16_t> text)
{
    const MenuTextReader reader(text);
    MenuTextParse parse;
    size_t at = 0;
    while (parse.pages.size() < static_cast<size_t>(kMenuPageCount)) {
        const std::optional<size_t> hash = reader.Find(u'#', at);
        if (!hash)
            break;
        ParsedMenuPage& page = parse.pages.emplace_back();
        page.title = reader.Address(*hash + 1);
        at = *hash + 1;
        for (ParsedMenuSlot& slot : page.slots) {
            // The slot search runs on past a '#': a page short of slots takes the next page's.
            const std::optional<size_t> dollar = reader.Find(u'$', at);
            if (!dollar) {
                parse.complete = true;
                return parse;
            }
            at = *dollar + 1;
            ParsedMenuSlot parsed;
            parsed.keep = reader.At(at) == u'0';
            if (reader.At(at) == u'^') {
                parsed.lines.push_back(reader.Address(at + 1));
                at = ReadMoreLines(reader, at + 1, parsed);
            } else if (!parsed.keep) {
                parsed.label = reader.Address(at);
            }
            const std::optional<size_t> next = ReadOptions(reader, at, parsed);
            if (!next)
                return parse;
            at = *next;
            if (!parsed.keep)
                slot = std::move(parsed);
        }
    }
    parse.complete = true;
    return parse;
}
