#pragma once
// Where a page's menu file lies for the language the state holds: "Data/Menu/<language>/
// <page><language>.txt". An index outside the 20 language slots counts as the first language.

#include <array>
#include <string>
#include <string_view>

#include "core/state/sys_run_state.h"
#include "core/text/language_list.h"

inline std::string PageMenuPath(SysRunState& state, std::string_view page)
{
    int index = state.GetLanguageIndex();
    if (index < 0 || index >= static_cast<int>(kLanguageSlots))
        index = 0;
    std::array<char, kLanguageTextBytes> language{};
    if (GetLanguageName(state.LanguageList(), index, language) < 0)
        language[0] = '\0';
    const std::string name(language.data());
    return "Data/Menu/" + name + "/" + std::string(page) + name + ".txt";
}
