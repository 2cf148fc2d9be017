#pragma once
// The key, LED and screen self-test screens for production and service. While a test flag of
// the system state is set, the main loop runs one step every 50 ms instead of its pass: the
// step reads one key itself, draws the test screen and flips it. Three presses of the menu key
// leave the key and LED tests; the screen test ends after its last colour.
//
// Locks: the main loop runs a step holding _SysMutex; the SCPI jobs that set the flags, read
// the seen keys or clear them hold it too.

#include <array>
#include <cstdint>
#include <span>

#include "framework/draw/test_screen_tables.h"

class Clock;
class FrontPanel;
class PromptMessages;
class SysRunState;
class keo_draw;

// What a step reaches, bound by the composition root. All are required.
struct TestScreenResources {
    keo_draw* drawer = nullptr;
    FrontPanel* panel = nullptr;
    SysRunState* state = nullptr;
    PromptMessages* prompts = nullptr;
    Clock* clock = nullptr;  // monotonic: how long the locked-panel prompt stays
};

// The Utility page's instruction texts; a null text is not drawn.
struct TestScreenTexts {
    const char16_t* title = nullptr;      // on every test
    const char16_t* ledLine = nullptr;    // below the title in the LED test
    const char16_t* screenLine = nullptr;  // on the screen test
};

class TestScreens {
public:
    TestScreens(const TestScreenResources& resources, const TestScreenTexts& texts);

    // One step of the test whose flag is set: key test first, then LED, then screen test.
    void RunTestScreens();

    // The key test's table: pressed states and seen flags persist until cleared.
    std::span<const TestKeyRow, test_screen::kKeyRows> TestKeyLayout() const { return keys_; }
    // Clears the pressed state and the seen flag of every key.
    void ClearKeyTest();

    int Counter() const { return counter_; }
    int LedIndex() const { return ledIndex_; }

private:
    static constexpr int kNoKey = 255;

    // The key of this step into `code` (kNoKey for none); false when a locked key ends it.
    bool ReadKey(int& code);
    void RunKeyTest(int code);
    void RunLedTest(int code);
    void RunScreenTest(int code);
    // Three menu-key presses end the key and LED tests; true when this one did.
    bool CountsToExit(int code);
    void EndTest();
    void DrawBackgroundAndTitle();
    void DrawLeds();
    void ShowPromptAndFlip();

    TestScreenResources r_;
    TestScreenTexts texts_;
    std::array<TestKeyRow, test_screen::kKeyRows> keys_ = test_screen::kKeyLayout;
    int counter_ = 0;  // menu presses, or the colour index of the screen test
    int ledIndex_ = 0;
};
