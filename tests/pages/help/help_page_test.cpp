// The Help page on a started instrument: opening and closing, the lock-out during a key
// recording, the other ways the browser closes, and events for topics it does not have.

#include <gtest/gtest.h>

#include <functional>

#include "core/state/function_flags.h"
#include "framework/menu/menu_keys.h"
#include "pages/channel/channel_page.h"
#include "pages/help/help_page.h"
#include "support/instrument_rig.h"
#include "support/scratch_working_directory.h"

namespace {

// The prompt id a help key must leave behind when it is refused during a key recording.
constexpr int32_t kRecordingPrompt = 23;

// A fresh working directory, with the generated language list and help files when asked, so
// that the instrument built after it reads them.
struct WorkingDirectory {
    // `dir` is built before this body runs, so the copies go into a directory that already exists.
    // Without help files the body returns at once and Data/Help stays absent, the state the test
    // of a missing help file needs.
    explicit WorkingDirectory(bool withHelpFiles)
    {
        if (!withHelpFiles)
            return;
        const std::filesystem::path data = SCOPE_DATA_DIR;
        // A copy does not create missing parent folders. This call makes both Data and Data/Menu,
        // and the copy of Help below also relies on Data being there.
        std::filesystem::create_directories(dir.Path() / "Data/Menu");
        std::filesystem::copy(data / "Menu/Language.txt", dir.Path() / "Data/Menu/Language.txt");
        // Copying a directory without options creates the target and copies the files directly
        // inside it, but does not descend into nested directories.
        std::filesystem::copy(data / "Help", dir.Path() / "Data/Help");
    }
    ScratchWorkingDirectory dir;
};

// Tests drive `help_` in three ways: PressHelp sends a key message, Event sends a task event, and
// Locked wraps direct calls. They then compare the browser's own state with the function flag, the
// display list and the current page, which have to agree after each opening and closing.
class HelpPageTest : public ::testing::Test {
protected:
    explicit HelpPageTest(bool withHelpFiles = false) : workdir_(withHelpFiles)
    {
        // An ASSERT macro cannot be used in a constructor because it returns from the function, so
        // a failed start is reported here and the set-up goes on.
        EXPECT_EQ(rig_.startError, "");
        rig_.StartUp();
        TaskTableRow row{task_id::kHelp, "Help", &help_, nullptr};
        TaskMessage start{};
        start.code = task_code::kInitialise;
        // Held to the end of the constructor, so registration and the page switch happen under one
        // lock.
        SysMutexLock lock(_SysMutex());
        rig_.tasks.Register(row, start);
        // Channel one is made current so that the first press of the help key has a page to return
        // to.
        rig_.tasks.SwitchTo(task_id::kCh1);
    }

    // The action's result is evaluated before the lock is released. With decltype(auto) a returned
    // reference stays a reference, and would then be used without the lock.
    template <typename Action>
    decltype(auto) Locked(Action&& action)
    {
        SysMutexLock lock(_SysMutex());
        return std::forward<Action>(action)();
    }

    // A key as the key routing delivers it to the page the key table names.
    void PressHelp(uint16_t code = help_key::kHelp)
    {
        Locked([&] {
            // The help page is already current when it gets the key, so the page to return to must
            // be the one that was current before this switch.
            rig_.tasks.SwitchTo(task_id::kHelp);
            TaskMessage msg{};
            msg.code = code;
            help_.OnMessage(&msg);
        });
    }

    // As used here, kind 2 with a menu key opens the browser for event code 1 and closes it for 0,
    // kind 2 with a help key acts like a press, and kind 3 asks for the topic of the key in
    // `code`.
    void Event(int32_t kind, uint16_t code, uint16_t eventCode)
    {
        TaskEvent ev{};
        ev.kind = kind;
        ev.code = code;
        ev.eventCode = eventCode;
        Locked([&] { help_.HandleEvent(&ev, 0); });
    }

    bool HelpBit() { return (rig_.state.GetFuncActive() & function_flag::kHelp) != 0; }
    bool Listed() { return Locked([&] { return rig_.tasks.InDisplayList(task_id::kHelp); }) == task_result::kListed; }
    int32_t Current() { return rig_.tasks.GetCurTaskId(); }

    // The order of these members matters: the working directory must be in place before the
    // instrument starts and reads its files, and `help_` takes the services of a finished `rig_`.
    WorkingDirectory workdir_;
    InstrumentRig rig_;
    TaskForHelp help_{rig_.services};
};

TEST_F(HelpPageTest, TheHelpKeyOpensOverThePageAndClosesBackToIt)
{
    // The second key code starts from the state the first one left, so this also shows that
    // closing leaves nothing behind that would spoil the next opening.
    for (const uint16_t key : {help_key::kHelp, help_key::kHelpFromScpi}) {
        PressHelp(key);
        EXPECT_TRUE(help_.IsShown());
        EXPECT_TRUE(HelpBit());
        EXPECT_TRUE(Listed());
        EXPECT_EQ(help_.ReturnPage(), task_id::kCh1);
        PressHelp(key);
        EXPECT_FALSE(help_.IsShown());
        EXPECT_FALSE(HelpBit());
        EXPECT_FALSE(Listed());
        EXPECT_EQ(Current(), task_id::kCh1);
    }
}

TEST_F(HelpPageTest, DuringAKeyRecordingHelpIsRefusedOnTheUtilityPage)
{
    Locked([&] { rig_.state.SetFuncActive(function_flag::kRecording); });
    PressHelp();
    EXPECT_FALSE(help_.IsShown());
    EXPECT_EQ(Current(), task_id::kUtility);
    EXPECT_EQ(rig_.prompts.GetId(), kRecordingPrompt);
}

TEST_F(HelpPageTest, EveryWayOfClosingClearsTheHelpBit)
{
    struct Case {
        const char* name;
        std::function<void()> close;
        int32_t current;  // the page current afterwards
    };
    // The menu key and the close event also go back to the return page. Deactivation and factory
    // defaults only hide the browser, so the help page stays current.
    const Case cases[] = {
        {"menu key", [&] { Locked([&] { TaskMessage m{}; help_.PreFilter(&m, 0); }); }, task_id::kCh1},
        {"deactivation", [&] { Locked([&] { help_.Deactivate(0); }); }, task_id::kHelp},
        {"factory defaults", [&] { Locked([&] { help_.SetDefault(); }); }, task_id::kHelp},
        {"close event", [&] { Event(2, menu_key::kSoftKey1, 0); }, task_id::kCh1},
    };
    for (const Case& c : cases) {
        // Two of the cases leave the help page current, so each case first goes back to channel
        // one.
        Locked([&] { rig_.tasks.SwitchTo(task_id::kCh1); });
        PressHelp();
        ASSERT_TRUE(help_.IsShown()) << c.name;
        c.close();
        EXPECT_FALSE(help_.IsShown()) << c.name;
        EXPECT_FALSE(HelpBit()) << c.name;
        EXPECT_FALSE(Listed()) << c.name;
        EXPECT_EQ(Current(), c.current) << c.name;
    }
    TaskMessage menuKey{};
    EXPECT_EQ(Locked([&] { return help_.PreFilter(&menuKey, 0); }), 0) << "closed: the menu key is not taken";
}

TEST_F(HelpPageTest, HelpOpenedOverItsOwnPageClosesToChannelOne)
{
    PressHelp();
    // Hides the browser without changing the page. The next press therefore switches from the help
    // page to itself, and channel one must be the return page rather than help, which could never
    // be left.
    Locked([&] { help_.Deactivate(0); });
    ASSERT_EQ(Current(), task_id::kHelp);
    PressHelp();
    EXPECT_EQ(help_.ReturnPage(), task_id::kCh1);
    PressHelp();
    EXPECT_EQ(Current(), task_id::kCh1);
}

TEST_F(HelpPageTest, AnOpenEventOnAnOpenBrowserKeepsItsReturnPage)
{
    // Leaves CH2 as the previous page and CH1 as the current one. The event opens the browser
    // without a switch to the help page first, so the return page is the previous one, CH2.
    Locked([&] {
        rig_.tasks.SwitchTo(task_id::kCh2);
        rig_.tasks.SwitchTo(task_id::kCh1);
    });
    Event(2, menu_key::kSoftKey1, 1);
    ASSERT_TRUE(help_.IsShown());
    EXPECT_EQ(help_.ReturnPage(), task_id::kCh2);
    // This switch changes which page is the previous one. A second open event that took the return
    // page afresh would lose CH2.
    Locked([&] { rig_.tasks.SwitchTo(task_id::kHelp); });
    Event(2, menu_key::kApply, 1);
    EXPECT_EQ(help_.ReturnPage(), task_id::kCh2);
    // Other codes of a kind 2 event are keys.
    Event(2, help_key::kHelp, 0);
    EXPECT_FALSE(help_.IsShown());
    EXPECT_EQ(Current(), task_id::kCh2);
}

// No Data/Help in the working directory: the browser stays empty.
TEST_F(HelpPageTest, HelpOnAKeyWithoutAHelpFileChangesNothing)
{
    PressHelp();
    Locked([&] { rig_.tasks.SwitchTo(task_id::kCh2); });
    // Asks for help on key 91 while no topics are loaded. The request must not pull the display
    // from CH2 to the help page, and must not close the browser either.
    Event(3, 91, 0);
    EXPECT_EQ(help_.Browser().TopicCount(), 0u);
    EXPECT_EQ(Current(), task_id::kCh2);
    EXPECT_TRUE(help_.IsShown());
}

// Adds a real CH2 page to the base fixture. `ch2_` is built after the base has started the
// instrument and is destroyed before it, so the references it is given outlive it.
class HelpPageWithFilesTest : public HelpPageTest {
protected:
    HelpPageWithFilesTest() : HelpPageTest(true)
    {
        TaskTableRow row{task_id::kCh2, "CH2", &ch2_, nullptr};
        TaskMessage start{};
        start.code = task_code::kInitialise;
        SysMutexLock lock(_SysMutex());
        rig_.tasks.Register(row, start);
        rig_.tasks.SwitchTo(task_id::kCh1);
    }

    // The name of the topic under the cursor.
    std::u16string Topic() { return help_.Browser().CurrentTopic()->name; }

    TaskForChannel ch2_{kCh2Layout, rig_.services, rig_.system};
};

TEST_F(HelpPageWithFilesTest, PagesHandTheirKeysToTheHelpWhileItIsOpen)
{
    // Topic() dereferences the current topic without a check, so the test stops here unless the
    // help file was loaded.
    ASSERT_EQ(help_.Browser().TopicCount(), 22u);
    PressHelp();
    struct Case {
        task* page;
        uint16_t key;
        const char16_t* topic;
    };
    const Case cases[] = {
        {&rig_.system, 91, u"RUNSTOP"},
        {&ch2_, 41, u"CH2"},
        {&rig_.trigPage, 48, u"TRIGGER"},
        {&rig_.system, 66, u"AUTOSET"},
    };
    for (const Case& c : cases) {
        Locked([&] {
            // Each key goes to its own page, not to the help page. The page has to pass it on, and
            // the help page has to become current again, as the checks below the block show.
            rig_.tasks.SwitchTo(c.page->Id());
            TaskMessage msg{};
            msg.code = c.key;
            c.page->OnMessage(&msg);
        });
        EXPECT_EQ(Topic(), c.topic) << c.key;
        EXPECT_EQ(Current(), task_id::kHelp) << c.key;
    }
    // Bit 1 of the mask belongs to CH2. Key 41 went through the CH2 page above, and it must only
    // have selected a topic.
    EXPECT_EQ(rig_.state.GetSourceOnMask() & 2u, 0u) << "CH2 stayed off";
}

}  // namespace
