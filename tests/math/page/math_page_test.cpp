// The Math page's mode change, scale, Math key, levels and settings block on a started
// instrument.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "acquisition/horizontal/xsystem.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/ysystem.h"
#include "core/state/function_flags.h"
#include "core/state/source_ids.h"
#include "framework/tasks/settings_block.h"
#include "page/math_page_fixture.h"

namespace {

namespace item = math_item;

// Puts the instrument into a known state, calls a page handler under the system mutex and reads
// the outcome from menu values, prompts, stored parameters or the trace buffer. Mode tests go
// through the type item, while threshold and limit tests send key and knob events or commands. The
// settings tests save a block and load it back, some with bytes changed or cut off in between. The
// mode is held in the six menu items listed here, which must agree after each change, refused ones
// included.
constexpr std::array<int32_t, 6> kTypeItems{0, 7, 14, 126, 140, 147};

class MathModeTest : public MathPageTest {
protected:
    void ExpectTypeItems(uint32_t value)
    {
        for (const int32_t typeItem : kTypeItems)
            EXPECT_EQ(Value(typeItem), value) << typeItem;
    }
    // The value goes in before Apply because the key event carries no mode: the handler has to
    // take it from the item.
    void ChooseType(uint32_t mode)
    {
        SetValue(item::kType, mode);
        Locked([&] { page_.OnType(kApply); });
    }
};

TEST_F(MathModeTest, FftIsRefusedWhereItCannotRunAndEveryTypeItemGoesBackToMath)
{
    struct Case {
        const char* name;
        uint64_t functions;
        int16_t acqMode;
        int timebase;
    };
    // Each row holds a single reason to refuse. Timebase 12 lies outside the roll range, so the
    // first three rows are refused for their function flag alone.
    const Case cases[] = {
        {"pass/fail running", function_flag::kPassFailRunning, 0, 12},
        {"pass/fail enabled", function_flag::kPassFail, 0, 12},
        {"replaying", function_flag::kKeyReplay, 0, 12},
        {"peak detect in the roll range", 0, acq_mode::kPeakDetect, 27},
    };
    for (const Case& c : cases) {
        Locked([&] {
            // Clears the flags of the row before, which would otherwise refuse this one too.
            rig_.state.ClearFuncActive(~uint64_t{0});
            rig_.state.SetFuncActive(c.functions);
            rig_.state.SetAcqMode(c.acqMode);
            rig_.horizontal.SetTimebaseIndex(0, c.timebase);
        });
        ChooseType(math_mode::kFft);
        EXPECT_EQ(Prompt(), 173) << c.name;
        // This includes the item that ChooseType itself had just set to FFT.
        ExpectTypeItems(math_mode::kMath);
        EXPECT_EQ(rig_.state.GetMathType(), math_mode::kMath) << c.name;
    }
}

TEST_F(MathModeTest, EveryTypeItemFollowsAChangeAndMultiScopeRefusesIt)
{
    ChooseType(math_mode::kFilter);
    ExpectTypeItems(math_mode::kFilter);
    // The mask has one bit for each mode: the filter mode is 3, which gives 8.
    EXPECT_EQ(page_.ModeMask(), 1u << math_mode::kFilter);
    EXPECT_EQ(rig_.state.GetMathType(), math_mode::kFilter);

    // Set only after the first change has gone through, so the refusal has a mode other than the
    // default to preserve.
    Locked([&] { rig_.state.SetMultiScopeOn(); });
    ChooseType(math_mode::kLogic);
    EXPECT_EQ(Prompt(), 87);
    EXPECT_EQ(rig_.state.GetMathType(), math_mode::kFilter);
}

TEST_F(MathModeTest, ReapplyingTheSameTypeRunsTheWholeSetUp)
{
    ChooseType(math_mode::kLogic);
    const std::array<uint8_t, kTraceBytes> trace = [] {
        std::array<uint8_t, kTraceBytes> codes{};
        codes.fill(99);
        return codes;
    }();
    // Fills the Math trace with a recognisable code. Finding 0 there afterwards shows that the
    // set-up cleared it although the type did not change.
    Locked([&] { rig_.core.PutTrace(source_id::kMath, trace); });
    ChooseType(math_mode::kLogic);
    EXPECT_EQ(rig_.core.GetTraceBuffer(source_id::kMath)[10], 0);
    EXPECT_EQ(rig_.state.GetMathExprFlag(), 1);
    EXPECT_EQ(page_.IsLogicMathResult(), 1);
}

TEST_F(MathModeTest, TheMathScaleFollowsTheOperatorAndTheSources)
{
    Locked([&] {
        rig_.vertical.SetChProbe(source_id::kCh1, 3);  // 1x
        rig_.vertical.SetChProbe(source_id::kCh2, 3);
        rig_.vertical.SetChScaleIndex(source_id::kCh1, 12);  // 1 V/div
        rig_.vertical.SetChScaleIndex(source_id::kCh2, 13);  // 2 V/div
    });
    SetValue(item::kSource1, 0);
    SetValue(item::kSource2, 1);
    struct Case {
        uint32_t op;
        float factor;
    };
    // Each divided by the 2 V/div of the larger index.
    const Case cases[] = {{0, 1.0F}, {1, 1.0F}, {2, 1.0F}, {3, 0.25F}};
    for (const Case& c : cases) {
        SetValue(item::kOperator, c.op);
        TaskEvent rescale{};
        // Kind 2 is the event that makes the page work out its scale again.
        rescale.kind = 2;
        Locked([&] { page_.HandleEvent(&rescale, 0); });
        EXPECT_FLOAT_EQ(rig_.vertical.GetProbeRatio(source_id::kMath), c.factor) << c.op;
        EXPECT_EQ(rig_.vertical.GetChScaleIndex(source_id::kMath), 13);
    }
    // The operator is still 3 from the last row, yet with this source value the ratio returns to 1
    // instead of 0.25.
    SetValue(item::kSource2, 5);
    TaskEvent rescale{};
    rescale.kind = 2;
    Locked([&] { page_.HandleEvent(&rescale, 0); });
    EXPECT_FLOAT_EQ(rig_.vertical.GetProbeRatio(source_id::kMath), 1.0F);
}

TEST_F(MathPageTest, TheMathKeyRefusesInItsOrder)
{
    // Sets every reason to refuse at once. They are then taken away one by one, so each prompt
    // shows which check comes next in the order.
    Locked([&] {
        rig_.state.SetFuncActive(function_flag::kHelp | function_flag::kXY | function_flag::kPassFailRunning |
                                 function_flag::kRecording);
        rig_.state.SetMultiScopeOn();
        rig_.horizontal.SetTimebaseIndex(0, 27);
        rig_.trigger.SetSweep(kSweepAuto);
        rig_.state.SetRollMode(0);
    });
    const auto press = [&] { Locked([&] { page_.MathKey(); }); };
    press();
    EXPECT_NE(Prompt(), 18);  // help takes the key first
    struct Step {
        uint64_t cleared;
        int16_t prompt;
    };
    // A prompt belongs to the condition still standing, not to the one just cleared: with help
    // gone, XY answers with 18, then pass/fail with 88 and recording with 23.
    const Step steps[] = {
        {function_flag::kHelp, 18},
        {function_flag::kXY, 88},
        {function_flag::kPassFailRunning, 23},
    };
    for (const Step& step : steps) {
        Locked([&] { rig_.state.ClearFuncActive(step.cleared); });
        press();
        EXPECT_EQ(Prompt(), step.prompt);
    }
    // By the time recording has refused the key, the utility task is the current one.
    EXPECT_EQ(rig_.tasks.GetCurTaskId(), task_id::kUtility);
    Locked([&] { rig_.state.ClearFuncActive(function_flag::kRecording); });
    press();
    EXPECT_EQ(Prompt(), 87);
    Locked([&] { rig_.state.SetMultiScopeOff(); });
    press();
    // What remains is timebase 27 with automatic sweep, which is refused with its own prompt.
    // Going back to timebase 12 lifts it.
    EXPECT_EQ(Prompt(), 85);
    EXPECT_FALSE(page_.IsMathShown());
    Locked([&] { rig_.horizontal.SetTimebaseIndex(0, 12); });
    press();
    EXPECT_TRUE(page_.IsMathShown());
    // Stored byte 339 follows the shown state in both directions.
    EXPECT_EQ(rig_.params.GetU8(339), 1);
    press();
    EXPECT_FALSE(page_.IsMathShown());
    EXPECT_EQ(rig_.params.GetU8(339), 0);
}

TEST_F(MathPageTest, TheMenuKeyIsOnlyTakenWhileSomethingIsOpen)
{
    TaskMessage menu{};
    menu.code = task_code::kMenuKey;
    // A result of 0 passes the message on and 1 means the page has used it up.
    EXPECT_EQ(Locked([&] { return page_.PreFilter(&menu, 0); }), 0);
    TaskMessage other{};
    other.code = 33;
    EXPECT_EQ(Locked([&] { return page_.PreFilter(&other, 0); }), 0);

    Command("FUNCtion:MATH:MODE", "LOGic");
    // One step on the threshold opens its line. The first menu key is then spent on closing the
    // line, and the second passes through again.
    Locked([&] { page_.OnThreshold1({menu_key::kSelectRight, 1, 0}); });
    EXPECT_NE(page_.GetPopupFlags() & math_overlay::kThresholdLine, 0u);
    EXPECT_EQ(Locked([&] { return page_.PreFilter(&menu, 0); }), 1);
    EXPECT_EQ(page_.GetPopupFlags() & math_overlay::kThresholdLine, 0u);
    EXPECT_EQ(Locked([&] { return page_.PreFilter(&menu, 0); }), 0);
}

TEST_F(MathPageTest, AThresholdKnobMovesAtMostTwoCodesAndBothFollowOnOneChannel)
{
    Command("FUNCtion:MATH:MODE", "LOGic");
    SetValue(item::kLogicSource1, 0);
    SetValue(item::kLogicSource2, 0);
    Locked([&] { page_.OnThreshold1({menu_key::kSoftKey6, 1, 0}); });  // becomes the knob's target
    // Five knob steps from 100 arrive as 102, because one event moves at most two codes. Both
    // logic sources are the same channel here, so the second threshold goes along.
    Locked([&] { page_.OnThreshold1({menu_key::kSelectRight, 5, kKeyFromKnob}); });
    EXPECT_EQ(Value(item::kThreshold1), 102u);
    EXPECT_EQ(Value(item::kThreshold2), 102u);
    // Select puts the threshold back to 100, and the other one follows as before.
    Locked([&] { page_.OnThreshold1({menu_key::kSelect, 1, 0}); });
    EXPECT_EQ(Value(item::kThreshold1), 100u);
    EXPECT_EQ(Value(item::kThreshold2), 100u);

    // With the sources on different channels the thresholds part: only the first one moves to 99.
    SetValue(item::kLogicSource2, 1);
    Locked([&] { page_.OnThreshold1({menu_key::kSelectLeft, 1, kKeyFromKnob}); });
    EXPECT_EQ(Value(item::kThreshold1), 99u);
    EXPECT_EQ(Value(item::kThreshold2), 100u);
}

TEST_F(MathPageTest, TheThresholdLineStays3500MsAfterTheLastStep)
{
    Command("FUNCtion:MATH:MODE", "LOGic");
    const KeyArg knob{menu_key::kSelectRight, 1, kKeyFromKnob};
    Locked([&] { page_.OnThreshold1(knob); });
    // The second step restarts the time. The line is drawn 6400 ms after the first step but only
    // 3400 ms after the last, so it is still there; 200 ms later, at 3600 ms, it has gone.
    rig_.clock.SleepFor(3000);
    Locked([&] { page_.OnThreshold1(knob); });
    rig_.clock.SleepFor(3400);
    Locked([&] { page_.DrawOverlay(); });
    EXPECT_EQ(draw_.PopupFlags(), math_draw_popup::kThreshold1);
    const uint32_t* screen = rig_.drawer.GetBuffer(1);
    ASSERT_NE(screen, nullptr);
    const int row = ThresholdLineRow({rig_.vertical.GetChPos(0), static_cast<int>(Value(item::kThreshold1))}, false);
    // Looks at column 55 of the line's row in a screen 800 pixels wide. The mask leaves out the
    // top byte, so only the colour is compared.
    EXPECT_EQ(screen[static_cast<size_t>(row) * 800 + 55] & 0xFFFFFF, _math_draw::kThresholdColour);
    rig_.clock.SleepFor(200);
    Locked([&] { page_.DrawOverlay(); });
    EXPECT_EQ(draw_.PopupFlags(), 0);
}

TEST_F(MathPageTest, BandLimitsStayApart)
{
    Command("FUNCtion:MATH:MODE", "FILTer");
    Command("FUNCtion:FILTer:TYPE", "BP");
    SetValue(item::kLowerLimit, 97);
    SetValue(item::kUpperLimit, 100);
    // Three steps from 97 would reach 100, but the lower limit stops at 98, two below the upper
    // one, which does not give way.
    Locked([&] { page_.OnLowerLimit({menu_key::kSelectRight, 3, kKeyFromKnob}); });
    EXPECT_EQ(Value(item::kLowerLimit), 98u);
    EXPECT_EQ(Value(item::kUpperLimit), 100u);

    Locked([&] { page_.OnUpperLimit({static_cast<uint16_t>(menu_key::kSoftKey5), 1, 0}); });  // upper is the target
    SetValue(item::kUpperLimit, 4);
    // Two steps from 4 would give 2. The upper limit stops at 3, since the lower one cannot go
    // below 1 and must stay two away. Here the lower limit is pushed down from 98 to 1.
    Locked([&] { page_.OnUpperLimit({menu_key::kSelectLeft, 2, kKeyFromKnob}); });
    EXPECT_EQ(Value(item::kUpperLimit), 3u);
    EXPECT_EQ(Value(item::kLowerLimit), 1u);
}

TEST_F(MathPageTest, FilterLimitsOverCommandsStayInTheirRange)
{
    Locked([&] { rig_.horizontal.SetTimebaseIndex(0, 12); });  // 1 us/div: a unit of 250 kHz
    Command("FUNCtion:MATH:MODE", "FILTer");
    Command("FUNCtion:FILTer:TYPE", "LP");
    struct Case {
        const char* pattern;
        const char* parameter;
        int32_t itemId;
        uint32_t value;
    };
    // The limit is the frequency divided by the unit: 5 MHz / 250 kHz = 20 and 1.5 MHz / 250 kHz =
    // 6. Results outside 1 to 100 are clamped. A small "k" does not scale, so "500k" is 500 Hz and
    // ends at 1. The rows share one page and their order matters: text that cannot be read, as in
    // "inf" and "1..5M", leaves the value of the row before.
    const Case cases[] = {
        {"FUNCtion:FILTer:FREQuency:HIGH", "5M", item::kUpperLimit, 20},
        {"FUNCtion:FILTer:FREQuency:HIGH", "500K", item::kUpperLimit, 2},
        {"FUNCtion:FILTer:FREQuency:HIGH", "1G", item::kUpperLimit, 100},
        {"FUNCtion:FILTer:FREQuency:HIGH", "-5", item::kUpperLimit, 1},
        {"FUNCtion:FILTer:FREQuency:HIGH", "inf", item::kUpperLimit, 1},
        {"FUNCtion:FILTer:FREQuency:LOW", "500k", item::kLowerLimit, 1},
        {"FUNCtion:FILTer:FREQuency:LOW", "1.5M", item::kLowerLimit, 6},
        {"FUNCtion:FILTer:FREQuency:LOW", "1..5M", item::kLowerLimit, 6},
    };
    for (const Case& c : cases) {
        Command(c.pattern, c.parameter);
        EXPECT_EQ(Value(c.itemId), c.value) << c.pattern << " " << c.parameter;
    }
}

TEST_F(MathPageTest, TheUpperLimitAndTheHoldoffKeepTheirOwnStoredBytes)
{
    SetValue(item::kUpperLimit, 37);
    // The limit takes two bytes, 309 and 310, and the holdoff begins right after them at 311.
    // Writing the limit any wider would spoil the holdoff, which the second change of the limit
    // checks.
    rig_.params.PutF64(311, 0.25);
    EXPECT_EQ(rig_.params.GetI16(309), 37);
    EXPECT_EQ(rig_.params.GetF64(311), 0.25);
    SetValue(item::kUpperLimit, 64);
    EXPECT_EQ(rig_.params.GetF64(311), 0.25);
}

class MathSetupTest : public MathPageTest {
protected:
    std::vector<uint8_t> Save()
    {
        std::vector<uint8_t> buffer(kSettingsBlockBytes);
        TaskMessage msg{};
        msg.code = task_code::kSaveLoadSetup;
        msg.transfer.mode = kSetupSave;
        msg.transfer.buffer = buffer;
        Locked([&] { page_.SaveLoadSetup(&msg); });
        EXPECT_EQ(msg.transfer.status, 0);
        // The handler leaves the number of bytes written in the offset, so the buffer is cut to
        // the true length of the block.
        buffer.resize(msg.transfer.offset);
        return buffer;
    }
    // Works on a copy, so a test can load the same block again. Returns the handler's status: 0
    // when loaded, -1 when refused.
    int32_t Load(std::span<const uint8_t> block)
    {
        std::vector<uint8_t> copy(block.begin(), block.end());
        TaskMessage msg{};
        msg.code = task_code::kSaveLoadSetup;
        msg.transfer.mode = kSetupLoad;
        msg.transfer.buffer = copy;
        msg.transfer.size = static_cast<uint32_t>(copy.size());
        Locked([&] { page_.SaveLoadSetup(&msg); });
        return msg.transfer.status;
    }
    static constexpr size_t kValuesAt = 11;
    // The values follow the 11 bytes of the heading: 22 * 56 = 1232 bytes at 8 bytes an item,
    // which makes room for 154 items.
    static constexpr size_t kValueBytes = 22 * 56;
    static size_t ValueAt(int32_t itemId) { return kValuesAt + static_cast<size_t>(itemId) * 8; }
};

TEST_F(MathSetupTest, TheBlockHoldsValuesRecordAndCountInItsLayout)
{
    SetValue(item::kAverageCount, 512);
    const std::vector<uint8_t> block = Save();
    ASSERT_EQ(block.size(), kValueBytes + 343);
    EXPECT_EQ(std::memcmp(block.data(), "TASK-MATH\r\n", 11), 0);
    // Line ends stand after the values, at 11 + 1232 = 1243, and on both sides of the average
    // count. The last pair closes the block of 1575 bytes.
    for (const size_t at : {kValuesAt + kValueBytes, size_t{1569}, size_t{1573}}) {
        EXPECT_EQ(block[at], '\r') << at;
        EXPECT_EQ(block[at + 1], '\n') << at;
    }
    // The count is stored with its high byte first: 512 is 0x0200.
    EXPECT_EQ(block[1571], 0x02);
    EXPECT_EQ(block[1572], 0x00);
}

TEST_F(MathSetupTest, ALoadBringsTheModeBackAndSetsEveryTypeItem)
{
    Command("FUNCtion:MATH:MODE", "FILTer");
    const std::vector<uint8_t> block = Save();
    // Moves away from the saved mode, so that finding 3 in the items can only come from the load.
    Command("FUNCtion:MATH:MODE", "MATH");
    EXPECT_EQ(Load(block), 0);
    for (const int32_t typeItem : kTypeItems)
        EXPECT_EQ(Value(typeItem), 3u) << typeItem;
}

TEST_F(MathSetupTest, AShortBlockChangesNothing)
{
    const std::vector<uint8_t> block = Save();
    Command("FUNCtion:MATH:MODE", "LOGic");
    // 600 bytes end in the middle of the values. The load has to refuse before it takes over any
    // of them, so the logic mode, 2, survives.
    EXPECT_EQ(Load(std::span(block).first(600)), -1);
    EXPECT_EQ(Value(item::kType), 2u);
}

TEST_F(MathSetupTest, ValuesOutsideTheirRangesAreClampedOrReset)
{
    std::vector<uint8_t> block = Save();
    // Values are stored low byte first, so writing the first of the eight bytes is enough for
    // these small numbers.
    block[ValueAt(item::kType)] = 9;
    block[ValueAt(item::kFilterKind)] = 4;
    block[ValueAt(item::kLowerLimit)] = 0;
    block[ValueAt(item::kUpperLimit)] = 200;
    block[ValueAt(item::kThreshold1)] = 250;
    block[ValueAt(44)] = 0;
    block[1571] = 0;
    block[1572] = 0;
    EXPECT_EQ(Load(block), 0);
    // Choices that do not exist, such as type 9 or filter kind 4, go back to 0. Quantities go to
    // the nearest end of their range: 200 becomes 100 for the upper limit and 250 becomes 200 for
    // the threshold. An average count of 0 becomes 2.
    const struct {
        int32_t itemId;
        uint32_t value;
    } expected[] = {
        {item::kType, 0},          {item::kFilterKind, 0}, {item::kLowerLimit, 1}, {item::kUpperLimit, 100},
        {item::kThreshold1, 200},  {44, 1},                {item::kAverageCount, 2},
    };
    for (const auto& e : expected)
        EXPECT_EQ(Value(e.itemId), e.value) << e.itemId;
}

}  // namespace
