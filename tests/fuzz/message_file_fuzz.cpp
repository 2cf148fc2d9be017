// A message file (UTF-16 rows after '#') as the prompts load it: every prompt's text is walked
// to its end, which must lie inside what was loaded.

#include <cstddef>
#include <cstdint>

#include "framework/prompts/prompt_messages.h"
#include "framework/prompts/prompt_table.h"
#include "fuzz_scratch.h"
#include "platform/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ManualClock clock;
    PromptMessages prompts(clock);
    prompts.LoadTexts(Scratch().Write("Message.txt", data, size).c_str());
    size_t walked = 0;
    for (int32_t id = 0; id < kPromptCount; ++id) {
        prompts.Show(id);
        PromptView view{};
        if (prompts.GetCurrent(view) < 0 || view.text == nullptr)
            continue;
        for (const char16_t* unit = view.text; *unit != u'\0' && *unit != u'\r' && *unit != u'\n'; ++unit)
            ++walked;
    }
    // Using the count keeps the walk from being optimised away.
    return walked == SIZE_MAX ? 1 : 0;
}
