// The key, LED and screen self tests: every picture is a solid colour that names its id, so the
// front frame after each step shows which pictures were drawn where.

#include <gtest/gtest.h>

#include <memory>

#include "core/panel/front_panel.h"
#include "core/state/sys_run_state.h"
#include "fake_framebuffer.h"
#include "framework/draw/image_cache.h"
#include "framework/draw/test_screens.h"
#include "framework/prompts/prompt_messages.h"
#include "keo_draw_rig.h"
#include "picture_files.h"
#include "platform/board_path.h"
#include "support/pty_ports.h"

namespace {

namespace ts = test_screen;

constexpr int kMenuKey = 32;
constexpr int kCh1Key = 40;
constexpr int kSelectLeft = 83;
constexpr int kSelectRight = 84;
constexpr int kKeyPicture = 12;  // the key and LED pictures are this many pixels square

// The id sits in the low bits under a red byte of 1, so 266 becomes 0x01010A. No such colour
// equals black or one of the five screen colours.
uint32_t ColourOf(int id) { return 0x010000u | static_cast<uint32_t>(id); }

// The pictures once for all tests: 339..343 the screen colours, the rest small solid squares.
class TestPictures {
public:
    TestPictures()
    {
        // In id order from kBlack, which is also the order the screen test steps through.
        constexpr uint32_t kScreens[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        for (int id = ts::kKeyDown; id < ts::kBlack; ++id)
            files.Write(id, SolidPicture(kKeyPicture, kKeyPicture, ColourOf(id)));
        for (int i = 0; i < 5; ++i)
            files.Write(ts::kBlack + i, SolidPicture(800, 480, kScreens[i]));
    }
    PictureFiles files{344};
};

class TestScreensTest : public ::testing::Test {
protected:
    // The files are written once per suite because the tests only read them; the full-screen ones
    // would be costly to write again for each test.
    static void SetUpTestSuite() { pictures_ = std::make_unique<TestPictures>(); }
    static void TearDownTestSuite() { pictures_.reset(); }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without its serial port.
        ASSERT_EQ(ports_.Error(), "");
        rig_.drawer->Init(nullptr, &cache_, nullptr);
        cache_.SetCatalog(pictures_->files.Catalog());
        rig_.drawer->OpenFrameBuffer(&display_);
        panel_.Bind(&state_);
    }

    // One step with a ring key (or none), as the main loop would run it.
    void Step(int code = -1)
    {
        // The key is queued before the pass, so the same step consumes it. Without a code the pass
        // runs with no new key.
        if (code >= 0)
            panel_.PostKeyEvent(static_cast<uint16_t>(code), 0);
        screens_.RunTestScreens();
    }
    // Row-major index into a frame 800 pixels wide.
    uint32_t Screen(int row, int col) { return rig_.drawer->GetFrontFrame()[row * 800 + col]; }
    size_t Flips() const { return display_.pans.size(); }
    // Returns a reference into the live layout, so a caller sees seen and pressed change after
    // later steps. A code outside the layout yields the first row, so pass codes the layout has.
    const TestKeyRow& KeyRow(int code) const
    {
        for (const TestKeyRow& key : screens_.TestKeyLayout())
            if (key.keyCode == code)
                return key;
        return screens_.TestKeyLayout()[0];
    }

    static std::unique_ptr<TestPictures> pictures_;
    // Members are built in declaration order: the folder precedes the ports and panel that use it,
    // info_ and clock_ precede state_, and screens_ comes last because it takes pointers to the
    // others.
    TempDir dir_;
    PtyPorts ports_{dir_.Path(), {"ttymxc1"}};
    KeoDrawRig rig_;
    ImageCache cache_;
    FakeFramebuffer display_;
    ManualClock clock_{10'000};
    _SysRunInfo info_{};
    SysRunState state_{info_, clock_};
    PromptMessages prompts_{clock_};
    // The lambda keeps its own copy of the folder path and resolves the panel's device paths
    // against it, where ttymxc1 is a pseudo terminal.
    FrontPanel panel_{clock_, [root = dir_.Path()](std::string_view path) {
                          return BoardPathFor(BoardKind::Simulated, root, path);
                      }};
    TestScreens screens_{{rig_.drawer.get(), &panel_, &state_, &prompts_, &clock_},
                         {u"Self test", u"LED line", u"Screen line"}};
};

std::unique_ptr<TestPictures> TestScreensTest::pictures_;

TEST_F(TestScreensTest, TheLayoutHas52KeysWithThePanelDrawingsPictures)
{
    const auto keys = screens_.TestKeyLayout();
    ASSERT_EQ(keys.size(), 52u);
    EXPECT_EQ(KeyRow(kMenuKey).row, 52);
    EXPECT_EQ(KeyRow(kMenuKey).column, 287);
    EXPECT_EQ(KeyRow(kMenuKey).picture, 292);
    EXPECT_EQ(KeyRow(kMenuKey).pressedPicture, 266);
    EXPECT_EQ(KeyRow(91).row, 32);
    EXPECT_EQ(KeyRow(91).column, 714);
    EXPECT_EQ(KeyRow(91).picture, 303);
    EXPECT_EQ(KeyRow(91).pressedPicture, 277);
    // KeyRow stops at the first match, so a repeated key code would hide the later row. Comparing
    // addresses skips a row's comparison with itself.
    for (const TestKeyRow& key : keys) {
        for (const TestKeyRow& other : keys) {
            EXPECT_TRUE(&key == &other || key.keyCode != other.keyCode) << key.name;
        }
    }
}

TEST_F(TestScreensTest, PressingCh1TwiceDrawsItPressedThenNotAndKeepsItSeen)
{
    state_.SetKeyTestMode(1);
    // Held by reference, so the checks below read the current flags. The pressed flag toggles with
    // each press, while seen stays 1 until ClearKeyTest resets both.
    const TestKeyRow& ch1 = KeyRow(kCh1Key);
    Step();
    EXPECT_EQ(Screen(ch1.row, ch1.column), ColourOf(ch1.picture));
    EXPECT_EQ(Screen(300, 100), 0u);
    Step(kCh1Key);
    EXPECT_EQ(Screen(ch1.row, ch1.column), ColourOf(ch1.pressedPicture));
    EXPECT_EQ(ch1.seen, 1);
    Step(kCh1Key);
    EXPECT_EQ(Screen(ch1.row, ch1.column), ColourOf(ch1.picture));
    EXPECT_EQ(ch1.seen, 1);
    EXPECT_EQ(KeyRow(41).seen, 0);
    screens_.ClearKeyTest();
    EXPECT_EQ(ch1.seen, 0);
    EXPECT_EQ(ch1.pressed, 0);
}

TEST_F(TestScreensTest, ThreeMenuPressesEndTheKeyTestAndTheThirdIsNotDrawn)
{
    state_.SetKeyTestMode(1);
    Step(kMenuKey);
    Step(kMenuKey);
    EXPECT_EQ(screens_.Counter(), 2);
    const size_t flips = Flips();
    // The third press ends the test before drawing, so the flip count stays put and the counter
    // returns to 0.
    Step(kMenuKey);
    EXPECT_EQ(Flips(), flips);
    EXPECT_EQ(state_.GetKeyTestMode(), 0);
    EXPECT_EQ(screens_.Counter(), 0);
    // The menu key's own row saw the first two presses.
    EXPECT_EQ(KeyRow(kMenuKey).seen, 1);
    // Two presses toggled it from 0 to 1 and back; a third one reaching the row would have left 1.
    EXPECT_EQ(KeyRow(kMenuKey).pressed, 0);
}

TEST_F(TestScreensTest, TheLedIndexWrapsBothWaysAndFifteenLightsEverything)
{
    state_.SetLedTestMode(1);
    const TestLedRow& run = ts::kLeds[0];
    Step();
    // Index 0 sets bit 1 and index 1 sets bit 2, so a single light is 1 << (index + 1). Index 15
    // is the exception and sets all sixteen bits.
    EXPECT_EQ(panel_.GetLedBits(), 0x2u);
    EXPECT_EQ(Screen(run.row, run.column), ColourOf(320));
    // Left from 0 wraps to 15, and the right press further down wraps from 15 back to 0.
    Step(kSelectLeft);
    EXPECT_EQ(screens_.LedIndex(), 15);
    EXPECT_EQ(panel_.GetLedBits(), 0xFFFFu);
    EXPECT_EQ(Screen(run.row, run.column), ColourOf(ts::kRunStopAllLit));
    const TestLedRow& ch1 = ts::kLeds[9];
    EXPECT_EQ(Screen(ch1.row, ch1.column), ColourOf(ch1.picture));
    Step(kSelectRight);
    EXPECT_EQ(screens_.LedIndex(), 0);
    EXPECT_EQ(panel_.GetLedBits(), 0x2u);
    Step(kSelectRight);
    EXPECT_EQ(panel_.GetLedBits(), 0x4u);
    // With the CH1 light dark, its place shows the picture of the unpressed CH1 key.
    EXPECT_EQ(Screen(ch1.row, ch1.column), ColourOf(KeyRow(kCh1Key).picture));
}

TEST_F(TestScreensTest, TheCounterCarriesOverBetweenTestsAndAnEndResetsIt)
{
    state_.SetKeyTestMode(1);
    Step(kMenuKey);
    // Clearing the flag directly, rather than ending the test by key, leaves the counter at 1. The
    // two right presses do not touch it, so the next menu press makes 2 and the one after that
    // ends the LED test.
    state_.SetKeyTestMode(0);
    state_.SetLedTestMode(1);
    Step(kSelectRight);
    Step(kSelectRight);
    Step(kMenuKey);
    EXPECT_EQ(state_.GetLedTestMode(), 1);
    EXPECT_EQ(screens_.LedIndex(), 2);
    Step(kMenuKey);
    EXPECT_EQ(state_.GetLedTestMode(), 0);
    EXPECT_EQ(screens_.Counter(), 0);
    EXPECT_EQ(screens_.LedIndex(), 0);
}

TEST_F(TestScreensTest, TheScreenTestStepsThroughItsColoursAndEndsAfterWhite)
{
    state_.SetScreenTestMode(1);
    Step();
    EXPECT_EQ(Screen(300, 700), 0x000000u);
    // A pass without a key stays on the same colour; a key press moves on.
    Step();
    EXPECT_EQ(Screen(300, 700), 0x000000u);
    for (const uint32_t colour : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu}) {
        Step(kCh1Key);
        EXPECT_EQ(Screen(300, 700), colour);
        EXPECT_EQ(state_.GetScreenTestMode(), 1);
    }
    const size_t flips = Flips();
    // The fifth press goes past white, so the mode ends without another frame being shown.
    Step(kCh1Key);
    EXPECT_EQ(state_.GetScreenTestMode(), 0);
    EXPECT_EQ(Flips(), flips);
    EXPECT_EQ(screens_.Counter(), 0);
}

TEST_F(TestScreensTest, ALockedPanelKeyShowsThePromptForASecondAndIsNotCounted)
{
    state_.SetKeyTestMode(1);
    panel_.LockAllKeys();
    // An injected key goes through the lock check, unlike those Step posts to the ring. It raises
    // prompt 81 and the pass draws nothing.
    panel_.InjectKey(kCh1Key, 0, 0);
    const size_t flips = Flips();
    screens_.RunTestScreens();
    EXPECT_EQ(Flips(), flips);
    EXPECT_EQ(prompts_.GetId(), 81);
    EXPECT_EQ(KeyRow(kCh1Key).seen, 0);
    // A ring key is not lock-checked.
    Step(kCh1Key);
    EXPECT_EQ(KeyRow(kCh1Key).seen, 1);
    // The prompt is still up exactly 1000 after it was raised and gone by the step at 2000, where
    // the id reads -1.
    clock_.Advance(1000);
    Step();
    EXPECT_EQ(prompts_.GetId(), 81);
    clock_.Advance(1000);
    Step();
    EXPECT_EQ(prompts_.GetId(), -1);
}

TEST_F(TestScreensTest, NoFlagDrawsNothing)
{
    Step(kCh1Key);
    // Zero flips in total also shows that opening the framebuffer in SetUp does not flip.
    EXPECT_EQ(Flips(), 0u);
    EXPECT_EQ(KeyRow(kCh1Key).seen, 0);
}

}  // namespace
