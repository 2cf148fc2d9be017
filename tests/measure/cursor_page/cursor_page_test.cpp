// The Cursor page on the whole instrument: layouts, switching on and off, "Source", Select
// and knob keys, XY lines by code, the settings block and the web actions from another thread.
// The Horizontal, Math and Measure pages' events are sent as those pages send them.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "core/state/sys_run_info_layout.h"
#include "framework/menu/menu_keys.h"
#include "framework/tasks/settings_block.h"
#include "measure/cursor_page/cursor_items.h"
#include "measure/cursor_page/cursor_setup_block.h"
#include "support/instrument_rig.h"

namespace {

namespace ci = cursor_item;
namespace ff = function_flag;

// Drives the Cursor page inside a complete instrument and checks the results in four places: the
// menu items, the drawing parameters, the function flags and the stored parameters. Keys and
// events enter through fixture helpers that take the system mutex for one message at a time, and
// tests that call the page directly mostly take it themselves. Since the rig is a fixture member,
// each test starts from a fresh instrument and must switch the cursors on before most keys have an
// effect. A derived fixture adds saving, patching and reloading of the settings block.
constexpr uint16_t kCursorKey = 53;
// The fields are code, count and fine, the same three that Key puts into a message. This value
// goes straight to a handler and so bypasses OnMessage.
constexpr KeyArg kApply{menu_key::kApply, 1, 0};

class CursorPageTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a rig that
    // failed to start.
    void SetUp() override
    {
        ASSERT_TRUE(rig.startError.empty()) << rig.startError;
        rig.StartUp();
    }

    // A panel key as the key router delivers it: the owning page made current first.
    void PressCursorKey()
    {
        // The lock spans both the page switch and the message, so nothing else that takes the
        // mutex can run between them.
        SysMutexLock lock(_SysMutex());
        rig.tasks.SwitchTo(task_id::kCursor);
        TaskMessage msg{};
        msg.code = kCursorKey;
        msg.count = 1;
        rig.cursor.OnMessage(&msg);
    }
    // Sends the message to the Cursor page without making it current, unlike PressCursorKey. A
    // nonzero fine goes into keyFlags and makes a knob count move one pixel per step.
    void Key(uint16_t code, uint16_t count = 1, uint32_t fine = 0)
    {
        SysMutexLock lock(_SysMutex());
        TaskMessage msg{};
        msg.code = code;
        msg.count = count;
        msg.keyFlags = fine;
        rig.cursor.OnMessage(&msg);
    }
    // Goes through the task list's SendEvent, not OnMessage. In these tests kind 3 carries a menu
    // item in code and its new value in value.
    void Event(int32_t kind, uint16_t code, uint64_t value = 0)
    {
        SysMutexLock lock(_SysMutex());
        TaskEvent ev{};
        ev.kind = kind;
        ev.eventCode = code;
        ev.eventValue = value;
        rig.tasks.SendEvent(task_id::kCursor, &ev, 0);
    }
    // Making the System page current first is what turns the next press into "switch on". With the
    // Cursor page already current, the same key would toggle. The inner block releases the mutex
    // before PressCursorKey takes it again.
    void SwitchOnFromAnotherPage()
    {
        {
            SysMutexLock lock(_SysMutex());
            rig.tasks.SwitchTo(task_id::kSystem);
        }
        PressCursorKey();
    }
    // Writes straight into the run-info bytes, so the page learns nothing of the change until an
    // event or a pass follows.
    template <LeScalar T>
    void SetState(LeField<T> field, T value)
    {
        Store(std::span<uint8_t>(rig.info->bytes), field, value);
    }
    CursorParams& Params() { return *rig.cursorDraw.GetCursorParams(); }
    uint32_t Item(int32_t itemId) const { return rig.cursor.Menu().GetValueLow(itemId); }
    uint64_t Functions() const { return rig.state.GetFuncActive(); }

    InstrumentRig rig;
};

// Checks that line positions are scaled into whichever window is shown. Line A lies 100 unscaled
// rows below the window top and B 300, so zoom gives 165 + 100 × 0.7 = 235 and 165 + 300 × 0.7 =
// 375. The lower split window gives 241 + 100 × 0.5 = 291.
TEST_F(CursorPageTest, ZoomSplitAndXyLayouts)
{
    SetState(state_field::kZoomOn, int16_t{1});
    Event(2, 0);
    const CursorWindow zoom = Params().windows[0];
    EXPECT_EQ(zoom.top, 165);
    EXPECT_EQ(zoom.bottom, 445);
    EXPECT_EQ(zoom.yScale, 0.7);
    EXPECT_EQ(Params().lines[0].screenYA, 235);
    EXPECT_EQ(Params().lines[0].screenYB, 375);

    SetState(state_field::kZoomOn, int16_t{0});
    rig.state.SetMultiScopeOn();
    rig.state.SetSplitScreen(1);
    // The layout is worked out again only in answer to an event, so the state setters have to come
    // before it.
    Event(2, 4);
    EXPECT_EQ(rig.cursor.GetLayoutCode(), cursor_layout::kMultiScopeSplit);
    EXPECT_EQ(Params().msWindows[0].bottom, 233);
    EXPECT_EQ(Params().msWindows[1].top, 241);
    EXPECT_EQ(Params().msWindows[1].bottom, 441);
    EXPECT_EQ(Params().msWindows[1].yScale, 0.5);
    EXPECT_EQ(Params().msLines[1].screenYA, 291);

    rig.state.SetMultiScopeOff();
    rig.state.SetTimeBaseMode(1);
    rig.state.SetXYOn(1);
    Event(4, 0, 1);
    // Enabling the XY cursors must also leave all the time-display cursor flags clear, which the
    // masks below check together.
    Event(3, ci::kEnableXy, 1);
    EXPECT_NE(Functions() & ff::kCursorXyTime, 0u);
    EXPECT_EQ(Functions() & (ff::kCursorTime | ff::kCursorVoltage | ff::kCursorScreen), 0u);
    EXPECT_EQ(Params().xyTimeXA, 350);
    EXPECT_EQ(rig.cursor.GetXyState(), TaskForCursor::kOn);
}

// Every change has to show in the menu item, the function flags and the stored parameter alike, so
// each step checks more than one of them.
TEST_F(CursorPageTest, TheCursorKeySwitchesOnFromAnotherPageAndTogglesOnItsOwn)
{
    SwitchOnFromAnotherPage();
    EXPECT_EQ(Item(ci::kEnable), 1u);
    EXPECT_EQ(rig.cursor.GetYtState(), TaskForCursor::kOn);
    EXPECT_EQ(Functions() & ff::kCursorsOrMarks, ff::kCursorTime);
    EXPECT_GE(rig.tasks.InDisplayList(task_id::kCursor), 0);
    EXPECT_EQ(rig.params.GetU8(cursor_param::kEnable), 1);
    PressCursorKey();
    EXPECT_EQ(Item(ci::kEnable), 0u);
    EXPECT_EQ(Functions() & ff::kCursorsOrMarks, 0u);
    EXPECT_EQ(rig.params.GetU8(cursor_param::kEnable), 0);
    PressCursorKey();
    EXPECT_EQ(Item(ci::kEnable), 1u);
    SwitchOnFromAnotherPage();  // already on: stays on
    EXPECT_EQ(Item(ci::kEnable), 1u);
}

// The cursors are never switched on here, so the page is still in its start state. Neither button
// may change the type, open the pop-up or write the stored type, however often it is pressed.
TEST_F(CursorPageTest, WhileOffTheTypeButtonsAndSourceOnlyCount)
{
    for (int press = 0; press < 5; ++press) {
        Key(menu_key::kSoftKey1 + 3);  // VOLTAGE
        Key(menu_key::kSoftKey1 + 1);  // "Source"
    }
    EXPECT_EQ(rig.cursor.GetCursorType(), cursor_type::kTime);
    EXPECT_EQ(Item(ci::kEnable), 0u);
    EXPECT_FALSE(rig.cursor.Menu().IsPopupShown());
    EXPECT_EQ(rig.params.GetU8(cursor_param::kYtType), 0);
}

TEST_F(CursorPageTest, FftRefusesTheEnableKeyAndSwitchesOffWithMathShown)
{
    SwitchOnFromAnotherPage();
    rig.state.SetFuncActive(ff::kFft);
    // Clearing the prompts first makes sure that id 100 comes from the refused key and not from
    // start-up.
    rig.prompts.Clear();
    {
        SysMutexLock lock(_SysMutex());
        rig.cursor.ApplyEnable({menu_key::kSoftKey1, 1, 0});
    }
    EXPECT_EQ(rig.prompts.GetId(), 100);
    EXPECT_EQ(Item(ci::kEnable), 1u);
    EXPECT_EQ(rig.cursor.GetYtState(), TaskForCursor::kOn);

    // Bit 3 is MATH in the source mask. It is added to the mask with an OR, so the sources already
    // on stay on.
    rig.state.SetSourceOnMask(static_cast<uint16_t>(rig.state.GetSourceOnMask() | 1u << 3));
    {
        SysMutexLock lock(_SysMutex());
        rig.cursor.ApplyEnable(kApply);
    }
    EXPECT_EQ(rig.cursor.GetYtState(), TaskForCursor::kOff);
    EXPECT_EQ(Functions() & ff::kCursorsOrMarks, 0u);
}

// Deactivate acts on its reason code: 2 switches the cursors off and clears the menu item, while 1
// leaves them running.
TEST_F(CursorPageTest, AutoSetupSwitchesTheCursorsOffOtherReasonsLeaveThem)
{
    SwitchOnFromAnotherPage();
    rig.cursor.Deactivate(1);
    EXPECT_EQ(rig.cursor.GetYtState(), TaskForCursor::kOn);
    {
        SysMutexLock lock(_SysMutex());
        rig.cursor.Deactivate(2);
    }
    EXPECT_EQ(rig.cursor.GetYtState(), TaskForCursor::kOff);
    EXPECT_EQ(Item(ci::kEnable), 0u);
}

TEST_F(CursorPageTest, SourceOpensFirstSwitchesAChosenChannelOnAndEmptiesToZero)
{
    SwitchOnFromAnotherPage();
    // Only CH1 is shown at first, so bit 1 found in the mask later proves that choosing CH2
    // switched that channel on.
    rig.state.SetSourceOnMask(1);
    const uint16_t sourceKey = menu_key::kSoftKey1 + 1;
    // The first press only opens the pop-up. The item's high word holds one bit per chosen option
    // and its low word the current option, so CH1 alone reads 1 in the high word.
    Key(sourceKey);
    EXPECT_TRUE(rig.cursor.Menu().IsPopupShownFor(ci::kSource));
    EXPECT_EQ(rig.cursor.Menu().GetValueHigh(ci::kSource), 1u);
    // The pop-up's cursor on CH2, then Select adds it and shows it.
    {
        SysMutexLock lock(_SysMutex());
        rig.cursor.Menu().SetPopupCursor(1);
    }
    Key(menu_key::kSelect);
    EXPECT_EQ(rig.cursor.Menu().GetValueHigh(ci::kSource), 3u);
    EXPECT_EQ(Item(ci::kSource), 1u);
    EXPECT_NE(rig.state.GetSourceOnMask() & 2u, 0u);
    EXPECT_EQ(Params().source, 1);
    EXPECT_EQ(rig.params.GetI16(cursor_param::kSourceSelection), 3);
    // Both taken away again: the item is 0 as a whole.
    Key(menu_key::kSelect);
    {
        SysMutexLock lock(_SysMutex());
        rig.cursor.Menu().SetPopupCursor(0);
    }
    Key(menu_key::kSelect);
    EXPECT_EQ(rig.cursor.Menu().GetItemValue(ci::kSource), 0u);
    // Option bits are not source bits. Options 0 to 4 map to source bits 0, 1, 3, 6 and 7, so 0x1F
    // gives 0xCB, and 0x05 (options 0 and 2) gives bits 0 and 3, 0x09.
    EXPECT_EQ(TaskForCursor::OptionMaskToSourceMask(0x1F), 0xCBu);
    EXPECT_EQ(TaskForCursor::OptionMaskToSourceMask(0x05), 0x09u);
}

TEST_F(CursorPageTest, SelectWalksTheLinesAndTheSwallowFlagEatsOnePress)
{
    SwitchOnFromAnotherPage();
    Key(menu_key::kSoftKey1 + 4);  // SCREEN
    ASSERT_EQ(rig.cursor.GetCursorType(), cursor_type::kScreen);
    // SCREEN has both pairs of lines, so Select steps through all four and wraps from 3 to 0.
    for (const int want : {1, 2, 3, 0}) {
        Key(menu_key::kSelect);
        EXPECT_EQ(Params().selectedLine, want);
    }
    {
        SysMutexLock lock(_SysMutex());
        rig.cursor.Menu().SetItemValue(ci::kMode, 1);
        // SetItemValue is called on the menu alone, so the test sets the matching drawing
        // parameter by hand to keep the two in step.
        Params().trackMode = 1;
    }
    // In track mode the walk has just two stops, 0 and 2.
    for (const int want : {2, 0, 2}) {
        Key(menu_key::kSelect);
        EXPECT_EQ(Params().selectedLine, want);
    }
    // "Mode" took a key: the next Select only clears the flag.
    Key(menu_key::kSoftKey1, 1);
    {
        SysMutexLock lock(_SysMutex());
        rig.cursor.OnModeKey({menu_key::kApply, 1, 0});
    }
    Key(menu_key::kSelect);
    EXPECT_EQ(Params().selectedLine, 2);
    Key(menu_key::kSelect);
    EXPECT_EQ(Params().selectedLine, 0);
}

TEST_F(CursorPageTest, KnobMovesTheSelectedLineAndTheWebSwipeStopsOnTheEdge)
{
    SwitchOnFromAnotherPage();
    // A coarse count of 3 lands on column 253, and the screen column must follow in the same call.
    Key(menu_key::kSelectRight, 3);
    EXPECT_EQ(Params().lines[0].xA, 253);
    EXPECT_EQ(Params().lines[0].screenXA, 253);
    Key(menu_key::kSoftKey1 + 3);  // VOLTAGE: line A of the horizontal pair
    EXPECT_EQ(Params().selectedLine, cursor_line::kAy);
    EXPECT_EQ(rig.params.GetU8(cursor_param::kYtType), 1);
    EXPECT_NE(rig.cursor.Menu().GetItemFlags(ci::kHoriUnit) & menu_flag::kGreyed, 0u);
    // Coarse turns speed up: a count of 8 moves 15 rows, from 133 to 118. With fine set, the same
    // count moves exactly 8, to 110.
    Key(menu_key::kSelectRight, 8);
    EXPECT_EQ(Params().lines[0].yA, 133 - 15);
    Key(menu_key::kSelectRight, 8, 1);
    EXPECT_EQ(Params().lines[0].yA, 133 - 15 - 8);

    Key(menu_key::kSoftKey1 + 2);  // TIME
    {
        SysMutexLock lock(_SysMutex());
        Params().lines[0].xA = 60;
        // A fine swipe of 100 from column 60 would end at -40, so it stops on the left edge, 50.
        // Only xA was set by hand, so the screenXA check also shows that the step recomputes it.
        rig.cursor.StepCursors({menu_key::kSelectLeft, 100, 1});
    }
    EXPECT_EQ(Params().lines[0].xA, 50);
    EXPECT_EQ(Params().lines[0].screenXA, 50);
}

// Select goes from line A to line B, then to track mode, and then leaves track mode for line A of
// the other axis, which also moves the XY source item to 1.
TEST_F(CursorPageTest, XyAmplitudeSelectWalksLinesThenTheOtherAxis)
{
    rig.state.SetTimeBaseMode(1);
    rig.state.SetXYOn(1);
    Event(3, ci::kEnableXy, 1);
    Event(3, ci::kTypeXy, 1);
    ASSERT_EQ(rig.cursor.GetXyCursorType(), 1);
    EXPECT_NE(Functions() & ff::kCursorXyAmplitude, 0u);
    EXPECT_EQ(Params().xySelectedLine, cursor_line::kAy);
    Key(menu_key::kSelect);  // the swallow flag of the event's item
    Key(menu_key::kSelect);
    EXPECT_EQ(Params().xySelectedLine, cursor_line::kBy);
    Key(menu_key::kSelect);
    EXPECT_EQ(Params().xyTrackMode, 1);
    Key(menu_key::kSelect);
    EXPECT_EQ(Params().xyTrackMode, 0);
    EXPECT_EQ(Item(ci::kSourceXy), 1u);
    EXPECT_EQ(Params().xyAxis, 1);
    EXPECT_EQ(Params().xySelectedLine, cursor_line::kAy);
    // A knob turn now moves the horizontal line A, clamped to the plot.
    Key(menu_key::kSelectRight, 500, 1);
    EXPECT_EQ(Params().xyAmpYA, 444);
}

// Codes count from 28 at 1.4 pixels each: 128 gives column 50 + 100 × 1.4 = 190 and 68 gives 50 +
// 40 × 1.4 = 106. Rows run the other way, from 445 upwards. Codes 27 and 228 fall just outside and
// end on the limits, columns 50 and 329 and rows 445 and 166.
TEST_F(CursorPageTest, XyLinesByCodeKeepTheirDistanceInTrackMode)
{
    rig.state.SetTimeBaseMode(1);
    Event(3, ci::kEnableXy, 1);
    Event(3, ci::kTypeXy, 1);
    SysMutexLock lock(_SysMutex());
    rig.cursor.SetXyLineByCode(0, 27);
    rig.cursor.SetXyLineByCode(2, 27);
    EXPECT_EQ(Params().xyAmpXA, 50);
    EXPECT_EQ(Params().xyAmpYA, 445);
    rig.cursor.SetXyLineByCode(1, 228);
    rig.cursor.SetXyLineByCode(3, 228);
    EXPECT_EQ(Params().xyAmpXB, 329);
    EXPECT_EQ(Params().xyAmpYB, 166);
    // Track on the vertical pair: B would pass the right edge, so it stops there.
    Params().xyTrackMode = 1;
    // The lines start 200 columns apart, and that distance must survive both moves below.
    Params().xyAxis = 0;
    Params().xyAmpXA = 100;
    Params().xyAmpXB = 300;
    rig.cursor.SetXyLineByCode(0, 128);  // A to 190: B would be 390
    // B stops at 330, and A gives way to keep the distance: 330 - 200 = 130, not the 190 that was
    // asked for.
    EXPECT_EQ(Params().xyAmpXB, 330);
    EXPECT_EQ(Params().xyAmpXA, 130);
    rig.cursor.SetXyLineByCode(0, 68);  // A to 106: B follows to 306
    EXPECT_EQ(Params().xyAmpXA, 106);
    EXPECT_EQ(Params().xyAmpXB, 306);
}

TEST_F(CursorPageTest, TheMultiScopeAndXySourcesFollowTheActiveChannel)
{
    rig.state.SetActiveCh(1);
    rig.state.SetMultiScopeOn();
    // Stopped, every pass refreshes.
    rig.state.SetRunStatus(0, run_status::kStop);
    {
        SysMutexLock lock(_SysMutex());
        rig.cursor.DataProcess();
    }
    EXPECT_EQ(Params().msSource, 1);
    EXPECT_EQ(Item(ci::kMsSource), 1u);

    rig.state.SetMultiScopeOff();
    rig.state.SetTimeBaseMode(1);
    Event(3, ci::kEnableXy, 1);
    rig.state.SetActiveCh(0);
    {
        SysMutexLock lock(_SysMutex());
        // The item is set to disagree with active channel 0, so the 0 read afterwards can only
        // come from the pass, which must update the stored parameter as well.
        rig.cursor.Menu().SetItemValue(ci::kSourceXy, 1);
        rig.cursor.DataProcess();
    }
    EXPECT_EQ(Item(ci::kSourceXy), 0u);
    EXPECT_EQ(rig.params.GetU8(cursor_param::kSourceXy), 0);
}

// Saves and loads the settings of the whole task list, then edits single bytes in the Cursor
// page's part.
class CursorSetupBlockTest : public CursorPageTest {
protected:
    std::vector<uint8_t> Saved()
    {
        SysMutexLock lock(_SysMutex());
        return GatherSettings(rig.tasks).block;
    }
    int32_t Load(std::span<const uint8_t> block)
    {
        SysMutexLock lock(_SysMutex());
        return LoadSettings(rig.tasks, block);
    }
    // The page's part is its tag, then kCursorValueBytes of item values at 8 bytes an item, then
    // the type byte and a line end. If the tag is missing the search returns the end of the block,
    // so the result lies past it. Callers therefore assert the bound before they index.
    static size_t TypeByteAt(const std::vector<uint8_t>& block)
    {
        const std::string tag = "TASK-CURSOR\r\n";
        const auto at = std::search(block.begin(), block.end(), tag.begin(), tag.end());
        return static_cast<size_t>(at - block.begin()) + tag.size() + kCursorValueBytes;
    }
};

// The type byte alone is changed from 0 to 1. The load has to derive the selected line from it in
// both the normal and the multi-scope display, and store the type too.
TEST_F(CursorSetupBlockTest, AStoredVoltageTypeSelectsLineTwoInBothDisplays)
{
    SwitchOnFromAnotherPage();
    std::vector<uint8_t> block = Saved();
    const size_t typeAt = TypeByteAt(block);
    ASSERT_LT(typeAt + 2, block.size());
    EXPECT_EQ(block[typeAt], 0);
    EXPECT_EQ(block[typeAt + 1], '\r');
    block[typeAt] = 1;
    EXPECT_EQ(Load(block), 0);
    EXPECT_EQ(rig.cursor.GetCursorType(), cursor_type::kVoltage);
    EXPECT_EQ(Params().selectedLine, cursor_line::kAy);
    EXPECT_EQ(Params().msSelectedLine, cursor_line::kAy);
    EXPECT_EQ(rig.params.GetU8(cursor_param::kYtType), 1);
}

// Each damaged copy breaks one rule: a type out of range, an enable value other than 0 or 1, a
// source option past the last, or an end just before the type byte. The lambda then checks that
// the type and the enable item still hold their old values.
TEST_F(CursorSetupBlockTest, ABadOrTruncatedPartIsRefusedAndChangesNothing)
{
    SwitchOnFromAnotherPage();
    const std::vector<uint8_t> good = Saved();
    const size_t typeAt = TypeByteAt(good);
    ASSERT_LT(typeAt + 2, good.size());
    const auto refused = [&](std::vector<uint8_t> block) {
        EXPECT_EQ(Load(block), -1);
        EXPECT_EQ(rig.cursor.GetCursorType(), cursor_type::kTime);
        EXPECT_EQ(Item(ci::kEnable), 1u);
    };
    std::vector<uint8_t> badType = good;
    badType.at(typeAt) = 7;
    refused(badType);
    std::vector<uint8_t> badEnable = good;
    // Typing starts at the type byte: stepping back kCursorValueBytes reaches the first item, and
    // 8 × the item number reaches the lowest byte of that item's value.
    badEnable.at(typeAt - kCursorValueBytes + 8 * ci::kEnable) = 2;
    refused(badEnable);
    std::vector<uint8_t> badSource = good;
    badSource.at(typeAt - kCursorValueBytes + 8 * ci::kSource) = 5;  // current option past REFB
    refused(badSource);
    refused(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(typeAt)));
    // Without the tag the page keeps what it has and reports nothing.
    const std::vector<uint8_t> none(64, 'x');
    const CursorParams before = Params();
    SysMutexLock lock(_SysMutex());
    TaskMessage msg{};
    msg.code = task_code::kSaveLoadSetup;
    msg.transfer.mode = kSetupLoad;
    std::vector<uint8_t> buffer = none;
    msg.transfer.buffer = buffer;
    msg.transfer.size = static_cast<uint32_t>(buffer.size());
    rig.cursor.SaveLoadSetup(&msg);
    // The message starts zeroed, so a status of 0 means that the page wrote no error into it.
    EXPECT_EQ(msg.transfer.status, 0);
    EXPECT_EQ(Params().selectedLine, before.selectedLine);
}

// Every six steps send each line one step of code 83 and two of code 84, so both lines keep
// drifting towards one side while passes run. The final check is only that they stay within
// columns 50 to 749.
TEST_F(CursorPageTest, WebActionsFromAnotherThreadUnderTheLockWhilePassesRun)
{
    SwitchOnFromAnotherPage();
    std::atomic<bool> done{false};
    std::thread web([&] {
        for (int step = 0; step < 200; ++step) {
            // The lock is taken anew for each step, which lets passes run between steps. Selecting
            // and stepping share one lock, so a step always moves the line just selected.
            SysMutexLock lock(_SysMutex());
            rig.cursor.SelectCursorLine(step % 2);
            rig.cursor.StepCursors({static_cast<uint16_t>(step % 3 == 0 ? 83 : 84), 2, 1});
        }
        done = true;
    });
    while (!done)
        rig.Pass();
    // The flag only ends the loop. The join must still come before the test returns, since the
    // thread's lambda refers to locals of this test.
    web.join();
    const CursorLineSet& lines = Params().lines[0];
    EXPECT_GE(lines.xA, 50);
    EXPECT_LE(lines.xB, 749);
}

}  // namespace
