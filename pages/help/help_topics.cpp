/*
 * Finds a key's help topic by the key's name, so codes that share a name share a topic; unknown
 * codes and names without a topic give 0.
 */
#include "pages/help/help_topics.h"

#include <algorithm>

#include "core/panel/key_map.h"

size_t HelpTopicOfKey(int code)
{
    const int row = KeyMapRowOf(code);
    if (row < 0)
        return 0;
    const std::string_view name = KeyMap[static_cast<size_t>(row)].name;
    const auto found = std::find(kHelpTopicKeys.begin(), kHelpTopicKeys.end(), name);
    return found == kHelpTopicKeys.end() ? 0 : static_cast<size_t>(found - kHelpTopicKeys.begin());
}
