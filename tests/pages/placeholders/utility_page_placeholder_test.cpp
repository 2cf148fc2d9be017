// The stand-in Utility page's message texts follow the language: after a language change and
// message 164 a prompt shows the chosen language's text from the generated message file.

#include "pages/placeholders/utility_page_placeholder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/state/sys_run_info.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_message.h"
#include "platform/clock.h"
#include "platform/sim/devices/sim_eeprom.h"
#include "support/message_entries.h"
#include "support/scratch_working_directory.h"

namespace {

namespace fs = std::filesystem;

// Checks that a prompt's text comes from the message file of the language currently stored in the
// parameters. The fixture copies the message files and the language list into a scratch working
// directory and binds a parameter store on a simulated EEPROM to the run state. The test then
// writes each language index, sends the reload message to the placeholder page and compares the
// prompt shown with the row read straight from the source file.
const fs::path kData = SCOPE_DATA_DIR;
constexpr int16_t kLanguages = 7;
constexpr int32_t kPrompt = 45;
constexpr uint16_t kLanguageParam = 1;  // the language index

class UtilityPlaceholderTest : public ::testing::Test {
protected:
    // The copies come first because the language list is loaded by a path relative to the working
    // directory. Whatever the ParamStore constructor prints is captured and dropped.
    UtilityPlaceholderTest()
    {
        fs::create_directories(workDir_.Path() / "Data/Menu");
        fs::copy(kData / "Message", workDir_.Path() / "Data/Message", fs::copy_options::recursive);
        fs::copy(kData / "Menu/Language.txt", workDir_.Path() / "Data/Menu/Language.txt");
        testing::internal::CaptureStdout();
        params_ = std::make_unique<ParamStore>(eeprom_, (workDir_.Path() / "i2c.dat").string());
        testing::internal::GetCapturedStdout();
        state_.BindParamStore(params_.get());
        EXPECT_EQ(LoadLanguageList(state_.LanguageList(), "Data/Menu/Language.txt"), 0);
    }

    // Row `id` of the generated file of `language`, without its line end.
    static std::u16string FileText(const std::string& language, size_t id)
    {
        const std::vector<std::u16string> entries = MessageEntries(kData / "Message" / ("Message" + language + ".txt"));
        // A row without a carriage return is kept whole, since find then gives npos; a row number
        // past the end gives an empty string.
        return id < entries.size() ? entries[id].substr(0, entries[id].find(u'\r')) : std::u16string();
    }

    // The order matters: eeprom_ takes its path from workDir_, and state_ and prompts_ hold on to
    // members declared above them.
    ScratchWorkingDirectory workDir_;
    SimEeprom eeprom_{workDir_.Path() / "eeprom.bin", SimEepromFault::None};
    std::unique_ptr<ParamStore> params_;
    std::unique_ptr<_SysRunInfo> info_ = std::make_unique<_SysRunInfo>();
    ManualClock clock_{0};
    SysRunState state_{*info_, clock_};
    PromptMessages prompts_{clock_};
};

TEST_F(UtilityPlaceholderTest, AfterALanguageChangeAPromptShowsThatLanguagesText)
{
    UtilityPagePlaceholder utility(state_, prompts_);
    utility.Init();
    const char* names[kLanguages] = {"English", "Chinese", "German", "Polish", "French", "Spanish", "Italian"};
    for (int16_t index = 0; index < kLanguages; ++index) {
        SCOPED_TRACE(names[index]);
        // The index must be stored before the reload message is sent, as the message itself
        // carries no language.
        params_->PutU8(kLanguageParam, static_cast<uint8_t>(index));
        TaskMessage reload{};
        reload.code = task_code::kReloadTexts;
        utility.OnMessage(&reload);

        ASSERT_EQ(prompts_.Show(kPrompt), kPrompt);
        PromptView shown{};
        ASSERT_GE(prompts_.GetCurrent(shown), 0);
        std::u16string text;
        // Stops at the carriage return as FileText does, so both sides compare without a line end;
        // a null text gives an empty string.
        for (const char16_t* c = shown.text; c != nullptr && *c != u'\0' && *c != u'\r'; ++c)
            text.push_back(*c);
        EXPECT_EQ(text, FileText(names[index], kPrompt));
        // Proves that the files really differ in this row. Without it, equal or empty rows would
        // let a page that never reloads pass. English itself is left out, as it would be compared
        // with itself.
        if (index > 0) {
            EXPECT_NE(text, FileText("English", kPrompt));
        }
    }
}

}  // namespace
