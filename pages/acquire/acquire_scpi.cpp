// The "ACQuire" commands: the Acquire key, the acquisition mode, the averaging count and the
// memory depth. The setters refuse what the menu would refuse and then run the same handlers.

#include <cstdio>
#include <optional>
#include <string>

#include "core/state/run_codes.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/scpi/page_key_commands.h"
#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_command_row.h"
#include "framework/scpi/scpi_match.h"
#include "framework/scpi/scpi_parameters.h"
#include "pages/acquire/acquire_page.h"

namespace {

namespace item = acquire_item;

// The key number used for the key press, the lock and the lock query alike, so the three commands
// must keep sharing it.
constexpr uint16_t kAcquireKey = 54;
constexpr int32_t kStopPrompt = 48;
constexpr int32_t kMultiScopePrompt = 80;
constexpr int32_t kRecordPrompt = 22;
// The setters write the menu item first and then pass this key to the page handlers in place of a
// key press. It carries no choice of its own.
constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};

// The value is the number stored in the mode item and also the index into kModeNames, so the two
// tables must keep the same order. The empty row closes the table.
constexpr ScpiKeywordRow kModeKeywords[] = {
    {"NORMal", 0}, {"PEAKdetect", 1}, {"HRESolution", 2}, {"AVERage", 3}, {"", 0},
};
constexpr const char* kModeNames[] = {"NORMal", "PEAKdetect", "HRESolution", "AVERage"};

// Each count is 2 to the power of code plus 1: "16" has code 3, and 2 to the 4th is 16.
constexpr ScpiKeywordRow kCountKeywords[] = {
    {"2", 0},    {"4", 1},     {"8", 2},     {"16", 3},    {"32", 4},    {"64", 5},    {"128", 6},
    {"256", 7},  {"512", 8},   {"1024", 9},  {"2048", 10}, {"4096", 11}, {"8192", 12}, {"", 0},
};

constexpr ScpiKeywordRow kDepthKeywords[] = {
    {"AUTO", 0}, {"7K", 1}, {"70K", 2}, {"700K", 3}, {"7M", 4}, {"28M", 5}, {"56M", 6}, {"", 0},
};
// Indexed by the code in kDepthKeywords: 4 gives "7M". Replies spell the small depths with a
// lower-case k, while the keywords have a capital K.
constexpr const char* kDepthNames[] = {"AUTO", "7k", "70k", "700k", "7M", "28M", "56M"};

// Shows the prompt and returns true, so a caller can join it to a condition with &&. The prompt
// then appears only if the condition holds, and the joined test tells the caller to stop.
bool Refused(TaskForAcquire& page, int32_t prompt)
{
    page.Services().prompts.Show(prompt);
    return true;
}

// Setters call this last, when the item and the handlers are done, so the redraw is requested for
// the new state.
void AfterSetter(TaskForAcquire& page)
{
    std::fputs("\n ----Scpi_AcquireCommonOp----", stdout);
    page.Services().state.RequestRedraw();
}

void OnKey(const uint16_t[2], const char*)
{
    // With no page bound the command does nothing, and the other handlers here follow the same
    // rule.
    if (TaskForAcquire* page = BoundAcquirePage())
        PostPageKey(page->Services().panel, kAcquireKey);
}

void OnKeyLock(const uint16_t[2], const char* parameter)
{
    if (TaskForAcquire* page = BoundAcquirePage())
        SetPageKeyLock(page->Services().panel, kAcquireKey, parameter);
}

void OnKeyLockQuery(const uint16_t[2], const char*)
{
    if (TaskForAcquire* page = BoundAcquirePage())
        ReplyPageKeyLock(page->Services().panel, kAcquireKey);
}

void OnType(const uint16_t[2], const char* parameter)
{
    TaskForAcquire* page = BoundAcquirePage();
    std::optional<int16_t> mode = FindKeywordValue(kModeKeywords, parameter);
    // These cases are dropped without a prompt. The test also comes before the first use of page
    // and of mode, both of which may be empty here.
    if (!page || !mode || (page->IsMultiScope() && *mode == acq_mode::kAverage))
        return;
    if (page->IsStopped() && Refused(*page, kStopPrompt))
        return;
    // AVERage in the slow auto range is accepted but stored as Normal. OnCount drops its command
    // in that range instead, since a count makes sense only with averaging.
    if (*mode == acq_mode::kAverage && page->InSlowAutoRange())
        mode = acq_mode::kNormal;
    page->Menu().SetItemValue(item::kMode, static_cast<MenuValue>(*mode));
    page->OnMode(kApplyKey);
    page->OnPage(kApplyKey);
    AfterSetter(*page);
}

void OnTypeQuery(const uint16_t[2], const char*)
{
    TaskForAcquire* page = BoundAcquirePage();
    const uint32_t mode = page ? page->Menu().GetValueLow(item::kMode) : 0;
    // The range test comes before the lookup, so a stored value past the last mode gives no reply
    // instead of a read beyond kModeNames. The 0 taken for an unbound page is never sent.
    if (page && mode <= static_cast<uint32_t>(acq_mode::kLast))
        scpi::ReplyText(kModeNames[mode]);
}

// Stopped, the mode handler would keep the old mode and leave the count without its mode.
void OnCount(const uint16_t[2], const char* parameter)
{
    TaskForAcquire* page = BoundAcquirePage();
    const std::optional<int16_t> code = FindKeywordValueNoDigit(kCountKeywords, parameter);
    if (!page || !code || page->InSlowAutoRange())
        return;
    if (page->IsStopped() && Refused(*page, kStopPrompt))
        return;
    // The code goes to both the item and the page before the mode changes. Sending "16" stores
    // code 3 in each and then selects Average, so setting a count also switches the mode.
    page->Menu().SetItemValue(item::kAverage, static_cast<MenuValue>(*code));
    page->SetAvgCode(*code);
    page->Menu().SetItemValue(item::kMode, acq_mode::kAverage);
    page->OnMode(kApplyKey);
    page->OnAverage(kApplyKey);
    page->OnPage(kApplyKey);
    AfterSetter(*page);
}

void OnCountQuery(const uint16_t[2], const char*)
{
    if (TaskForAcquire* page = BoundAcquirePage())
        scpi::ReplyText(std::to_string(page->Menu().GetValueLow(item::kAverage)).c_str());
}

void OnDepth(const uint16_t[2], const char* parameter)
{
    TaskForAcquire* page = BoundAcquirePage();
    const std::optional<int16_t> depth = FindKeywordValueNoDigit(kDepthKeywords, parameter);
    if (!page || !depth)
        return;
    // The tests run in order and stop at the first that holds, so one prompt appears even when
    // several reasons apply. In multi-scope mode while stopped, only the multi-scope prompt is
    // shown.
    if ((page->IsMultiScope() && Refused(*page, kMultiScopePrompt)) ||
        (page->IsStopped() && Refused(*page, kStopPrompt)) ||
        (page->IsRecordingOrReplaying() && Refused(*page, kRecordPrompt)))
        return;
    page->Menu().SetItemValue(item::kDepth, static_cast<MenuValue>(*depth));
    page->OnDepth(kApplyKey);
    page->OnPage(kApplyKey);
    AfterSetter(*page);
}

void OnDepthQuery(const uint16_t[2], const char*)
{
    TaskForAcquire* page = BoundAcquirePage();
    const uint32_t depth = page ? page->Menu().GetValueLow(item::kDepth) : 0;
    if (page && depth <= static_cast<uint32_t>(kLastDepthCode))
        scpi::ReplyText(kDepthNames[depth]);
}

// A query is a row of its own, with the question mark as part of its text. The row with empty text
// and no handler closes the table and must stay last.
constexpr ScpiCommandRow kAcquireRows[] = {
    {0, "KEY:ACQuire", OnKey},
    {0, "KEY:ACQuire:LOCK", OnKeyLock},
    {0, "KEY:ACQuire:LOCK?", OnKeyLockQuery},
    {0, "ACQuire:TYPE", OnType},
    {0, "ACQuire:TYPE?", OnTypeQuery},
    {0, "ACQuire:AVERages:COUNt", OnCount},
    {0, "ACQuire:AVERages:COUNt?", OnCountQuery},
    {0, "ACQuire:MEMory:DEPTh", OnDepth},
    {0, "ACQuire:MEMory:DEPTh?", OnDepthQuery},
    {0, "", nullptr},
};

}  // namespace

// The table has static storage, so the pointer stays valid for the whole run and the caller must
// not free it.
const ScpiCommandRow* TaskForAcquire::ScpiTable() { return kAcquireRows; }
