/*
 * Each call of RunTestScreens takes at most one key, lets the active test change its state, then
 * composes a whole frame from that state and flips it. The tests keep nothing on screen between
 * steps: keys_, ledIndex_ and counter_ hold what the next redraw needs. A step without a key still
 * redraws, while a locked key or the end of a test returns before the flip. The three tests share
 * counter_, and EndTest puts it back to zero for the next one.
 */
#include "framework/draw/test_screens.h"

#include "core/panel/front_panel.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "framework/prompts/prompt_messages.h"
#include "platform/clock.h"

namespace {

constexpr int kLayer = 1;  // the frame being composed
constexpr size_t kKeyFrameBytes = 50;
constexpr int kWideFontSize = 2;
// These codes must match the key layout table, where 32 is KEY_MENU_ONOFF and 83 and 84 are the
// two SELECT directions.
constexpr int kMenuKey = 32;
constexpr int kSelectLeft = 83;
constexpr int kSelectRight = 84;
constexpr int kMenuPressesToExit = 3;
constexpr int kRefreshLeds = 255;
constexpr int kKeyLockedPrompt = 81;
// The locked-panel prompt stays while at most this many whole seconds passed.
constexpr int64_t kPromptSeconds = 1;

constexpr int kTitleRow = 50;
constexpr int kTextColumn = 10;
constexpr int kTextWidth = 250;
constexpr int kLineRows = 22;
constexpr int kLedLineRow = 72;
constexpr uint32_t kTextColour = 0xFFC90E;

}  // namespace

TestScreens::TestScreens(const TestScreenResources& resources, const TestScreenTexts& texts)
    : r_(resources), texts_(texts)
{
}

void TestScreens::ClearKeyTest()
{
    for (TestKeyRow& key : keys_) {
        key.pressed = 0;
        key.seen = 0;
    }
}

void TestScreens::RunTestScreens()
{
    SysRunState& state = *r_.state;
    r_.drawer->SetWideFontSize(kWideFontSize);
    int code = kNoKey;
    if (!ReadKey(code))
        return;
    if (state.GetKeyTestMode())
        RunKeyTest(code);
    else if (state.GetLedTestMode())
        RunLedTest(code);
    else if (state.GetScreenTestMode())
        RunScreenTest(code);
}

// A ring key wins over the frame and returns before the lock check, so locks apply only to keys
// taken from the frame. With neither, the result is true and the code stays kNoKey, which lets the
// screen be redrawn.
bool TestScreens::ReadKey(int& code)
{
    FrontPanel& panel = *r_.panel;
    code = kNoKey;
    std::array<uint8_t, kKeyFrameBytes> frame{};
    uint16_t step = 0;
    // A frame read while the ring holds a key is dropped, as in the main loop.
    const bool framed = panel.ReadKeyFrame(frame, step) > 0;
    uint16_t ringCode = 0;
    int16_t value = 0;
    if (panel.PeekKeyEvent(ringCode, value) == 1) {
        code = ringCode;
        panel.PopKeyEvent();
        return true;
    }
    if (!framed)
        return true;
    code = frame[0];
    if (panel.IsPanelLocked() || panel.GetKeyLock(code) == 1) {
        // The prompt is only registered here; the next step that reaches ShowPromptAndFlip draws
        // it, since this one ends without a frame.
        r_.prompts->Show(kKeyLockedPrompt);
        return false;
    }
    return true;
}

bool TestScreens::CountsToExit(int code)
{
    if (code != kMenuKey)
        return false;
    // Other keys do not reset the count, so menu, F1, menu, menu also exits. The first two presses
    // return false and are handled as ordinary keys by the running test.
    if (++counter_ < kMenuPressesToExit)
        return false;
    EndTest();
    return true;
}

void TestScreens::EndTest()
{
    SysRunState& state = *r_.state;
    counter_ = 0;
    // The flags are tested in the same order as in RunTestScreens, so the flag cleared belongs to
    // the test that just ran.
    if (state.GetKeyTestMode()) {
        state.SetKeyTestMode(0);
    } else if (state.GetLedTestMode()) {
        ledIndex_ = 0;
        state.SetLedTestMode(0);
    } else {
        state.SetScreenTestMode(0);
    }
    r_.panel->UpdateLeds(kRefreshLeds);
}

void TestScreens::DrawBackgroundAndTitle()
{
    r_.drawer->DrawPicture(0, 0, test_screen::kBlack, kLayer);
    if (texts_.title)
        r_.drawer->DrawWideTextWrapped(kTitleRow, kTextColumn, texts_.title, kTextWidth, kTextColour, kLayer);
}

void TestScreens::RunKeyTest(int code)
{
    if (CountsToExit(code))
        return;
    DrawBackgroundAndTitle();
    for (TestKeyRow& key : keys_) {
        if (key.keyCode == code) {
            // Each press toggles the picture, so a second press shows the key as released again,
            // while seen stays 1 until ClearKeyTest. kNoKey (255) matches no row and changes
            // nothing.
            key.pressed ^= 1;
            key.seen = 1;
        }
        r_.drawer->DrawPicture(key.row, key.column, static_cast<uint32_t>(key.pressed ? key.pressedPicture : key.picture),
                               kLayer);
    }
    ShowPromptAndFlip();
}

void TestScreens::RunLedTest(int code)
{
    if (CountsToExit(code))
        return;
    keo_draw& drawer = *r_.drawer;
    DrawBackgroundAndTitle();
    if (texts_.ledLine) {
        // The second line starts below however many lines the title wrapped into.
        const int titleLines = texts_.title ? drawer.TextWidth(Draw::kWideText, texts_.title) / kTextWidth : 0;
        // A title 600 pixels wide gives 600 / 250 = 2 extra lines, so this text starts at row 72 +
        // 22 * 2 = 116.
        drawer.DrawWideTextWrapped(kLedLineRow + kLineRows * titleLines, kTextColumn, texts_.ledLine, kTextWidth,
                                   kTextColour, kLayer);
    }
    for (const PanelPictureRow& picture : test_screen::kPanelPictures)
        drawer.DrawPicture(picture.row, picture.column, static_cast<uint32_t>(picture.picture), kLayer);
    // The index wraps both ways: right from 15 goes to 0, left from 0 goes to 15. It changes after
    // the unlit panel is drawn and before DrawLeds puts the lit pictures on top.
    const int last = static_cast<int>(test_screen::kLeds.size()) - 1;
    if (code == kSelectRight)
        ledIndex_ = ledIndex_ >= last ? 0 : ledIndex_ + 1;
    else if (code == kSelectLeft)
        ledIndex_ = ledIndex_ <= 0 ? last : ledIndex_ - 1;
    DrawLeds();
    ShowPromptAndFlip();
}

void TestScreens::DrawLeds()
{
    keo_draw& drawer = *r_.drawer;
    if (ledIndex_ == test_screen::kAllLeds) {
        for (const TestLedRow& led : test_screen::kLeds)
            drawer.DrawPicture(led.row, led.column, static_cast<uint32_t>(led.picture), kLayer);
        // LED_RUN and LED_STOP share one position, so the loop leaves only the later picture
        // visible; the combined picture has to be drawn after it.
        const TestLedRow& runStop = test_screen::kLeds[0];
        drawer.DrawPicture(runStop.row, runStop.column, static_cast<uint32_t>(test_screen::kRunStopAllLit), kLayer);
        r_.panel->SetLeds(test_screen::kAllLedBits);
        return;
    }
    const TestLedRow& led = test_screen::kLeds[static_cast<size_t>(ledIndex_)];
    drawer.DrawPicture(led.row, led.column, static_cast<uint32_t>(led.picture), kLayer);
    r_.panel->SetLeds(led.mask);
}

void TestScreens::RunScreenTest(int code)
{
    if (code != kNoKey)
        ++counter_;
    // Checked before the table is indexed: keys one to four move the counter to 1 to 4, and the
    // fifth makes it 5, which ends the test.
    if (counter_ >= static_cast<int>(test_screen::kScreenColours.size())) {
        EndTest();
        return;
    }
    const ScreenTestRow& colour = test_screen::kScreenColours[static_cast<size_t>(counter_)];
    r_.drawer->DrawPicture(0, 0, static_cast<uint32_t>(colour.picture), kLayer);
    if (texts_.screenLine)
        r_.drawer->DrawWideTextWrapped(kTitleRow, kTextColumn, texts_.screenLine, kTextWidth, kTextColour, kLayer);
    ShowPromptAndFlip();
}

void TestScreens::ShowPromptAndFlip()
{
    PromptMessages& prompts = *r_.prompts;
    if (prompts.GetId() == kKeyLockedPrompt) {
        PromptView prompt{};
        const int32_t shownSecond = prompts.GetCurrent(prompt);
        // Whole seconds are compared: a prompt stamped at second 10 is still drawn at 11999 ms (11
        // - 10 = 1) and cleared at 12000 ms.
        if (r_.clock->NowMs() / 1000 - shownSecond > kPromptSeconds)
            prompts.Clear();
        else
            r_.drawer->DrawPrompt(prompt);
    }
    r_.drawer->Flip();
}
