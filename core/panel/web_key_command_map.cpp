/*
 * Scans WebKeyCommandMap in order for the exact name; the first match wins.
 */
#include "core/panel/web_key_command_map.h"

std::optional<std::string_view> FindWebKeyCommand(std::string_view name)
{
    for (const auto& entry : WebKeyCommandMap)
        if (entry.name == name)
            return entry.command;
    return std::nullopt;
}
