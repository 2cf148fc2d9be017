/*
 * Shows the help browser over another page and routes the HELP key, the knob and other pages'
 * events to it. Open sets shown_, the kHelp function flag and the task's display entry together,
 * and Close clears the three again; returnPage_ remembers where to go back to. The texts in
 * browser_ are views into text_, so ReadHelpFile replaces the two as a pair.
 */
#include "pages/help/help_page.h"

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <utility>

#include "core/state/function_flags.h"
#include "core/state/sys_run_state.h"
#include "core/text/language_list.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "pages/help/help_topics.h"

namespace {

// Written when the page is built and destroyed; the handlers run later.
std::atomic<TaskForHelp*> boundPage{nullptr};

constexpr int32_t kRecordingPrompt = 23;
constexpr int32_t kHelpOnKeyKind = 3;
constexpr int32_t kOpenCloseKind = 2;
constexpr uint16_t kOpenEvent = 1;
constexpr size_t kLanguageNameBytes = 64;

bool IsHelpKey(uint16_t code) { return code == help_key::kHelp || code == help_key::kHelpFromScpi; }

// A range test: the knob codes must stay one unbroken run from kSelectLeft to kSelect, with no
// other key's code in between.
bool IsKnobCode(uint16_t code) { return code >= menu_key::kSelectLeft && code <= menu_key::kSelect; }

// The soft keys and the no-key code carry an open or close request in the event code.
bool IsOpenCloseCode(uint16_t code)
{
    return (code >= menu_key::kSoftKey1 && code <= menu_key::kSoftKey6) || code == menu_key::kApply;
}

}  // namespace

TaskForHelp* BoundHelpPage() { return boundPage.load(); }

TaskForHelp::TaskForHelp(const AcquisitionServices& services) : services_(services) { boundPage.store(this); }

TaskForHelp::~TaskForHelp()
{
    TaskForHelp* self = this;
    // The pointer is cleared only if it still names this page; when another page has been built
    // since, that one stays bound.
    boundPage.compare_exchange_strong(self, nullptr);
}

void TaskForHelp::SetDefault()
{
    if (shown_)
        Close(false);
}

void TaskForHelp::Init() { ReadHelpFile(); }

void TaskForHelp::ReadHelpFile()
{
    // The browser is emptied before text_ is cleared, because its topics point into that buffer.
    // Each early return below then leaves an empty browser.
    browser_.Reset({});
    text_.clear();
    SysRunState& state = services_.state;
    std::array<char, kLanguageNameBytes> language{};
    // The count includes the terminator: an unnamed language has no help file.
    if (GetLanguageName(state.LanguageList(), state.GetLanguageIndex(), language) <= 1)
        return;
    const std::string path = std::string("Data/Help/KEOHelp") + language.data() + ".txt";
    std::optional<HelpBook> book = LoadHelpFile(path.c_str());
    if (!book)
        return;
    // The move hands over the same allocation, so the topics' views still hold once text_ owns it.
    text_ = std::move(book->text);
    browser_.Reset(std::move(book->topics));
}

int32_t TaskForHelp::OnMessage(TaskMessage* msg)
{
    if (msg == nullptr)
        return 0;
    const uint16_t code = msg->code;
    const bool userKey = IsHelpKey(code) || IsKnobCode(code);
    // While recording, the help and knob keys are refused whether or not help is open: the Utility
    // page comes up with the prompt, and the browser is not touched.
    if (userKey && (services_.state.GetFuncActive() & function_flag::kRecording) != 0) {
        services_.tasks.SwitchTo(task_id::kUtility);
        services_.prompts.Show(kRecordingPrompt);
        return 0;
    }
    if (code == task_code::kWriteDefaults) {
        SetDefault();
    } else if (code == task_code::kInitialise || code == task_code::kReloadTexts) {
        ReadHelpFile();
    } else if (IsHelpKey(code)) {
        Toggle();
    } else if (IsKnobCode(code) && (services_.state.GetFuncActive() & function_flag::kHelp) != 0) {
        if (code == menu_key::kSelect)
            browser_.Select();
        else
            browser_.Step(code == menu_key::kSelectLeft ? 1 : -1);
    }
    return 0;
}

void TaskForHelp::Toggle()
{
    if (shown_)
        Close(true);
    else
        Open();
}

void TaskForHelp::Open()
{
    if (shown_)
        return;
    shown_ = true;
    returnPage_ = services_.tasks.GetPrevTaskId();
    // Help over help (the browser was closed while its page stayed current) would close into
    // a page without a menu.
    if (returnPage_ == task_id::kHelp)
        returnPage_ = task_id::kCh1;
    services_.tasks.AddDisplay(task_id::kHelp, 0, 0);
    services_.state.SetFuncActive(function_flag::kHelp);
}

void TaskForHelp::Close(bool toReturnPage)
{
    // shown_ goes false before SwitchTo, so a Deactivate brought about by that switch returns at
    // once instead of closing a second time.
    shown_ = false;
    services_.tasks.RemoveDisplay(task_id::kHelp);
    services_.state.ClearFuncActive(function_flag::kHelp);
    if (toReturnPage)
        services_.tasks.SwitchTo(returnPage_);
}

void TaskForHelp::Deactivate(int32_t)
{
    if (!shown_)
        return;
    services_.tasks.RemoveProcess(task_id::kHelp, kRemoveAfterPass);
    // Unlike PreFilter, this does not go back to returnPage_, so it starts no page switch of its
    // own.
    Close(false);
}

void TaskForHelp::HandleEvent(TaskEvent* ev, uint32_t)
{
    if (ev == nullptr)
        return;
    if (ev->kind == kHelpOnKeyKind) {
        // A key without a topic shows topic 0. With an empty browser ShowTopic fails, and the
        // current page stays.
        if (browser_.ShowTopic(HelpTopicOfKey(ev->code)))
            services_.tasks.SwitchTo(task_id::kHelp);
    } else if (ev->kind == kOpenCloseKind) {
        // Other codes are handled as if they had come as a message, so a HELP or knob code sent
        // with this kind acts like the key itself. For the soft keys and kApply, event code 1
        // opens and any other value closes.
        if (!IsOpenCloseCode(ev->code))
            OnMessage(ev);
        else if (ev->eventCode == kOpenEvent)
            Open();
        else if (shown_)
            Close(true);
    }
}

int32_t TaskForHelp::PreFilter(TaskMessage*, uint32_t)
{
    // The result is 1 when help was open and has been closed here, and 0 when there was nothing to
    // close.
    if ((services_.state.GetFuncActive() & function_flag::kHelp) == 0)
        return 0;
    Close(true);
    return 1;
}
