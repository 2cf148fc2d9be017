/*
 * Copies the name and code of KeyMap's first kKeyMapKeys rows, in table order.
 */
#include "app/panel_key_names.h"

#include <span>

#include "core/panel/key_map.h"

std::vector<PanelKeyName> PanelKeyNames()
{
    std::vector<PanelKeyName> names;
    for (const KeyMapRow& row : std::span(KeyMap).first(kKeyMapKeys))
        names.push_back({row.name, row.code});
    return names;
}
