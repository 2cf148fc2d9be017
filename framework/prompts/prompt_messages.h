#pragma once
// The status prompt on screen: which one, since when, and the texts of all prompts in the
// user's language. The screen composition asks for it every pass and hides it after a few
// seconds of the same monotonic clock.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "framework/prompts/prompt_table.h"
#include "platform/clock.h"

struct PromptView {
    int16_t id;
    uint16_t icon;
    const char16_t* text;  // ends at NUL, CR or LF
};

class PromptMessages {
public:
    // No prompt shown; the time is taken now.
    explicit PromptMessages(const Clock& clock);
    PromptMessages(const PromptMessages&) = delete;
    PromptMessages& operator=(const PromptMessages&) = delete;

    // Shows prompt `id` from now on, replacing the one shown: the id, or -1 for an id outside
    // 0..176, which changes nothing.
    int32_t Show(int32_t id);
    // The prompt shown, -1 for none.
    int16_t GetId() const;
    // -1 when no prompt is shown; otherwise fills `out` and returns the whole seconds of the
    // monotonic time the prompt was shown. The text stays valid until the next LoadTexts.
    int32_t GetCurrent(PromptView& out) const;
    void Clear();

    // Takes the localized texts from a UTF-16 message file: every '#' starts the next row's
    // text. 0, or -1 (with the reason on the console) when the file cannot be read whole;
    // the previous texts then stay.
    int32_t LoadTexts(const char* path);

private:
    struct Shown {
        int16_t id;
        int64_t sinceMs;
    };

    void PointRowsIntoFile();

    const Clock& clock_;
    // Guards shown_: the main loop, the SCPI worker and other threads show prompts.
    mutable std::mutex shownMutex_;
    Shown shown_;
    // The message file and the row texts pointing into it are touched only under _SysMutex:
    // texts load from page code, the composition reads them.
    std::vector<char16_t> fileText_;
    std::array<const char16_t*, kPromptCount> localized_{};
    // Rows without a localized text show the English one; fixed once built.
    std::array<std::u16string, kPromptCount> english_;
};
