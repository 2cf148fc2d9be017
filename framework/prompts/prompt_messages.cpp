/*
 * Keeps the id and start time of one current prompt and finds its text when asked. Show and Clear
 * change that state under a mutex, and GetCurrent works on a copy of it. The text comes from the
 * loaded message file if that has the row, otherwise from the English copy built in the
 * constructor. LoadTexts swaps in a new file only after it was read completely, then points the
 * rows into it again.
 */
#include "framework/prompts/prompt_messages.h"

#include <cstdio>
#include <utility>

#include "framework/menu/utf16_text_file.h"

namespace {

constexpr int16_t kNoPrompt = -1;

bool IsPromptId(int32_t id) { return id >= 0 && id < kPromptCount; }

}  // namespace

PromptMessages::PromptMessages(const Clock& clock) : clock_(clock), shown_{kNoPrompt, clock.NowMs()}
{
    for (size_t row = 0; row < english_.size(); ++row) {
        // Each byte is widened to one 16-bit unit, which is right for ASCII texts.
        const std::string_view text = kPromptTable[row].text;
        english_[row].assign(text.begin(), text.end());
    }
}

int32_t PromptMessages::Show(int32_t id)
{
    if (!IsPromptId(id))
        return -1;
    const int64_t now = clock_.NowMs();
    const std::lock_guard lock(shownMutex_);
    shown_ = {static_cast<int16_t>(id), now};
    return id;
}

int16_t PromptMessages::GetId() const
{
    const std::lock_guard lock(shownMutex_);
    return shown_.id;
}

int32_t PromptMessages::GetCurrent(PromptView& out) const
{
    // Id and time are copied under one lock so that they belong to the same Show; the text lookup
    // then runs without holding it.
    Shown shown;
    {
        const std::lock_guard lock(shownMutex_);
        shown = shown_;
    }
    // Must come before the lookup, as -1 would be no valid row.
    if (shown.id == kNoPrompt)
        return -1;
    const auto row = static_cast<size_t>(shown.id);
    const char16_t* localized = localized_[row];
    out = {shown.id, kPromptTable[row].icon, localized != nullptr ? localized : english_[row].c_str()};
    return static_cast<int32_t>(shown.sinceMs / 1000);
}

void PromptMessages::Clear()
{
    const std::lock_guard lock(shownMutex_);
    shown_.id = kNoPrompt;
}

int32_t PromptMessages::LoadTexts(const char* path)
{
    if (path == nullptr)
        return -1;
    Utf16TextFile file = ReadUtf16TextFile(path);
    switch (file.status) {
    case Utf16ReadStatus::kMissing:
        std::printf("Open %s failed!\n", path);
        return -1;
    case Utf16ReadStatus::kOpenFailed:
        std::printf("Open /%s failed!\n", path);
        return -1;
    case Utf16ReadStatus::kShortRead:
        std::printf("Read %s File Error! %d \n", path, file.failedFd);
        return -1;
    case Utf16ReadStatus::kOk:
        break;
    }
    // Rows the new file does not reach would otherwise keep pointing into the freed buffer.
    localized_.fill(nullptr);
    fileText_ = std::move(file.units);
    // Has to follow the move, because the row pointers refer to the buffer now held by fileText_.
    PointRowsIntoFile();
    return 0;
}

// A '#' is a whole 16-bit unit: a character that merely has a '#' byte starts nothing.
void PromptMessages::PointRowsIntoFile()
{
    // Text before the first '#' belongs to no row, and any '#' beyond the last row is ignored.
    size_t row = 0;
    // The buffer ends with a NUL, so the unit after a '#' always exists.
    for (size_t unit = 0; unit < fileText_.size() && row < localized_.size(); ++unit)
        if (fileText_[unit] == u'#')
            localized_[row++] = &fileText_[unit + 1];
}
