#pragma once
// The confirmation dialog's title and body, kept in the page's menu file after its first and
// second '*': each runs to the end of its line.

#include <optional>
#include <string_view>

struct DefaultDialogTexts {
    std::optional<std::u16string_view> title;
    std::optional<std::u16string_view> body;
};

// Views into `text`; a text missing its '*' stays unset. Reads nothing past `text`.
DefaultDialogTexts FindDialogTexts(std::u16string_view text);
