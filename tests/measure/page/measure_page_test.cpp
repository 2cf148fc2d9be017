// The Measure page on the whole instrument over the simulated board, on the manual clock:
// the alarm's timing and output, the DVM, the menus that move values, the calibration reply
// and the settings block.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/state/run_codes.h"
#include "core/state/sys_mutex.h"
#include "framework/menu/menu_keys.h"
#include "measure/engine/measure_dvm.h"
#include "measure/engine/measure_runs.h"
#include "measure/page/measure_setup_block.h"
#include "platform/fpga_registers.h"
#include "support/instrument_rig.h"

namespace {

namespace mi = measure_item;

// Drives the Measure page through its menu handlers, key messages, notifications and task events,
// then checks the page's state, the engine's results and the simulated board's outputs. The
// fixture starts the instrument, moves the trigger level into the signal and collects frames
// before a test begins. Time moves only when a test advances the manual clock, so timing can be
// checked to the millisecond. Each test takes the system mutex first and holds it to its end.
constexpr KeyArg kApply{menu_key::kApply, 1, 0};
// Parameter that mirrors user slot 0: it holds the item number after an add and -1 once the slot
// is empty.
constexpr uint16_t kUserParam = 0xE5;

class MeasurePageTest : public ::testing::Test {
protected:
    MeasurePageTest()
    {
        // A fatal assertion cannot be used in a constructor, so a failed start is reported here
        // and the set-up still goes on.
        EXPECT_EQ(rig_.startError, "");
        rig_.StartUp();
        // The Edge trigger starts on level B at 0 V, the square's low rail, where no clean
        // rising edge is found; inside the swing each frame holds both halves of the square.
        {
            // The inner block releases the mutex before the passes below begin.
            SysMutexLock lock(_SysMutex());
            rig_.trigger.SetLevel(0, 1, 10);
            rig_.trigger.StepLevel(0);
        }
        // Frames in memory, so that the accumulators and the engine have a record.
        for (int pass = 0; pass < 20; ++pass) {
            // Twenty passes of 10 ms give 200 ms of simulated acquisition.
            rig_.clock.Advance(10);
            rig_.Pass();
        }
    }

    // The caller must keep the returned lock in a variable; as a temporary it would release the
    // mutex at the end of the statement.
    SysMutexLock Lock() { return SysMutexLock(_SysMutex()); }
    MenuModel& Menu() { return page_.Menu(); }
    // Stores the value in the menu before calling the handler, because the handler receives only
    // the key argument and not the new value. Calling SetItemValue alone changes the menu without
    // running the handler.
    void Set(int32_t itemId, uint64_t value, void (TaskForMeasure::*handler)(KeyArg))
    {
        Menu().SetItemValue(itemId, value);
        (page_.*handler)(kApply);
    }
    // Sends the key through the page's message entry, so its effect depends on what is open at
    // that moment, such as the selection pop-up.
    void Key(uint16_t code, uint16_t count = 1, uint32_t flags = 0)
    {
        TaskMessage msg{};
        msg.code = code;
        msg.count = count;
        msg.keyFlags = flags;
        page_.OnMessage(&msg);
    }
    // Steps the clock a millisecond at a time, one DataProcess each; the beeper after it.
    bool RunFor(int64_t ms)
    {
        // The clock moves before DataProcess runs, so the result of RunFor(1) belongs to the new
        // millisecond. Only the beeper's final state is returned; a pulse that starts and ends
        // within the span goes unseen.
        for (int64_t i = 0; i < ms; ++i) {
            rig_.clock.Advance(1);
            page_.DataProcess();
        }
        return rig_.board.SimRunner().Pwm().enabled;
    }
    void AlarmOnAboveZero()
    {
        Set(mi::kDvm, 1, &TaskForMeasure::OnDvm);
        Set(mi::kAlarmOnOff, 1, &TaskForMeasure::OnAlarmOnOff);
        Set(mi::kWhen, 0, &TaskForMeasure::OnWhen);
    }
    // Collects the values written to one register in the order they were recorded, so back() gives
    // the latest.
    std::vector<uint16_t> WritesOf(uint16_t reg)
    {
        std::vector<uint16_t> values;
        for (const FpgaWrite& write : rig_.board.SimFpga().Writes())
            if (write.reg == reg)
                values.push_back(write.value);
        return values;
    }

    InstrumentRig rig_;
    // Bound to a member of rig_, so it has to be declared after it.
    TaskForMeasure& page_ = rig_.measure;
};

TEST_F(MeasurePageTest, TheBeeperSoundsAHundredMillisecondsEveryHalfSecond)
{
    auto lock = Lock();
    AlarmOnAboveZero();
    int64_t waited = 0;
    // Steps one millisecond at a time to catch the exact start of the sound. The DVM steps every
    // 500 ms, so 600 ms is enough for one to occur.
    while (!RunFor(1) && waited < 600)
        ++waited;
    ASSERT_LT(waited, 600) << "the alarm never sounded";
    // With the sound starting at t, this reaches t + 99 and the next line t + 100, where it must
    // stop. Another 399 ms leads to t + 499, still silent, and one more to t + 500, where the
    // second beep begins.
    EXPECT_TRUE(RunFor(99));
    EXPECT_FALSE(RunFor(1));  // 100 ms after it started
    EXPECT_FALSE(RunFor(399));
    EXPECT_TRUE(RunFor(1));  // the next DVM step, 500 ms after the first
    EXPECT_EQ(rig_.board.SimRunner().Pwm().enableCount, 2);

    ScaledValue dc;
    ASSERT_EQ(GetDvmValue(*rig_.measureEngine, 0, dvm_mode::kDc, &dc), 0);
    EXPECT_NEAR(dc.value, 1.5, 0.05);
}

TEST_F(MeasurePageTest, PassFailSwitchesTheAlarmOffAndSelectionTwoDrivesRegister66)
{
    auto lock = Lock();
    AlarmOnAboveZero();
    rig_.state.SetOutputSel(2);
    // Long enough to include a DVM step, which has to find the alarm condition before the output
    // can go low.
    RunFor(600);
    EXPECT_EQ(WritesOf(fpga_reg::kAuxOut).back(), 0) << "low while the alarm holds";
    rig_.state.SetOutputSel(0);
    RunFor(1);
    EXPECT_EQ(WritesOf(fpga_reg::kAuxOut).back(), 1) << "restored when the selection moves away";

    rig_.state.SetFuncActive(measure_function::kPassFailBoth);
    RunFor(1);
    // The page switches the menu item off itself, so the menu does not go on showing an alarm that
    // no longer runs.
    EXPECT_EQ(Menu().GetValueLow(mi::kAlarmOnOff), 0u);
    EXPECT_FALSE(rig_.board.SimRunner().Pwm().enabled);
}

TEST_F(MeasurePageTest, AHiddenDvmChannelStopsNeitherTheEngineNorTheStatistics)
{
    auto lock = Lock();
    AlarmOnAboveZero();
    Set(mi::kDvmSource, 1, &TaskForMeasure::OnDvmSource);
    // Only bit 0 stays set, so CH1 is the one visible source while the DVM still points at CH2.
    rig_.state.SetSourceOnMask(0x1);  // CH2, the DVM's source, hidden
    // A Max slot on CH1 with its statistics.
    Key(menu_key::kSoftKey1 + 3);
    Key(menu_key::kSelect);
    page_.SetStatisticsShown(true);
    RunFor(1100);
    MeasureStatRecord record;
    ASSERT_EQ(CopyStatRecord(&record, *rig_.measureEngine, 0), 0);
    EXPECT_EQ(record.state, kSlotValid);
    EXPECT_GT(record.count, 0);
    ScaledValue dc;
    // The hidden channel gives no DVM value, although the CH1 slot above went on counting.
    EXPECT_EQ(GetDvmValue(*rig_.measureEngine, 1, dvm_mode::kDc, &dc), -1);

    Set(mi::kDvm, 0, &TaskForMeasure::OnDvm);
    EXPECT_EQ(GetDvmValue(*rig_.measureEngine, 0, dvm_mode::kDc, &dc), -1) << "off answers -1";
}

TEST_F(MeasurePageTest, AStoppedFrameCountsOncePerRestart)
{
    auto lock = Lock();
    Key(menu_key::kSoftKey1 + 3);
    Key(menu_key::kSelect);  // Max of CH1
    page_.SetStatisticsShown(true);
    rig_.state.SetRunStatus(0, run_status::kStop);
    // The stopped frame stays the same for the whole 2.1 seconds, so further steps must not add it
    // again and the count stays at 1.
    RunFor(2100);
    MeasureStatRecord record;
    CopyStatRecord(&record, *rig_.measureEngine, 0);
    EXPECT_EQ(record.state, kSlotValid);
    EXPECT_EQ(record.count, 1);
    // A restart clears the count and lets the same stopped frame be counted once more, which gives
    // 1 again rather than 0 or 2.
    page_.RestartStatistics();
    RunFor(1100);
    CopyStatRecord(&record, *rig_.measureEngine, 0);
    EXPECT_EQ(record.count, 1);
}

TEST_F(MeasurePageTest, AStoppedRunWaitsForTheFreshFrameItAskedFor)
{
    auto lock = Lock();
    Key(menu_key::kSoftKey1 + 3);
    Key(menu_key::kSelect);  // Max of CH1
    page_.SetStatisticsShown(true);
    rig_.state.SetRunStatus(0, run_status::kStop);
    rig_.state.SetAwaitFreshFrame(1);
    rig_.state.SetFreshFrameReady(0);
    // Cleared first, so that the CH1 bit found below can only come from the page's own request.
    rig_.core.SetQueryFetchMask(0);
    RunFor(600);
    MeasureStatRecord record;
    CopyStatRecord(&record, *rig_.measureEngine, 0);
    EXPECT_EQ(record.count, 0) << "nothing measured while the frame is not there";
    EXPECT_EQ(rig_.core.GetQueryFetchMask(), 0x1u) << "CH1 asked for";
    EXPECT_EQ(rig_.state.GetAwaitFreshFrame(), 1);

    rig_.state.SetFreshFrameReady(1);
    // One millisecond is enough once the frame is ready: the page measures it and clears both
    // flags, so the frame is not awaited a second time.
    RunFor(1);
    CopyStatRecord(&record, *rig_.measureEngine, 0);
    EXPECT_EQ(record.count, 1);
    EXPECT_EQ(rig_.state.GetAwaitFreshFrame(), 0);
    EXPECT_EQ(rig_.state.GetFreshFrameReady(), 0);
}

TEST_F(MeasurePageTest, AcCouplingLeavesOnlyTheAcRmsMode)
{
    auto lock = Lock();
    rig_.vertical.SetChCoupling(0, 1);
    TaskMessage msg{};
    msg.code = 40;
    // Changing the coupling does not update the menu in this test; the notification makes the page
    // read it again.
    page_.Notify(&msg, 0);
    EXPECT_EQ(Menu().GetValueLow(mi::kDvmMode), 2u);
    // Set bits mark options that cannot be chosen: 0x3 blocks options 0 and 1 and leaves option 2,
    // the value the page has moved to. A mask of 0 lifts the restriction.
    EXPECT_EQ(Menu().GetOptionMask(mi::kDvmMode), 0x3);
    EXPECT_EQ(page_.GetDvmMode(), 2);
    rig_.vertical.SetChCoupling(0, 0);
    page_.Notify(&msg, 0);
    EXPECT_EQ(Menu().GetOptionMask(mi::kDvmMode), 0);
}

TEST_F(MeasurePageTest, TheHistogramDrawsItsFrameAndBarsOnlyFromARaster)
{
    auto lock = Lock();
    Set(mi::kHistogram, 1, &TaskForMeasure::OnHistogram);
    uint32_t* frame = rig_.drawer.GetBuffer(1);
    const auto at = [frame](int row, int col) { return frame[row * Draw::kColumns + col]; };
    // Starts from a blank buffer, so a coloured pixel can come only from DrawHistogram.
    std::fill(frame, frame + Draw::kRows * Draw::kColumns, 0u);
    page_.DrawHistogram();
    constexpr uint32_t kFrame = 0xC70000;
    EXPECT_EQ(at(273, 40), kFrame);
    EXPECT_EQ(at(273, 719), kFrame);
    EXPECT_EQ(at(300, 720), kFrame);
    EXPECT_EQ(at(333, 100), kFrame);
    EXPECT_EQ(at(293, 30), 0u) << "no bars without a raster";

    std::vector<uint8_t> raster(kRasterBytes, 0);
    raster[130 * kRasterColumns + 200] = 9;
    // The same colour in each entry makes the check independent of which palette entry the bar
    // picks.
    const std::vector<uint32_t> palette(256, 0x123456);
    page_.BindHistogramData(raster.data(), palette.data());
    page_.DrawHistogram();
    // A raster row covers two screen rows starting at 2 * row + 33, so row 130 fills 293 and 294.
    // It is the only row with hits and therefore has the full bar length, from column 30 to at
    // least 129, with 131 left blank.
    EXPECT_EQ(at(2 * 130 + 33, 30), 0x123456u);
    EXPECT_EQ(at(2 * 130 + 34, 129), 0x123456u);
    EXPECT_EQ(at(2 * 130 + 33, 131), 0u);
    // The page was given pointers into two local vectors, so they are taken back before the
    // vectors go out of scope.
    page_.BindHistogramData(nullptr, nullptr);
}

TEST_F(MeasurePageTest, TheSelectionPopUpAddsAndRemovesItems)
{
    auto lock = Lock();
    Key(menu_key::kSoftKey1 + 3);  // "User Def"
    ASSERT_EQ(page_.GetPopupBit4(), 1);
    // The knob moves the highlight by its count, here from item 0 to 5. The select key then works
    // as a toggle: the first press adds the item and the second removes it.
    Key(menu_key::kSelectRight, 5, kKeyFromKnob);
    EXPECT_EQ(page_.GetHighlightedItem(), 5);
    Key(menu_key::kSelect);
    EXPECT_EQ(page_.GetUserItem(0), 5);
    EXPECT_EQ(rig_.params.GetI16(kUserParam), 5);
    Key(menu_key::kSelect);
    EXPECT_EQ(page_.GetUserMask(), 0u);
    EXPECT_EQ(rig_.params.GetI16(kUserParam), -1);

    // RiseDelay from CH1 to CH2 stays when chosen again with another slave.
    Menu().SetItemValue(mi::kSlaveSrc, 1);
    // The highlight is still on 5, so 11 more reaches item 16.
    Key(menu_key::kSelectRight, 11, kKeyFromKnob);
    ASSERT_EQ(page_.GetHighlightedItem(), item::kRiseDelay);
    Key(menu_key::kSelect);
    Menu().SetItemValue(mi::kSlaveSrc, 0);
    Key(menu_key::kSelect);
    // A two-source item with another slave counts as a different entry, so the second press fills
    // slot 1 and slot 0 is not removed.
    EXPECT_EQ(page_.GetUserMask(), 0x3u);
    // The master is in the low byte and the slave in the high byte: CH1 is 0 and CH2 is 1, giving
    // 0x0100.
    EXPECT_EQ(page_.GetUserSources(0), 0x0100);
    // 16 - 17 is -1, which wraps to 35, the last of the 36 items.
    Key(menu_key::kSelectLeft, 17, kKeyFromKnob);
    EXPECT_EQ(page_.GetHighlightedItem(), 35) << "wraps below 0";
}

TEST_F(MeasurePageTest, ThresholdKeysMoveAtMostThreeAndPushTheNeighbours)
{
    auto lock = Lock();
    Menu().SetPage(mi::kThresholds);
    Set(mi::kThresholds, 1, &TaskForMeasure::OnThresholds);
    // Eight steps in one message are cut to three, so the lower threshold goes from 10 to 13.
    Key(menu_key::kSelectRight, 8, kKeyFromKnob);
    EXPECT_EQ(page_.GetThresholds(ChannelIndex::kCh1).lower, 13);
    // These turns ask for 120 more, but the lower level stops at 93 because the middle and upper
    // levels need 94 and 95 above it, and 95 is the top of the range.
    for (int i = 0; i < 40; ++i)
        Key(menu_key::kSelectRight, 3, kKeyFromKnob);
    const MeasureThresholds t = page_.GetThresholds(ChannelIndex::kCh1);
    EXPECT_EQ(t.lower, 93);
    EXPECT_EQ(t.middle, 94);
    EXPECT_EQ(t.upper, 95);
    EXPECT_EQ(Menu().GetValueLow(mi::kUpper), 95u);

    // Switching the custom thresholds off brings back the default levels and locks the items, so
    // the knob turn below leaves the lower level at 10.
    Set(mi::kThresholds, 0, &TaskForMeasure::OnThresholds);
    EXPECT_EQ(page_.GetThresholds(ChannelIndex::kCh1).middle, 50);
    EXPECT_NE(Menu().GetItemFlags(mi::kLower) & 0x80, 0u) << "locked";
    Key(menu_key::kSelectRight, 1, kKeyFromKnob);
    EXPECT_EQ(page_.GetThresholds(ChannelIndex::kCh1).lower, 10);
}

TEST_F(MeasurePageTest, TheLowerLimitClampsAndPushesTheUpper)
{
    auto lock = Lock();
    AlarmOnAboveZero();
    // A step is 0.01, so 20000 steps ask for a move of 200 and the limit stops at 100. The upper
    // limit is carried along so that it never lies below the lower one.
    page_.OnLowerLim({menu_key::kSelectRight, 20000, kKeyFromKnob});
    EXPECT_EQ(page_.LowerLimit(), 100.0);
    EXPECT_EQ(page_.UpperLimit(), 100.0);
    page_.OnLowerLim({menu_key::kSelectLeft, 5, kKeyFromKnob});
    EXPECT_NEAR(page_.LowerLimit(), 99.95, 1e-9);
    // Moving the lower limit down again does not pull the upper one back with it.
    EXPECT_EQ(page_.UpperLimit(), 100.0);
}

TEST_F(MeasurePageTest, TheCalibrationEventGetsTheMeasuredAmplitude)
{
    auto lock = Lock();
    TaskEvent ev{};
    ev.kind = 5;
    ev.eventCode = 0;
    // A value that is no channel, so reading 0 afterwards proves that the page filled in the
    // reply.
    ev.reply.channel = 0xFFFFFFFF;
    rig_.tasks.SendEvent(task_id::kMeasure, &ev, 0);
    EXPECT_EQ(ev.reply.channel, 0u);
    EXPECT_GT(ev.reply.ampl, 0.0f);
    float high = 0.0f;
    float low = 0.0f;
    float ampl = 0.0f;
    MeasureForCalibration(*rig_.measureEngine, ChannelIndex::kCh1, &high, &low, &ampl);
    // Exact equality holds because no pass runs between the event and this direct measurement, so
    // both use the same frame.
    EXPECT_EQ(ev.reply.ampl, ampl);
    EXPECT_EQ(ev.reply.high, high);
    EXPECT_EQ(ev.reply.low, low);
}

TEST_F(MeasurePageTest, TheSettingsBlockRoundTripsAndRefusesBadParts)
{
    auto lock = Lock();
    Key(menu_key::kSoftKey1 + 3);
    Key(menu_key::kSelectRight, 7, kKeyFromKnob);
    Key(menu_key::kSelect);
    std::vector<uint8_t> image(4096, 0);
    const auto save = [&] {
        TaskMessage msg{};
        msg.transfer = {0, kSetupSave, 0, 0, image};
        page_.SaveLoadSetup(&msg);
        // The page advances the offset past what it wrote, so it marks the end of the saved part
        // within the larger image.
        return std::vector<uint8_t>(image.begin(), image.begin() + msg.transfer.offset);
    };
    const auto load = [&](std::vector<uint8_t> bytes) {
        TaskMessage msg{};
        msg.transfer = {0, kSetupLoad, static_cast<uint32_t>(bytes.size()), 0, bytes};
        page_.SaveLoadSetup(&msg);
        return msg.transfer.status;
    };
    const std::vector<uint8_t> first = save();
    ASSERT_EQ(first.size(), 14 + kMeasurePayloadBytes + 2);
    EXPECT_EQ(load(first), 0);
    EXPECT_EQ(save(), first);

    // Two bytes follow the payload, so removing three also cuts into the payload itself.
    EXPECT_EQ(load(std::vector<uint8_t>(first.begin(), first.end() - 3)), -1) << "truncated";
    std::vector<uint8_t> bad = first;
    // The payload starts at byte 14 and gives each item 8 bytes with the lowest first, so this
    // changes the DVM mode to 7, beyond its last option 2.
    bad[14 + 8 * mi::kDvmMode] = 7;
    EXPECT_EQ(load(bad), -1);
    EXPECT_EQ(load(std::vector<uint8_t>(100, 'x')), 0) << "no tag: nothing to do";
    // Saving again shows that a refused block leaves the page exactly as it was, with no part of
    // it applied.
    EXPECT_EQ(save(), first) << "nothing changed by the refusals";
    EXPECT_EQ(page_.GetUserItem(0), 7);
}

}  // namespace
