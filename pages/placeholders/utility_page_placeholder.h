#pragma once
// Stands in for the Utility page until its own module is built: it loads the message texts of
// the chosen language (again after a language change), holds the self-test texts and the
// (empty) banner texts, and answers the self-test mode commands.

#include <string>

#include "framework/draw/draw.h"
#include "framework/tasks/placeholder_page.h"

class PromptMessages;
class SysRunState;
struct ScpiCommandRow;

class UtilityPagePlaceholder final : public PlaceholderPage, public BannerIdentity {
public:
    UtilityPagePlaceholder(SysRunState& state, PromptMessages& prompts);
    ~UtilityPagePlaceholder() override;

    // "TEST:MODe" and "TEST:MODe?".
    static const ScpiCommandRow* ScpiTable();

    // Loads "Data/Message/Message<language>.txt" and makes this page the one the commands use.
    void Init() override;
    // Message 164, after a language change: the message texts of the language now chosen.
    int32_t OnMessage(TaskMessage* msg) override;

    std::string ModelName() const override { return {}; }
    std::string SecondText() const override { return {}; }

    // The self-test screens' title, LED-test line and screen-test line.
    const char16_t* SelfTestTitle() const { return u"Self Test"; }
    const char16_t* LedTestText() const { return u"LED test: Select_Left all on, Select_Right back"; }
    const char16_t* ScreenTestText() const { return u"Screen test: press any key for the next colour"; }

    // The mode the commands set: "OFF", "KEY", "LED" or "SCReen".
    void SetTestMode(const char* keyword);
    const char* TestModeName() const;

private:
    void LoadMessageTexts();

    SysRunState& state_;
    PromptMessages& prompts_;
};
