/*
 * Loads the message texts for the current language and serves the self-test mode commands. The
 * command handlers are free functions, so they reach the page through an atomic pointer that Init
 * sets and the destructor clears. The mode itself is kept as three flags in the run state, which
 * SetTestMode writes and TestModeName turns back into a keyword.
 */
#include "pages/placeholders/utility_page_placeholder.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "core/state/sys_run_state.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_command_row.h"
#include "framework/scpi/scpi_match.h"
#include "framework/scpi/scpi_parameters.h"
#include "framework/tasks/task_message.h"

namespace {

// Set by Init at registration; the SCPI jobs run after that.
std::atomic<UtilityPagePlaceholder*> commandPage{nullptr};

constexpr size_t kLanguageNameBytes = 64;

enum TestMode : int16_t { kTestModeOff, kTestModeKey, kTestModeLed, kTestModeScreen };

constexpr ScpiKeywordRow kTestModeKeywords[] = {
    {"OFF", kTestModeOff}, {"KEY", kTestModeKey}, {"LED", kTestModeLed}, {"SCReen", kTestModeScreen}, {"", 0},
};

// Before Init the pointer is null and the command has no effect; a missing parameter is ignored
// too.
void OnTestMode(const uint16_t[2], const char* parameter)
{
    UtilityPagePlaceholder* page = commandPage.load();
    if (page && parameter)
        page->SetTestMode(parameter);
}

void OnTestModeQuery(const uint16_t[2], const char*)
{
    // Without a page no reply is sent.
    if (UtilityPagePlaceholder* page = commandPage.load())
        scpi::ReplyText(page->TestModeName());
}

constexpr ScpiCommandRow kUtilityScpiRows[] = {
    {0, "TEST:MODe?", OnTestModeQuery},
    {0, "TEST:MODe", OnTestMode},
    {0, "", nullptr},
};

}  // namespace

UtilityPagePlaceholder::UtilityPagePlaceholder(SysRunState& state, PromptMessages& prompts)
    : state_(state), prompts_(prompts)
{
}

UtilityPagePlaceholder::~UtilityPagePlaceholder()
{
    UtilityPagePlaceholder* self = this;
    // Clears the pointer only if it still names this page, so destroying an older page leaves a
    // newer one registered. The exchange may overwrite its expected value, hence the local copy.
    commandPage.compare_exchange_strong(self, nullptr);
}

const ScpiCommandRow* UtilityPagePlaceholder::ScpiTable() { return kUtilityScpiRows; }

void UtilityPagePlaceholder::Init()
{
    // The texts are loaded before the page becomes visible to the command handlers.
    LoadMessageTexts();
    commandPage.store(this);
}

int32_t UtilityPagePlaceholder::OnMessage(TaskMessage* msg)
{
    if (msg != nullptr && msg->code == task_code::kReloadTexts)
        LoadMessageTexts();
    return 0;
}

void UtilityPagePlaceholder::LoadMessageTexts()
{
    std::array<char, kLanguageNameBytes> language{};
    // The count includes the terminator: an unnamed language has no message file.
    if (GetLanguageName(state_.LanguageList(), state_.GetLanguageIndex(), language) > 1) {
        // A language named "English" gives "Data/Message/MessageEnglish.txt", relative to the
        // working directory.
        const std::string path = std::string("Data/Message/Message") + language.data() + ".txt";
        prompts_.LoadTexts(path.c_str());
    }
}

void UtilityPagePlaceholder::SetTestMode(const char* keyword)
{
    const std::optional<int16_t> mode = FindKeywordValue(kTestModeKeywords, keyword);
    // An unknown keyword leaves the current mode as it was.
    if (!mode)
        return;
    // All three flags are written each time, so at most one ends up set: LED gives 0, 1, 0 and OFF
    // clears them.
    state_.SetKeyTestMode(*mode == kTestModeKey ? 1 : 0);
    state_.SetLedTestMode(*mode == kTestModeLed ? 1 : 0);
    state_.SetScreenTestMode(*mode == kTestModeScreen ? 1 : 0);
}

const char* UtilityPagePlaceholder::TestModeName() const
{
    // Should several flags be set, the order here decides: key, then LED, then screen.
    if (state_.GetKeyTestMode())
        return "KEY";
    if (state_.GetLedTestMode())
        return "LED";
    if (state_.GetScreenTestMode())
        return "SCReen";
    return "OFF";
}
