// The trigger control: level codes, the level knob, the register batches of Apply, coupling,
// level comparators, sensitivity and sweep, read back from the write log.

#include <gtest/gtest.h>

#include <string>

#include "acquisition/trigger/trigger_level_record.h"
#include "acquisition/vertical/vertical_record.h"
#include "acquisition/vertical/vertical_rig.h"

namespace {

namespace sf = state_field;
namespace tl = trigger_level_record;
namespace vr = vertical_record;

// Drives the trigger control on the simulated board and checks what it stores and what it writes
// to the registers. The fixture loads both channels and sets the status to running, because a
// level change while stopped writes no register. A test usually puts type, source, slope and
// coupling into the run-info record, notes the length of the write log, makes a call and compares
// the writes that follow, often including their order. Stored results are read back through the
// getters, the level records, the parameter store and the prompt id.
class TriggerCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.LoadBothChannelsAt1V();
        rig.state.SetRunStatus(0, run_status::kAuto);
    }

    // Stores the four settings in the run-info record without calling the trigger control, so no
    // register is written here. They take effect when a later SetLevel, Apply or ApplyLevels reads
    // them. Slope and coupling default to 0, so a second call also clears what an earlier one set.
    void SetTrigger(int16_t type, int16_t sourceCode, uint16_t slope = 0, int16_t coupling = 0)
    {
        rig.SetState(sf::kTrigType, type);
        rig.SetState(sf::kTrigSourceCode, sourceCode);
        rig.SetState(sf::kTrigSlope, slope);
        rig.SetState(sf::kTrigCoupling, coupling);
    }
    TriggerLevelRecord Level(int source) { return TriggerLevelRecord(*rig.info, static_cast<size_t>(source)); }
    // The screen form counts from 127 as the centre; the adjusted form is the signed distance left
    // after limiting and inversion.
    int Screen(int source, int level) { return Level(source).Get(tl::kLevels[static_cast<size_t>(level)].screen); }
    int Adjusted(int source, int level) { return Level(source).Get(tl::kLevels[static_cast<size_t>(level)].adjusted); }
    // Take the mark directly before the call under test: Since returns everything logged after it,
    // so set-up writes would otherwise enter the comparison.
    size_t Mark() const { return rig.board.WriteCount(); }
    RegWrites Since(size_t mark) const { return rig.board.WritesSince(mark); }

    VerticalRig rig;
};

TEST_F(TriggerCtrlTest, SetLevelKeepsTheCodeAndItsLimitedForms)
{
    SetTrigger(0, 0);
    EXPECT_EQ(rig.trigger.SetLevel(0, 1, 200), 200);
    EXPECT_EQ(rig.trigger.GetLevelCode(0, 1), 200);
    // The code stays 200, but the adjusted form stops at 125, which gives a screen code of 127 +
    // 125 = 252.
    EXPECT_EQ(Adjusted(0, 1), 125);
    EXPECT_EQ(Screen(0, 1), 252);
    // The channel's comparator DAC value from its DC-type cells at 1 V/div, kept for calibration.
    const int dcBase = rig.CaliU16(0, 12, cali_row::kTriggerDcCells);
    EXPECT_EQ(rig.trigger.GetCachedDac(0), dcBase + static_cast<int>(125.0f * rig.CaliF32(0, 12, 220) + 0.5f));

    // With the channel inverted the level is mirrored: 25 becomes -25, and the screen code is 255
    // - (127 - 25) = 153, not 152.
    rig.vertical.SetChInvert(0, 1);
    rig.trigger.SetLevel(0, 1, 25);
    EXPECT_EQ(Adjusted(0, 1), -25);
    EXPECT_EQ(Screen(0, 1), 153);

    // EXT has a wider range than a channel: 2000 is kept as the code and drawn as 1166. Source 4
    // and level index 2 are refused with 0.
    EXPECT_EQ(rig.trigger.SetLevel(5, 1, 2000), 2000);
    EXPECT_EQ(rig.trigger.GetLevelDrawCode(5, 1), 1166);
    EXPECT_EQ(rig.trigger.SetLevel(4, 1, 20), 0);
    EXPECT_EQ(rig.trigger.SetLevel(0, 2, 20), 0);
}

TEST_F(TriggerCtrlTest, AcTypeCouplingSendsCodesRelativeToTheCentre)
{
    SetTrigger(0, 0, 0, 1);
    rig.trigger.SetLevel(0, 0, -120);
    // Level 0 is set before the mark, yet its register 90 is in the log after it: setting one
    // level sends both.
    const size_t mark = Mark();
    rig.trigger.SetLevel(0, 1, 120);
    const RegWrites writes = Since(mark);
    // As a two's complement byte -120 is 256 - 120 = 136 = 0x88. The mask drops the upper byte of
    // the register, which is not compared here.
    EXPECT_EQ(LastValue(writes, 90).value_or(-1) & 0xFF, 0x88);  // -120, not limited
    EXPECT_EQ(LastValue(writes, 88).value_or(-1) & 0xFF, 100);   // limited to +100
}

TEST_F(TriggerCtrlTest, StoppedLevelChangesKeepTheScreenCodeAndWriteNothing)
{
    SetTrigger(0, 0);
    rig.trigger.SetLevel(0, 1, 10);
    rig.state.SetRunStatus(0, run_status::kStop);
    const size_t mark = Mark();
    rig.trigger.SetLevel(0, 1, 60);
    EXPECT_EQ(rig.trigger.GetLevelCode(0, 1), 60);
    // 127 + 10 = 137 belongs to the level set while running; the new code 60 would have given 187.
    EXPECT_EQ(Screen(0, 1), 137);
    EXPECT_TRUE(Since(mark).empty());
}

TEST_F(TriggerCtrlTest, ExtLevelGoesToTheTriggerDac)
{
    SetTrigger(0, 5, 0, 1);
    const size_t mark = Mark();
    rig.trigger.SetLevel(5, 1, 2000);
    // Coupling 1 picks the AC cells of row 16. The code 2000 is limited to 1166 first, and 1166 *
    // 1.6 = 1865.6 rounds to 1866.
    const int base = rig.CaliU16(0, 16, cali_row::kExtTriggerAcCells);
    EXPECT_EQ(DacWrites(Since(mark)), (std::vector<std::pair<int, int>>{{2, base + 1866}}));
}

TEST_F(TriggerCtrlTest, BothLevelsStepTogetherAndKeepTheirDistance)
{
    SetTrigger(4, 0, 1);
    rig.state.SetTrigLevelSel(2);
    rig.trigger.SetLevel(0, 0, 20);
    rig.trigger.SetLevel(0, 1, 25);
    // A plain step of 10 would give 30 and 35. Level 0 takes its 30, but level 1 is pushed on to
    // 40, so the two end 10 apart. Parameters 74 and 82 hold the stored codes of level 0 and level
    // 1.
    EXPECT_EQ(rig.trigger.StepLevel(10), 0);
    EXPECT_EQ(rig.trigger.GetLevelCode(0, 0), 30);
    EXPECT_EQ(rig.trigger.GetLevelCode(0, 1), 40);
    EXPECT_EQ(rig.prompts.GetId(), 3);
    EXPECT_EQ(rig.params.GetI16(74), 30);
    EXPECT_EQ(rig.params.GetI16(82), 40);
}

TEST_F(TriggerCtrlTest, StepsBeyondTheLimitAreGivenBackFirst)
{
    SetTrigger(0, 0);
    rig.state.SetTrigLevelSel(1);
    rig.trigger.SetLevel(0, 1, 120);
    // 120 + 10 = 130 is 5 over the limit, so the code stops at 125 and the 5 is kept as excess.
    // The step of -10 uses up those 5 first and moves the code by the other 5, to 120; without the
    // excess it would end at 115.
    rig.trigger.StepLevel(10);
    EXPECT_EQ(rig.trigger.GetLevelCode(0, 1), 125);
    EXPECT_EQ(Level(0).Get(tl::kLevels[1].excess), 5);
    EXPECT_EQ(rig.prompts.GetId(), 3);
    rig.trigger.StepLevel(-10);
    EXPECT_EQ(rig.trigger.GetLevelCode(0, 1), 120);
    EXPECT_EQ(Level(0).Get(tl::kLevels[1].excess), 0);
}

TEST_F(TriggerCtrlTest, ExtStepsProgramLevelOneAndKeepTheirOwnVolts)
{
    SetTrigger(0, 0);
    rig.trigger.SetLevel(0, 0, 25);
    rig.trigger.SetLevel(0, 1, 50);
    rig.trigger.StepLevel(0);
    // Reference values for the end of the test: EXT steps must leave the volts of source 0 and the
    // state slot as they are.
    const float ch1Level0 = rig.trigger.GetLevelVolts(0, 0);
    const float ch1Level1 = rig.trigger.GetLevelVolts(0, 1);
    const double stateSlot = rig.GetState(sf::kTrigLevelVolts.At(0));

    SetTrigger(0, 5);
    rig.state.SetTrigLevelSel(0);
    rig.trigger.SetLevel(5, 0, 0);
    const size_t mark = Mark();
    // Level 0 is selected, yet both EXT codes become 100 and a single DAC write goes out, 100 *
    // 1.6 = 160 above the DC base.
    rig.trigger.StepLevel(100);
    EXPECT_EQ(rig.trigger.GetLevelCode(5, 0), 100);
    EXPECT_EQ(rig.trigger.GetLevelCode(5, 1), 100) << "programmed as level 1";
    const int base = rig.CaliU16(0, 16, cali_row::kExtTriggerDcCells);
    EXPECT_EQ(DacWrites(Since(mark)), (std::vector<std::pair<int, int>>{{2, base + static_cast<int>(100 * 1.6 + 0.5)}}));
    EXPECT_FLOAT_EQ(rig.trigger.GetLevelVolts(5, 0), 0.6f);
    EXPECT_FLOAT_EQ(rig.trigger.GetLevelVolts(0, 0), ch1Level0);
    EXPECT_FLOAT_EQ(rig.trigger.GetLevelVolts(0, 1), ch1Level1);
    EXPECT_EQ(rig.GetState(sf::kTrigLevelVolts.At(0)), stateSlot);
}

TEST_F(TriggerCtrlTest, ApplyBatchesByType)
{
    struct Case {
        std::string name;
        int16_t type;
        RegWrites expectedTypeWrites;
    };
    // One set of conditions serves all the cases. The 64-bit times go out as 16-bit words, low
    // word first: 0x12345 puts 0x2345 in 102 and 1 in 104.
    rig.SetState(sf::kTrigSlope, uint16_t{1});
    rig.SetState(sf::kTrigWhen, uint16_t{2});
    rig.SetState(sf::kTrigTimeLower, uint64_t{0x12345});
    rig.SetState(sf::kTrigTimeUpper, uint64_t{0x20});
    rig.SetState(sf::kTrigFirstSource, uint16_t{0});
    rig.SetState(sf::kTrigFirstEdge, uint16_t{0});
    rig.SetState(sf::kTrigSecondSource, uint16_t{1});
    rig.SetState(sf::kTrigSecondEdge, uint16_t{1});
    rig.SetState(sf::kTrigPatternCode.At(0), int32_t{1});
    rig.SetState(sf::kTrigPatternCode.At(1), int32_t{2});
    // Read in groups of three bits from the bottom, the duration word 0x491 is 1, 2, 2, 2: the two
    // pattern codes stored above, then 2 for the next two places. In the delay case 48 carries 1,
    // the second source, both times.
    const std::vector<Case> cases{
        {"edge", 0, {{2, 0}, {84, 0}, {48, 0}, {92, 1}}},
        {"pulse", 1, {{2, 0}, {84, 1}, {48, 0}, {92, 1}, {82, 2}, {102, 0x2345}, {104, 1}, {260, 0x20}, {262, 0}}},
        {"delay writes 48 twice",
         6,
         {{2, 0}, {84, 6}, {266, 0}, {268, 0}, {270, 1}, {272, 1}, {48, 1}, {92, 1}, {82, 2}, {102, 0x2345}, {104, 1},
          {260, 0x20}, {262, 0}, {48, 1}}},
        {"duration", 8, {{2, 0}, {84, 8}, {48, 0}, {274, 0x491}, {82, 2}, {102, 0x2345}, {104, 1}, {260, 0x20}, {262, 0}}},
    };
    for (const Case& c : cases) {
        rig.SetState(sf::kTrigType, c.type);
        const size_t mark = Mark();
        EXPECT_EQ(rig.trigger.Apply(), 0) << c.name;
        const RegWrites writes = Since(mark);
        ASSERT_GE(writes.size(), c.expectedTypeWrites.size()) << c.name;
        // Just the head of the log is compared exactly, because the coupling and the sweep come
        // after the writes of the type itself.
        EXPECT_EQ(RegWrites(writes.begin(), writes.begin() + static_cast<long>(c.expectedTypeWrites.size())), c.expectedTypeWrites)
            << c.name;
        EXPECT_EQ(writes[c.expectedTypeWrites.size()], (RegWrite{96, 0})) << c.name << ": the coupling follows";
        EXPECT_TRUE(LastValue(writes, 72)) << c.name << ": the sweep ends it";
    }
}

TEST_F(TriggerCtrlTest, SetupHoldEndsWithItsOwnRegisters)
{
    SetTrigger(9, 0);
    const size_t mark = Mark();
    EXPECT_EQ(rig.trigger.Apply(), 0);
    const RegWrites writes = Since(mark);
    // LastValue is empty when a register was not written at all, so even a write of 0 to 96 or 72
    // would fail here. For type 9 Apply leaves out the coupling and the sweep that follow the
    // types tested above.
    EXPECT_FALSE(LastValue(writes, 96));
    EXPECT_FALSE(LastValue(writes, 72));
    EXPECT_TRUE(LastValue(writes, 266));
}

TEST_F(TriggerCtrlTest, MultiScopeProgramsBothAcquisitions)
{
    rig.SetState(sf::kMultiScope, int16_t{1});
    rig.trigger.SetAcqPulse(0, 1, 2, 100, 200);
    rig.trigger.SetAcqEdge(1, 1);
    rig.trigger.SetAcqSelect(1);
    rig.trigger.SetAcqCoupling(1, 2);
    rig.trigger.SetAcqPulse(0, 1, 3, 1, 1);  // condition 3 refused
    // The refused call also carried new times. Registers 102 and 260 below still get 100 and 200,
    // so nothing of it was stored.
    EXPECT_EQ(rig.trigger.GetAcqCondition(0), 2);
    const size_t mark = Mark();
    rig.trigger.Apply();
    const RegWrites writes = Since(mark);
    // Register 2 goes out ahead of the settings of each acquisition: 0 before the pulse, 1 before
    // the edge. The last {2, 1} is the selected acquisition, and its coupling follows.
    const RegWrites expected{{2, 0},   {2, 0},   {84, 1}, {48, 0}, {92, 1}, {82, 2},  {102, 100}, {104, 0},
                             {260, 200}, {262, 0}, {2, 1}, {84, 0}, {48, 1}, {92, 1}, {2, 1},    {96, 0x40}};
    ASSERT_GE(writes.size(), expected.size());
    EXPECT_EQ(RegWrites(writes.begin(), writes.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(LastValue(writes, 224), 0x1010);
}

TEST_F(TriggerCtrlTest, CouplingLandsInTheSourceNibble)
{
    SetTrigger(0, 1, 0, 2);
    const size_t mark = Mark();
    EXPECT_EQ(rig.trigger.ApplyCoupling(), 0);
    // 0x40 fills the second nibble of 96, the one for source 1.
    EXPECT_EQ(Since(mark).front(), (RegWrite{96, 0x40}));
}

TEST_F(TriggerCtrlTest, TwoLevelTypesExchangeTheLevelRegisters)
{
    rig.trigger.SetLevel(0, 0, 10);
    rig.trigger.SetLevel(0, 1, 40);
    struct Case {
        int16_t type;
        uint16_t slope;
        RegWrites expected;
    };
    // The first pair of each case is level 0, 127 + 10 = 137, and the second is level 1, 127 + 40
    // = 167. Type 5 with slope 1 sends level 0 to 88, while type 6 sends it to 90.
    for (const Case& c : {Case{5, 1, {{88, 137}, {90, 167}}}, Case{6, 0, {{90, 137}, {88, 167}}}}) {
        SetTrigger(c.type, 0, c.slope);
        const size_t mark = Mark();
        rig.trigger.ApplyLevels();
        const RegWrites levels = Only(Since(mark), {88, 90});
        ASSERT_EQ(levels.size(), 2u);
        EXPECT_EQ(levels[0].first, c.expected[0].first) << c.type;
        EXPECT_EQ(levels[0].second & 0xFF, c.expected[0].second) << c.type;
        EXPECT_EQ(levels[1].first, c.expected[1].first) << c.type;
        EXPECT_EQ(levels[1].second & 0xFF, c.expected[1].second) << c.type;
    }
}

TEST_F(TriggerCtrlTest, ComparatorSensitivity)
{
    SetTrigger(0, 0);
    size_t mark = Mark();
    rig.trigger.ApplyLevels();
    EXPECT_EQ(LastValue(Since(mark), 224), 0x0808);

    rig.vertical.SetChScaleIndex(0, 4);
    mark = Mark();
    rig.trigger.ApplyLevels();
    EXPECT_EQ(LastValue(Since(mark), 224), 0x1818);

    // The scale index is still 4 here, so 0x1010 shows that coupling 4 takes precedence over the
    // 0x1818 of the small scale.
    SetTrigger(0, 0, 0, 4);
    mark = Mark();
    rig.trigger.ApplyLevels();
    EXPECT_EQ(LastValue(Since(mark), 224), 0x1010);
}

TEST_F(TriggerCtrlTest, FirstFrameOfATriggeredSweepLoadsTheComparatorWhileRunning)
{
    SetTrigger(0, 0);
    rig.SetState(sf::kTrigSweep, int16_t{1});
    rig.state.SetRunStatus(0, run_status::kReady);
    const size_t mark = Mark();
    const int64_t before = rig.board.clock.NowMs();
    rig.trigger.ApplyLevels();
    const RegWrites writes = Since(mark);
    // The values for 90 and 88 are copied from the log, so for these two the register and its
    // place are checked, not the code. Registers 0 and 128 must be 1 while 88 and 224 are written
    // and return to 0 afterwards.
    const RegWrites expected{{90, writes[0].second}, {0, 1}, {128, 1}, {88, writes[3].second}, {224, 0x1010}, {0, 0}, {128, 0}};
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(rig.board.clock.NowMs() - before, 10);
}

TEST_F(TriggerCtrlTest, SweepWrites)
{
    struct Case {
        std::string name;
        int16_t status;
        int sweep;
        int16_t persistence;
        RegWrites expected;
    };
    // While stopped, a single sweep is stored but writes nothing, and an auto sweep writes 72
    // alone. While running, 72 is followed by the five writes that reset the acquisition. The mode
    // in 72 is not the sweep number: single is 2 in the call and 3 in the register.
    const std::vector<Case> cases{
        {"single while stopped", run_status::kStop, 2, 0, {}},
        {"auto while stopped", run_status::kStop, 0, 0, {{72, 0}}},
        {"auto while stopped, DSO persistence", run_status::kStop, 0, 11, {{72, 2}}},
        {"normal while running", run_status::kAuto, 1, 0, {{0, 0}, {128, 0}, {72, 1}, {0, 0}, {0, 1}, {128, 0}, {0, 0}, {122, 0}}},
        {"single while running", run_status::kAuto, 2, 0, {{0, 1}, {128, 1}, {72, 3}, {0, 0}, {0, 1}, {128, 0}, {0, 0}, {122, 0}}},
    };
    for (const Case& c : cases) {
        rig.state.SetRunStatus(0, c.status);
        rig.SetState(sf::kDisplayItem5, c.persistence);
        const size_t mark = Mark();
        EXPECT_EQ(rig.trigger.SetSweep(c.sweep), 0) << c.name;
        EXPECT_EQ(Since(mark), c.expected) << c.name;
        EXPECT_EQ(rig.trigger.GetSweep(), c.sweep) << c.name;
    }
    EXPECT_EQ(rig.trigger.SetSweep(3), -1);
}

TEST_F(TriggerCtrlTest, SourceWritesTheComparatorSourceItStored)
{
    SetTrigger(0, 0);
    size_t mark = Mark();
    EXPECT_EQ(rig.trigger.SetSource(3), 0);
    EXPECT_EQ(rig.trigger.GetSource(), 5) << "the trigger page's item 3 is EXT";
    EXPECT_EQ(LastValue(Since(mark), 48), 5);
    EXPECT_EQ(rig.trigger.SetSource(6), -1);

    // Type 6 compares on its second source, so SetSource(0) changes the stored source while 48
    // gets 1.
    SetTrigger(6, 0);
    rig.SetState(sf::kTrigSecondSource, uint16_t{1});
    mark = Mark();
    rig.trigger.SetSource(0);
    EXPECT_EQ(LastValue(Since(mark), 48), 1);
}

TEST_F(TriggerCtrlTest, EffectiveLevelCodeFollowsTheType)
{
    rig.trigger.SetLevel(0, 0, 10);
    rig.trigger.SetLevel(0, 1, 40);
    struct Case {
        int16_t type;
        uint16_t slope;
        int expected;
    };
    // Level 0 gives 137 and level 1 gives 167. Types 3 and 4 choose between them by slope in
    // opposite senses, and type 2 follows neither level and gets the centre, 127.
    for (const Case& c : {Case{0, 0, 167}, Case{3, 1, 137}, Case{3, 0, 167}, Case{4, 0, 137}, Case{4, 1, 167},
                          Case{2, 0, 127}, Case{13, 0, 167}}) {
        SetTrigger(c.type, 0, c.slope);
        EXPECT_EQ(rig.trigger.GetEffectiveLevelCode(0), c.expected) << c.type << "/" << c.slope;
        EXPECT_EQ(rig.GetState(sf::kEffectiveLevelCells.At(0)), c.expected);
    }
}

TEST_F(TriggerCtrlTest, ProbeChangeRescalesTheLevelVolts)
{
    SetTrigger(0, 0);
    rig.trigger.SetLevel(0, 1, 25);
    // A code of 25 is one division, 1 V at probe x1. Probe code 4 is x10, so the same code now
    // stands for 10 V without a new SetLevel.
    rig.vertical.SetChProbe(0, 4);
    EXPECT_FLOAT_EQ(rig.trigger.GetLevelVolts(0, 1), 10.0f);
}

}  // namespace
