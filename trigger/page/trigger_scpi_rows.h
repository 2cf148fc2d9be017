#pragma once
// What the Trigger page's command rows share: the page they act on, the reply forms and the
// list-item setters and queries.

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "framework/menu/menu_keys.h"
#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_command_row.h"
#include "trigger/page/trigger_page.h"
#include "trigger/page/trigger_scpi.h"

namespace trigger_scpi {

inline constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};
inline constexpr int32_t kNoItem = -1;
inline constexpr bool kMs = true;  // refused while MultiScope is on
inline constexpr bool kAnyMode = false;
inline constexpr bool kRunHandler = true;
inline constexpr bool kTailOnly = false;

struct Page {
    TaskForTrigger& page;
    MenuModel& menu;
    const AcquisitionServices& services;
};

// The bound page unless a MultiScope-refused row runs while MultiScope is on.
inline std::optional<Page> PageFor(bool multiScopeRefused)
{
    TaskForTrigger* page = BoundTriggerPage();
    if (page == nullptr || (multiScopeRefused && page->IsMultiScope()))
        return std::nullopt;
    return Page{*page, page->Menu(), page->Services()};
}

inline int Value(const Page& p, int32_t itemId) { return p.page.ItemValue(itemId); }
inline int Type(const Page& p) { return Value(p, trigger_item::kType); }

inline void ReplyWord(std::string_view word)
{
    while (!word.empty() && word.back() == ' ')
        word.remove_suffix(1);
    scpi::ReplyText(std::string(word).c_str());
}

inline void ReplyNumber(const char* format, double value)
{
    std::array<char, 48> text{};
    std::snprintf(text.data(), text.size(), format, value);
    ReplyWord(text.data());
}

inline void ReplyInteger(int value) { scpi::ReplyText(std::to_string(value).c_str()); }

inline int KeywordCount(const ScpiKeywordRow* rows)
{
    int count = 0;
    while (rows[count].text[0] != '\0')
        ++count;
    return count;
}

// The keyword at `position`, trailing blanks dropped; refused beyond the list.
inline void ReplyKeywordAt(const ScpiKeywordRow* rows, int position)
{
    if (position >= 0 && position < KeywordCount(rows))
        ReplyWord(rows[position].text);
}

// A list item := the matched keyword's position, then the tail.
template <int32_t Item, const ScpiKeywordRow* Keys, bool RunHandler, bool RefusedInMultiScope>
void OnSetList(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = PageFor(RefusedInMultiScope);
    const int position = scpi::FindKeyword(Keys, parameter);
    if (!p || position < 0)
        return;
    p->menu.SetItemValue(Item, static_cast<MenuValue>(position));
    TrigScpiApplyTail(p->page, RunHandler ? Item : kNoItem);
}

template <int32_t Item, const ScpiKeywordRow* Keys>
void OnListQuery(const uint16_t[2], const char*)
{
    if (const std::optional<Page> p = PageFor(kAnyMode))
        ReplyKeywordAt(Keys, Value(*p, Item));
}

template <int32_t Item>
void OnIntegerQuery(const uint16_t[2], const char*)
{
    if (const std::optional<Page> p = PageFor(kAnyMode))
        ReplyInteger(static_cast<uint16_t>(Value(*p, Item)));
}

}  // namespace trigger_scpi
