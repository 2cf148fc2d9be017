// The hardware-command dispatcher on the simulated board: ids, argument checks, the order of
// register writes and the queue operations.

#include <gtest/gtest.h>

#include <algorithm>

#include "acquisition/horizontal/horizontal_record.h"
#include "hw_cmd_rig.h"

namespace {

namespace sf = state_field;
namespace hf = horizontal_field;

// What FpgaBus::ResetAcquire sends.
const RegWrites kResetAcquire = {{0, 0}, {0, 1}, {128, 0}, {0, 0}, {122, 0}};

bool EndsWithRestart(const RegWrites& writes)
{
    // The size test comes first because stepping back five writes from the end of a shorter log
    // would leave the vector. Just the tail is compared, so what a command sent before its restart
    // does not matter here.
    return writes.size() >= kResetAcquire.size() &&
           std::equal(kResetAcquire.begin(), kResetAcquire.end(), writes.end() - static_cast<long>(kResetAcquire.size()));
}

// Index of the first write of `reg` in `writes`, or -1.
int FirstWrite(const RegWrites& writes, int reg)
{
    // The search stops at the first match, so later writes of the same register are ignored.
    // Callers rule out -1 before casting to size_t, where it would become a huge index.
    const auto it = std::find_if(writes.begin(), writes.end(), [reg](const RegWrite& w) { return w.first == reg; });
    return it == writes.end() ? -1 : static_cast<int>(it - writes.begin());
}

TEST(HwCmdQueue, RefusesToRunBeforeItIsBound)
{
    HwCmdQueue queue;
    EXPECT_EQ(queue.Execute(HwCommand::Make(hw_cmd::kResetTraces, 0)), -1);
    // Default-constructed resources hold no parts yet, and Bind turns them down just as it does a
    // null pointer.
    HwCmdResources incomplete;
    _SysRunInfo info;
    EXPECT_EQ(queue.Bind(&incomplete, &info), -1);
    EXPECT_EQ(queue.Bind(nullptr, &info), -1);
}

TEST(HwCmdQueue, IdsPastTheHandlersDoNothingAndIdsPast49AreRefused)
{
    struct Case {
        uint32_t id;
        int result;
    };
    // Execute has two outcomes without a handler: ids from 50 up give -1, while ids below 50 that
    // do nothing, such as 8, 18, 20 and 49, give 0. Neither may touch a register. The result
    // starts at 99 so that neither answer can be a leftover.
    for (const Case c : {Case{50, -1}, Case{1000, -1}, Case{20, 0}, Case{49, 0}, Case{8, 0}, Case{18, 0}}) {
        HwCmdRig r;
        int result = 99;
        const RegWrites writes = r.Run(HwCommand::Make(c.id, 0, 1), &result);
        EXPECT_EQ(result, c.result) << c.id;
        EXPECT_TRUE(writes.empty()) << c.id;
    }
}

TEST(HwCmdQueue, TheArgumentsAreTheLowHalvesOfCellsZeroAndTwo)
{
    HwCommand command;
    // Cell 1 is filled to show that no argument reads it. The low half of cell 2 is 0xFFFE, which
    // as a signed 16-bit value is -2, and the high halves 0xABCD and 0x1234 drop out of A and B.
    // Word keeps all 32 bits of cell 0.
    command.cells = {0xABCD0001u, 0x7777u, 0x1234FFFEu};
    EXPECT_EQ(command.A(), 1);
    EXPECT_EQ(command.B(), -2);
    EXPECT_EQ(command.Word(), 0xABCD0001u);
}

TEST(HwCmdQueue, AcquireTypeWritesTheTypeCodeThenTheTimeBaseRewritesIt)
{
    struct Case {
        int type;
        int code;
    };
    for (const Case c : {Case{0, 0}, Case{1, 2}, Case{2, 4}, Case{3, 8}}) {
        HwCmdRig r;
        r.rig.state.SetRunStatus(0, run_status::kAuto);
        // The averaging code is stored for each type, so its absence from the log for types 0 to 2
        // shows that the handler skipped it, not that there was nothing to send.
        r.rig.SetState(sf::kAvgCountCode, int16_t{5});
        int result = -1;
        const RegWrites writes = r.Run(HwCommand::Make(hw_cmd::kAcquireType, 0, c.type), &result);
        EXPECT_EQ(result, 0);
        // The first write of register 40 is the handler's own code; a later write of that register
        // in the same command is not compared.
        const int typeWrite = FirstWrite(writes, 40);
        ASSERT_GE(typeWrite, 0) << c.type;
        EXPECT_EQ(writes[static_cast<size_t>(typeWrite)].second, c.code) << c.type;
        const int average = FirstWrite(writes, 112);
        // Type 3 alone sends the averaging code, and register 112 must receive it before register
        // 40 switches to code 8.
        if (c.type == 3) {
            ASSERT_GE(average, 0);
            EXPECT_LT(average, typeWrite);
            EXPECT_EQ(writes[static_cast<size_t>(average)].second, 5);
        } else {
            EXPECT_EQ(average, -1) << c.type;
        }
        // The restart ends the command, with the settled flag down.
        EXPECT_EQ(r.rig.state.GetSettledFlag(), 0);
        EXPECT_TRUE(EndsWithRestart(writes)) << c.type;
    }
}

TEST(HwCmdQueue, AcquireTypeRefusesABadSourceOrTypeWithoutWriting)
{
    // Each pair has one bad value and one good one, so each check is proved on its own: sources 2
    // and -1 with valid types, then types 4 and -1 with valid sources.
    for (const auto& [source, type] : {std::pair{2, 0}, std::pair{-1, 1}, std::pair{0, 4}, std::pair{1, -1}}) {
        HwCmdRig r;
        int result = 0;
        EXPECT_TRUE(r.Run(HwCommand::Make(hw_cmd::kAcquireType, source, type), &result).empty());
        EXPECT_EQ(result, -1);
    }
}

// Register 2 selects the acquisition that the next write of register 40 applies to, so each select
// must stand directly before its code. Both acquisitions get code 4 for type 2, although the
// command names source 1 alone.
TEST(HwCmdQueue, AcquireTypeInMultiScopeSelectsEachAcquisitionBeforeItsCode)
{
    HwCmdRig r;
    r.rig.state.SetMultiScopeOn();
    r.rig.state.SetRunStatus(0, run_status::kStop);
    const RegWrites writes = r.Run(HwCommand::Make(hw_cmd::kAcquireType, 1, 2));
    const RegWrites selects = Only(writes, {2});
    ASSERT_GE(selects.size(), 2u);
    const int first = FirstWrite(writes, 2);
    EXPECT_EQ(writes[static_cast<size_t>(first)].second, 0);
    EXPECT_EQ(writes[static_cast<size_t>(first) + 1], (RegWrite{40, 4}));
    // The search starts two entries on, past the first select and its code, so it can only find
    // the select of the second acquisition.
    const auto second = std::find(writes.begin() + first + 2, writes.end(), RegWrite{2, 1});
    ASSERT_NE(second, writes.end());
    EXPECT_EQ(*(second + 1), (RegWrite{40, 4}));
}

TEST(HwCmdQueue, RefreshModeWritesPersistenceAndTheSweepRegister)
{
    struct Case {
        int mode;
        int16_t sweep;
        int persistence;
        int sweepRegister;
    };
    // Mode 11 sends persistence 0 and sets bit 1 of register 72, while other modes send their own
    // number. A stored sweep of 1 sets bit 0, so mode 11 with sweep 1 gives 2 | 1 = 3, and mode 5
    // with sweep 1 gives just 1. Sweep 2 adds nothing to mode 11.
    for (const Case c : {Case{11, 0, 0, 2}, Case{11, 1, 0, 3}, Case{11, 2, 0, 2}, Case{5, 1, 5, 1}, Case{0, 0, 0, 0}}) {
        HwCmdRig r;
        r.rig.SetState(sf::kTrigSweep, c.sweep);
        int result = -1;
        const RegWrites writes = r.Run(HwCommand::Make(hw_cmd::kRefreshMode, c.mode), &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(writes, (RegWrites{{126, c.persistence}, {72, c.sweepRegister}})) << c.mode << " " << c.sweep;
        EXPECT_EQ(r.rig.GetState(sf::kDisplayItem5), c.mode) << "the state keeps the setting itself";
    }
}

// After command 15 every later writer of registers 126 and 72 maps the stored setting the same
// way: "DSO" stays persistence 0 with the single-frame sweep bit.
TEST(HwCmdQueue, EveryWriterReadsThePersistenceSettingAlike)
{
    struct Case {
        int setting;
        int persistenceRegister;
        int dsoBit;
    };
    for (const Case c : {Case{0, 0, 0}, Case{10, 10, 0}, Case{11, 0, 2}}) {
        HwCmdRig r;
        r.rig.state.SetRunStatus(0, run_status::kAuto);
        ASSERT_EQ(r.queue.Execute(HwCommand::Make(hw_cmd::kRefreshMode, c.setting)), 0);
        for (const int sweep : {0, 1}) {
            // A new starting count for each sweep keeps the writes of the refresh command and of
            // the previous sweep out of the comparison. The last write is the one that counts,
            // since it is what the register ends up holding.
            const size_t first = r.rig.board.WriteCount();
            ASSERT_EQ(r.rig.trigger.SetSweep(sweep), 0);
            const RegWrites writes = Only(r.rig.board.WritesSince(first), {72});
            ASSERT_FALSE(writes.empty());
            EXPECT_EQ(writes.back().second, sweep | c.dsoBit) << c.setting << " sweep " << sweep;
        }
        const size_t first = r.rig.board.WriteCount();
        // A time base step also sends register 126, which makes it the second path that has to map
        // setting 11 to 0 while the stored setting stays 11.
        r.xsystem.StepTimebase(0, 0);
        const RegWrites persistence = Only(r.rig.board.WritesSince(first), {126});
        ASSERT_FALSE(persistence.empty()) << c.setting;
        EXPECT_EQ(persistence.back().second, c.persistenceRegister) << c.setting;
        EXPECT_EQ(r.rig.GetState(sf::kDisplayItem5), c.setting);
    }
}

TEST(HwCmdQueue, ModeCommandsRefuseValuesOutOfRange)
{
    struct Case {
        uint32_t id;
        int a;
    };
    // The values lie just outside each range: refresh modes end at 11, and the display type and XY
    // mode end at 1. A refused value must leave no write behind.
    for (const Case c : {Case{hw_cmd::kRefreshMode, 12}, Case{hw_cmd::kRefreshMode, -1}, Case{hw_cmd::kDisplayType, 2},
                         Case{hw_cmd::kXyMode, 2}, Case{hw_cmd::kXyMode, -1}}) {
        HwCmdRig r;
        int result = 0;
        EXPECT_TRUE(r.Run(HwCommand::Make(c.id, c.a), &result).empty()) << c.id;
        EXPECT_EQ(result, -1) << c.id;
    }
}

TEST(HwCmdQueue, SwitchingASourceResetsTheTracesOnlyWhenItsBitChanges)
{
    struct Case {
        int source;
        int on;
        int16_t status;
        bool multiScope;
        bool cleared;
    };
    // Both channels are on after loading.
    for (const Case c : {Case{0, 1, run_status::kAuto, false, false}, Case{0, 0, run_status::kAuto, false, true},
                         Case{3, 1, run_status::kAuto, false, true}, Case{3, 0, run_status::kAuto, false, false},
                         Case{0, 0, run_status::kReady, false, false}, Case{0, 0, run_status::kReady, true, true}}) {
        HwCmdRig r;
        if (c.multiScope)
            r.rig.state.SetMultiScopeOn();
        r.rig.state.SetRunStatus(0, c.status);
        // The raster must hold something first, because an untouched raster of zeros would also
        // pass as cleared.
        HwCmdRig::FillRaster();
        EXPECT_EQ(r.queue.Execute(HwCommand::Make(hw_cmd::kChannelOnOff, c.source, c.on)), 0);
        EXPECT_EQ(HwCmdRig::RasterCleared(), c.cleared) << c.source << " " << c.on << " " << c.status;
        // The mask follows the command in each case, including those where the traces stay.
        EXPECT_EQ((r.rig.state.GetSourceOnMask() >> c.source) & 1, c.on);
    }
}

TEST(HwCmdQueue, TheHorizontalWordGoesToTheHoldoffPairAndRecordZero)
{
    HwCmdRig r;
    HwCommand command;
    command.id = hw_cmd::kHorizontalWord;
    // The handler uses the whole cell: the low half 0x5678 goes to register 226 first, then the
    // high half 0x1234 to 228. The record keeps the word undivided.
    command.cells[0] = 0x12345678u;
    EXPECT_EQ(r.Run(command), (RegWrites{{226, 0x5678}, {228, 0x1234}}));
    EXPECT_EQ(Load(std::span<const uint8_t>(r.rig.info->bytes), InHorizontalRecord(0, hf::kHoldoffTicks)), 0x12345678u);
}

TEST(HwCmdQueue, XyModeCentresBothChannelsAndRestarts)
{
    HwCmdRig r;
    r.rig.state.SetRunStatus(0, run_status::kAuto);
    // Zoom and source 3 are switched on beforehand so that the command has something to turn off.
    r.rig.SetState(sf::kZoomOn, int16_t{1});
    r.rig.vertical.SetChOnOff(3, 1);
    HwCmdRig::FillRaster();
    const RegWrites writes = r.Run(HwCommand::Make(hw_cmd::kXyMode, 1));
    EXPECT_EQ(LastValue(writes, 130), 1);
    EXPECT_EQ(LastValue(writes, 120), 1);
    EXPECT_TRUE(EndsWithRestart(writes));
    EXPECT_EQ(r.rig.vertical.GetChPos(0), 127);
    EXPECT_EQ(r.rig.vertical.GetChAcqPos(1), 127);
    // The mask 0xCB looks at bits 0, 1, 3, 6 and 7. The result 0x03 means both channels are on and
    // the other three sources are off; bits 2, 4 and 5 are left unchecked.
    EXPECT_EQ(r.rig.state.GetSourceOnMask() & 0xCB, 0x03);
    EXPECT_EQ(r.rig.state.GetActiveCh(), 0);
    EXPECT_EQ(r.rig.state.GetZoomMode(), 0);
    EXPECT_TRUE(HwCmdRig::RasterCleared());
}

TEST(HwCmdQueue, LeavingXyKeepsRegister130WhileZoomIsOnAndDoesNotRestartWhenStopped)
{
    struct Case {
        int16_t zoom;
        bool writes130;
    };
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        HwCmdRig r;
        r.rig.state.SetRunStatus(0, run_status::kStop);
        r.rig.SetState(sf::kZoomOn, c.zoom);
        const RegWrites writes = r.Run(HwCommand::Make(hw_cmd::kXyMode, 0));
        // The whole log is compared, so a restart after the last write would fail the test. With
        // zoom on, register 130 is left out, yet zoom mode still ends at 0.
        const RegWrites expected = c.writes130 ? RegWrites{{130, 0}, {120, 0}} : RegWrites{{120, 0}};
        EXPECT_EQ(writes, expected) << c.zoom;
        EXPECT_EQ(r.rig.state.GetZoomMode(), 0);
    }
}

TEST(HwCmdQueue, DisplayTypeReappliesTheTimeBaseOnlyWhenStopped)
{
    struct Case {
        int16_t status;
        bool timebase;
    };
    for (const Case c : {Case{run_status::kStop, true}, Case{run_status::kAuto, false}}) {
        HwCmdRig r;
        r.rig.state.SetRunStatus(0, c.status);
        const RegWrites writes = r.Run(HwCommand::Make(hw_cmd::kDisplayType, 1));
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.front(), (RegWrite{118, 1}));
        // Register 118 is written in both states. Further writes appear only when stopped, so the
        // length of the log tells whether the time base was applied again.
        EXPECT_EQ(writes.size() > 1, c.timebase) << c.status;
    }
}

// The low half of the word comes back in register 226, so a small number given here identifies its
// record in the write log.
HwCommand HoldoffWord(uint32_t word)
{
    HwCommand command;
    command.id = hw_cmd::kHorizontalWord;
    command.cells[0] = word;
    return command;
}

TEST(HwCmdQueue, PostingThe51stRecordRunsTheFirst50AndKeepsTheNewOne)
{
    HwCmdRig r;
    const size_t first = r.rig.board.WriteCount();
    // Posting only stores the record: after 50 posts nothing has been written. The 51st finds the
    // queue full, so the waiting 50 run in posting order before it is stored, which leaves one
    // waiting.
    for (uint32_t i = 1; i <= 50; ++i)
        ASSERT_EQ(r.queue.Post(HoldoffWord(i)), 0);
    EXPECT_EQ(r.queue.Waiting(), 50);
    EXPECT_TRUE(r.rig.board.WritesSince(first).empty());
    ASSERT_EQ(r.queue.Post(HoldoffWord(51)), 0);
    EXPECT_EQ(r.queue.Waiting(), 1);
    // Each record writes registers 226 and 228, so keeping 226 alone leaves one entry per record.
    const RegWrites drained = Only(r.rig.board.WritesSince(first), {226});
    ASSERT_EQ(drained.size(), 50u);
    EXPECT_EQ(drained.front().second, 1);
    EXPECT_EQ(drained.back().second, 50);
    EXPECT_EQ(r.queue.Drain(), 0);
    EXPECT_EQ(LastValue(r.rig.board.WritesSince(first), 226), 51);
    // Draining an empty queue returns -1, which tells it apart from a drain that ran something.
    EXPECT_EQ(r.queue.Drain(), -1);
}

TEST(HwCmdQueue, PostRefusesIdsWithoutAHandlerSlotAndClearEmptiesTheQueue)
{
    HwCmdRig r;
    // Post is stricter than Execute, which answers 0 for the same id 20.
    EXPECT_EQ(r.queue.Post(HwCommand::Make(20, 0)), -1);
    EXPECT_EQ(r.queue.Waiting(), 0);
    r.queue.Post(HoldoffWord(7));
    r.queue.Clear();
    EXPECT_EQ(r.queue.Waiting(), 0);
    EXPECT_EQ(r.queue.Drain(), -1);
}

TEST(HwCmdQueue, ExecuteOnRunsOneHandlerOnTheGivenContext)
{
    HwCmdRig r;
    const HwCmdContext context{&r.resources, r.rig.info.get()};
    const size_t first = r.rig.board.WriteCount();
    EXPECT_EQ(HwCmdQueue::ExecuteOn(&context, hw_cmd::kHorizontalWord, HoldoffWord(0x10002)), 0);
    EXPECT_EQ(r.rig.board.WritesSince(first), (RegWrites{{226, 2}, {228, 1}}));
    // The id argument picks the handler, not the id inside the command: the command carries a
    // valid id here, yet 20 is refused.
    EXPECT_EQ(HwCmdQueue::ExecuteOn(&context, 20, HoldoffWord(1)), -1);
    EXPECT_EQ(HwCmdQueue::ExecuteOn(nullptr, hw_cmd::kHorizontalWord, HoldoffWord(1)), -1);
}

TEST(HwCmdQueue, ZoomFromReadyWaitsThenReappliesTheWindowAndAsksForARedraw)
{
    HwCmdRig r;
    r.rig.state.SetRunStatus(0, run_status::kReady);
    // The redraw request and the settled flag start at the opposite of their expected values, so
    // both changes must come from the command.
    r.rig.state.ClearRedrawRequest();
    r.rig.state.SetSettledFlag();
    const int64_t before = r.rig.board.clock.NowMs();
    EXPECT_EQ(r.queue.Execute(HwCommand::Make(hw_cmd::kZoom, 0)), 0);
    // The wait is measured on the board's own clock, and the run status has to be back at ready
    // once the command returns.
    EXPECT_GE(r.rig.board.clock.NowMs() - before, 50);
    EXPECT_EQ(r.rig.state.GetRunStatus(0), run_status::kReady);
    EXPECT_EQ(r.rig.state.GetSettledFlag(), 0);
    EXPECT_EQ(r.rig.state.IsRedrawRequested(), 1);
}

TEST(HwCmdQueue, ZoomWhenStoppedLeavesTheAcquisitionAlone)
{
    HwCmdRig r;
    r.rig.state.SetRunStatus(0, run_status::kStop);
    // A raised flag and a filled raster would show any restart or trace reset; when stopped, zoom
    // must leave both as they are.
    r.rig.state.SetSettledFlag();
    HwCmdRig::FillRaster();
    r.queue.Execute(HwCommand::Make(hw_cmd::kZoom, 0));
    EXPECT_EQ(r.rig.state.GetSettledFlag(), 1);
    EXPECT_FALSE(HwCmdRig::RasterCleared());
    EXPECT_EQ(r.rig.state.GetRunStatus(0), run_status::kStop);
}

}  // namespace
