// The Trigger page's menu file as its extra-text reader takes it: the title and question of the
// overwrite pop-up behind the first two '*', which must come from inside the file.

#include <cstddef>
#include <cstdint>
#include <span>

#include "trigger/page/trigger_page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TriggerExtraTexts texts;
    if (!ParseTriggerExtraTexts(std::span<const uint8_t>(data, size), texts))
        return 0;
    // Each text is made of the file's characters, so neither can be longer than the file.
    return texts.title.size() + texts.message.size() > size / 2 ? 1 : 0;
}
