// A help file's UTF-16 units through the help reader; every text it hands out must lie inside
// the text, and every topic and entry count stay within the limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "pages/help/help_file.h"
#include "utf16_units.h"

namespace {

void CheckInside(const std::vector<char16_t>& units, std::u16string_view text)
{
    if (text.empty())
        return;
    if (text.data() < units.data() || text.data() + text.size() > units.data() + units.size())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<char16_t> units = Utf16Units(data, size);
    const auto topics = ParseHelpText({units.data(), units.size()});
    if (!topics)
        return 0;
    if (topics->size() > kHelpMaxTopics)
        std::abort();
    for (const HelpTopic& topic : *topics) {
        if (topic.name.size() > kHelpNameUnits || topic.entries.size() > kHelpMaxEntries)
            std::abort();
        CheckInside(units, topic.title);
        for (const HelpEntry& entry : topic.entries) {
            if (entry.name.size() > kHelpNameUnits)
                std::abort();
            CheckInside(units, entry.text);
        }
    }
    return 0;
}
