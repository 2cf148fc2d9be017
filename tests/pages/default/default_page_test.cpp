// The Default page's dialog and the factory reset on a started instrument.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/state/function_flags.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/tasks/no_op_page.h"
#include "framework/tasks/task_manager.h"
#include "pages/default/default_dialog_texts.h"
#include "pages/display/display_default_fixture.h"

namespace {

// Drives the Default page by its keys and watches the dialog, the display list and the current
// page. The tests that could reset something first set the grid brightness to 80: afterwards 80
// means nothing was reset, and 50, the factory value, means the reset ran. PressDefault makes the
// page current before it sends the key, because Cancel must find its way back to the page before
// it.
constexpr uint16_t kDefaultKey = 62;
constexpr uint16_t kResetKey = 271;
constexpr uint16_t kSure = menu_key::kSoftKey1;
constexpr uint16_t kCancel = menu_key::kSoftKey1 + 1;

// Stands in for the Help page: keeps the last event it was sent.
class HelpStandIn final : public NoOpPage {
public:
    void HandleEvent(TaskEvent* ev, uint32_t) override
    {
        if (ev != nullptr)
            last = *ev;
    }
    TaskEvent last{};
};

class DefaultPageTest : public DisplayDefaultTest {
protected:
    // Members are built before this body runs, so help_ is complete when it is registered.
    DefaultPageTest() { Register(task_id::kHelp, help_, "Help"); }

    // The DEFAULT key as the key routing delivers it: the page becomes current first.
    void PressDefault()
    {
        Locked([&] { rig_.tasks.SwitchTo(task_id::kDefault); });
        Key(default_, kDefaultKey);
    }
    int32_t Current() { return rig_.tasks.GetCurTaskId(); }
    HelpStandIn help_;

    bool Shown() { return Locked([&] { return rig_.tasks.InDisplayList(task_id::kDefault) == task_result::kListed; }); }
};

TEST_F(DefaultPageTest, CancelGoesBackAndChangesNothing)
{
    struct Case {
        int32_t from;
        int32_t back;
    };
    // Cancel returns to the page the key was pressed on, except from Help, where it goes to CH1.
    for (const Case c : {Case{task_id::kAcquire, task_id::kAcquire}, Case{task_id::kHelp, task_id::kCh1}}) {
        SetValue(display_, display_item::kGridBright, 80);
        Locked([&] { rig_.tasks.SwitchTo(c.from); });
        PressDefault();
        EXPECT_TRUE(default_.IsConfirmOpen());
        EXPECT_TRUE(Shown());
        Key(default_, kCancel);
        EXPECT_FALSE(default_.IsConfirmOpen()) << c.from;
        EXPECT_FALSE(Shown());
        EXPECT_EQ(Current(), c.back) << c.from;
        EXPECT_EQ(Value(display_, display_item::kGridBright), 80u);
    }
}

TEST_F(DefaultPageTest, SureResetsEveryPage)
{
    SetValue(display_, display_item::kGridBright, 80);
    Locked([&] { rig_.tasks.SwitchTo(task_id::kAcquire); });
    PressDefault();
    Key(default_, kSure);
    EXPECT_FALSE(default_.IsConfirmOpen());
    EXPECT_EQ(Value(display_, display_item::kGridBright), 50u);
    // The reset ends on CH1, not on the Acquire page where the key was pressed.
    EXPECT_EQ(Current(), task_id::kCh1);
    EXPECT_EQ(Prompt(), 15);
}

TEST_F(DefaultPageTest, TheResetKeySkipsTheDialog)
{
    SetValue(display_, display_item::kGridBright, 80);
    // Sent without switching to the Default page first: the reset must work while another page is
    // current, and must not put the Default page in the display list.
    Key(default_, kResetKey);
    EXPECT_FALSE(default_.IsConfirmOpen());
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Value(display_, display_item::kGridBright), 50u);
}

TEST_F(DefaultPageTest, WithHelpActiveTheKeyAsksForHelpInstead)
{
    // While this flag is set the DEFAULT key opens no dialog; the page passes the key's code on to
    // the Help page as an event.
    Locked([&] { rig_.state.SetFuncActive(function_flag::kHelp); });
    PressDefault();
    EXPECT_EQ(help_.last.kind, 3);
    EXPECT_EQ(help_.last.code, kDefaultKey);
    EXPECT_EQ(help_.last.count, 1);
    EXPECT_FALSE(default_.IsConfirmOpen());
    EXPECT_FALSE(Shown());
    Locked([&] { rig_.state.ClearFuncActive(function_flag::kHelp); });
}

TEST_F(DefaultPageTest, TheMenuKeyClosesTheDialog)
{
    PressDefault();
    TaskMessage menu{};
    menu.code = menu_key::kMenu;
    // 1 tells the caller that the page has used up the key, 0 that it is still free for others.
    EXPECT_EQ(Locked([&] { return default_.PreFilter(&menu, 0); }), 1);
    EXPECT_FALSE(default_.IsConfirmOpen());
    EXPECT_EQ(Locked([&] { return default_.PreFilter(&menu, 0); }), 0) << "a closed dialog leaves the key alone";
}

TEST(DefaultDialogTexts, TitleAndBodyFollowTheirStars)
{
    struct Case {
        std::u16string_view text;
        std::optional<std::u16string_view> title;
        std::optional<std::u16string_view> body;
    };
    // A star starts a text that runs to the end of its line. In ** the title is what follows the
    // first star, which is the second star itself, and the body is what follows the second, which
    // is empty. A missing star gives no value at all, not an empty one.
    const Case cases[] = {
        {u"Default\r\n*Title\r\n*Body text\r\n", u"Title", u"Body text"},
        {u"*Only a title", u"Only a title", std::nullopt},
        {u"no stars at all", std::nullopt, std::nullopt},
        {u"**", u"*", u""},
    };
    for (const Case& c : cases) {
        const DefaultDialogTexts texts = FindDialogTexts(c.text);
        EXPECT_EQ(texts.title, c.title);
        EXPECT_EQ(texts.body, c.body);
    }
}

}  // namespace
