// The vertical records: refusals, probe and vernier arithmetic, offset DAC and fine-gain
// words, position registers, position and offset steps, calibration rows and switching.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "acquisition/vertical/vertical_record.h"
#include "vertical_rig.h"

namespace {

namespace vr = vertical_record;

// Exercises the vertical system call by call against the run-info record, the parameter store, the
// calibration rows and the write log. The fixture loads both channels centred at 1 V/div and sets
// the status to running, since several calls behave differently once stopped. Tests either go
// through the public setters or put values straight into a source record, then trigger one
// calculation and compare the words it sends. Those about stored settings build a second rig,
// because the store has to be filled before Load reads it.
class YsystemTest : public ::testing::Test {
protected:
    // Both channels on at 1 V/div, probe x1, centred; acquisition running.
    void SetUp() override
    {
        rig.LoadBothChannelsAt1V();
        rig.state.SetRunStatus(0, run_status::kAuto);
    }

    // Gives direct access to the cells of a source, past the setters. Tests use it to set up
    // combinations, such as an acquired position that differs from the live one, without causing
    // register writes.
    VerticalSourceRecord Record(int source) { return VerticalSourceRecord(*rig.info, static_cast<size_t>(source)); }
    size_t Mark() const { return rig.board.WriteCount(); }
    RegWrites Since(size_t mark) const { return rig.board.WritesSince(mark); }

    VerticalRig rig;
};

TEST_F(YsystemTest, AccessorsRefuseSourcesBeyondTheRecords)
{
    Ysystem& y = rig.vertical;
    ScaledValue scaled;
    float volts = 0.0f;
    // The calls are wrapped to return double, so that int and float results can be compared with
    // -1.0 in one loop.
    const std::vector<std::pair<std::string, std::function<double(int)>>> accessors{
        {"GetChUnit", [&](int s) { return y.GetChUnit(s); }},
        {"SetChUnit", [&](int s) { return y.SetChUnit(s, 1); }},
        {"GetChScaleIndex", [&](int s) { return y.GetChScaleIndex(s); }},
        {"SetChScaleIndex", [&](int s) { return y.SetChScaleIndex(s, 5); }},
        {"GetChAcqScaleIndex", [&](int s) { return y.GetChAcqScaleIndex(s); }},
        {"SetChAcqScaleIndex", [&](int s) { return y.SetChAcqScaleIndex(s, 5); }},
        {"SetChPos", [&](int s) { return y.SetChPos(s, 100); }},
        {"SetChAcqPos", [&](int s) { return y.SetChAcqPos(s, 100); }},
        {"GetChRealScale", [&](int s) { return y.GetChRealScale(s); }},
        {"GetChAcqRealScale", [&](int s) { return y.GetChAcqRealScale(s); }},
        {"GetChScaleValue", [&](int s) { return y.GetChScaleValue(s, &scaled); }},
        {"SetChScaleByValue", [&](int s) { return y.SetChScaleByValue(s, 1.0); }},
        {"GetChProbe", [&](int s) { return y.GetChProbe(s); }},
        {"SetChProbe", [&](int s) { return y.SetChProbe(s, 4); }},
        {"GetChCoupling", [&](int s) { return y.GetChCoupling(s); }},
        {"SetChCoupling", [&](int s) { return y.SetChCoupling(s, 1); }},
        {"GetChInvert", [&](int s) { return y.GetChInvert(s); }},
        {"SetChInvert", [&](int s) { return y.SetChInvert(s, 1); }},
        {"GetChVernier", [&](int s) { return y.GetChVernier(s); }},
        {"GetChOffset", [&](int s) { return y.GetChOffset(s, &volts, &scaled); }},
        {"SetChOnOff", [&](int s) { return y.SetChOnOff(s, 1); }},
        {"StepChFineScale", [&](int s) { return y.StepChFineScale(s, 1); }},
        {"AdjustChPos", [&](int s) { return y.AdjustChPos(s, 1); }},
        {"StepChScale", [&](int s) { return y.StepChScale(s, 1); }},
        {"SetChTempAdj", [&](int s) { return y.SetChTempAdj(s, 3); }},
        {"GetChTempAdj", [&](int s) { return y.GetChTempAdj(s); }},
    };
    // A copy of the whole record is compared after the loop, which also catches a call that
    // answers -1 but has already changed a cell.
    const std::array<uint8_t, kRunInfoSize> image = rig.info->bytes;
    for (const int source : {11, 65535, -1})
        for (const auto& [name, call] : accessors)
            EXPECT_EQ(call(source), -1.0) << name << " of source " << source;
    EXPECT_EQ(rig.info->bytes, image) << "a refused call changed the record";
    // These getters do not answer -1: a refused position reads as 0, since positions can be
    // negative themselves, and a refused label is a null pointer.
    EXPECT_EQ(y.GetChPos(11), 0);
    EXPECT_EQ(y.GetChAcqPos(65535), 0);
    EXPECT_EQ(y.GetChLabel(11), nullptr);
}

TEST_F(YsystemTest, ScaleIndexSetterKeepsTheChannelRange)
{
    // 1 and 17 lie just outside the accepted range of 2 to 16. A refused index leaves the old one,
    // 12, in place.
    for (const int index : {1, 17}) {
        EXPECT_EQ(rig.vertical.SetChScaleIndex(0, index), -1);
        EXPECT_EQ(rig.vertical.GetChScaleIndex(0), 12);
    }
    EXPECT_EQ(rig.vertical.SetChScaleIndex(0, 2), 2);
    EXPECT_EQ(rig.vertical.GetChOffset(2, nullptr, nullptr), -1);
}

TEST_F(YsystemTest, ScaleByValueTakesTheSmallestStepAtOrAbove)
{
    struct Case {
        double volts;
        int expected;
    };
    // 0.0003 gives 3 and not 2, although the setter accepts 2, so the search by value does not go
    // below index 3. 30.0 ends at 16, the top index of a channel. Zero, NaN and 1e9 fall back to
    // 12, while a negative value is refused with -1.
    for (const Case& c : {Case{0.0003, 3}, Case{0.001, 3}, Case{0.0015, 4}, Case{0.02, 7}, Case{0.2, 10}, Case{0.3, 11}, Case{0.0, 12},
                          Case{std::numeric_limits<double>::quiet_NaN(), 12}, Case{30.0, 16}, Case{1e9, 12}, Case{-1.0, -1}}) {
        EXPECT_EQ(rig.vertical.SetChScaleByValue(0, c.volts), c.expected) << c.volts;
        // The refused case has no index to compare, because the one from the case before it
        // remains.
        if (c.expected > 0) {
            EXPECT_EQ(rig.vertical.GetChScaleIndex(0), c.expected) << c.volts;
        }
    }
}

TEST_F(YsystemTest, ProbeChangeScalesTheRealValueAtTheSameStep)
{
    EXPECT_FLOAT_EQ(rig.vertical.GetChRealScale(0), 1.0f);
    // Probe code 4 is x10 and code 3 is x1. The index stays at 12 while the live and the acquired
    // real scale both go from 1 to 10. GetChPrevProbe already gives the new code once the setter
    // has returned.
    EXPECT_EQ(rig.vertical.SetChProbe(0, 4), 4);
    EXPECT_EQ(rig.vertical.GetChScaleIndex(0), 12);
    EXPECT_FLOAT_EQ(rig.vertical.GetChRealScale(0), 10.0f);
    EXPECT_FLOAT_EQ(rig.vertical.GetChAcqRealScale(0), 10.0f);
    EXPECT_FLOAT_EQ(rig.vertical.GetProbeRatio(0), 10.0f);
    EXPECT_EQ(rig.vertical.GetChPrevProbe(0), 4);
    EXPECT_EQ(rig.vertical.SetChProbe(0, 3), 3);
    EXPECT_FLOAT_EQ(rig.vertical.GetChRealScale(0), 1.0f);
    EXPECT_EQ(rig.vertical.SetChProbe(0, -2), -1);
}

TEST_F(YsystemTest, VernierHandsOverToTheIndexAtTheNeighbouringSteps)
{
    rig.vertical.SetChScaleIndex(0, 13);
    Record(0).Set(vr::kRealScale, 2.0f);
    rig.vertical.SetChVernier(0, 1);
    // One fine step at 2 V is 0.02 V. Another 149 steps give 2.02 + 149 * 0.02 = 5.00, the next
    // whole step, and the call then returns 1 instead of 0.
    EXPECT_EQ(rig.vertical.StepChFineScale(0, 1), 0);
    EXPECT_NEAR(rig.vertical.GetChRealScale(0), 2.02f, 1e-5);
    EXPECT_EQ(rig.vertical.StepChFineScale(0, 149), 1);
    EXPECT_FLOAT_EQ(rig.vertical.GetChRealScale(0), 5.0f);

    // Below 2 V a fine step is 0.01 V, so one step down from 1.01 lands on the whole step 1.0,
    // which is again reported with 1.
    Record(0).Set(vr::kRealScale, 1.01f);
    EXPECT_EQ(rig.vertical.StepChFineScale(0, -1), 1);
    EXPECT_FLOAT_EQ(rig.vertical.GetChRealScale(0), 1.0f);

    // With the vernier off the call returns 1 at once, the same answer as for reaching a whole
    // step.
    rig.vertical.SetChVernier(0, 0);
    EXPECT_EQ(rig.vertical.StepChFineScale(0, -1), 1);
}

TEST_F(YsystemTest, OffsetDacFollowsTheCalibrationRow)
{
    struct Case {
        std::string name;
        int position;
        int invert;
        int index;
        int tempSwitch;
        int row;
        int distance;  // position codes from the centre the DAC moves by
    };
    // The distance is 127 minus the position, so 177 gives -50. Inverted, the position is mirrored
    // first: 255 - 177 = 78, and 127 - 78 = 49, one less than 50. Index 2 borrows row 3 and halves
    // the distance to -25. The temperature offset of 7 is taken off the distance, which gives -7.
    const std::vector<Case> cases{
        {"centred", 127, 0, 12, 0, 12, 0},
        {"above the centre", 177, 0, 12, 0, 12, -50},
        {"below the centre", 77, 0, 11, 0, 11, 50},
        {"inverted", 177, 1, 12, 0, 12, 49},
        {"500 uV/div uses the 1 mV row and half the distance", 177, 0, 2, 0, 3, -25},
        {"temperature offset added when switched on", 127, 0, 12, 1, 12, -7},
        {"temperature offset ignored when off", 127, 0, 12, 0, 12, 0},
    };
    rig.vertical.SetChTempAdj(0, 0x10007);  // only the low 16 bits count
    for (const Case& c : cases) {
        Record(0).Set(vr::kPosition, static_cast<int32_t>(c.position));
        Record(0).Set(vr::kInvertWord, static_cast<uint16_t>(c.invert));
        Record(0).Set(vr::kIndex, static_cast<int16_t>(c.index));
        // The debug message cell acts as the switch for the temperature offset. The offset itself
        // stays stored through all the cases.
        rig.state.SetDebugMsg(static_cast<int16_t>(c.tempSwitch));
        const size_t mark = Mark();
        rig.vertical.ApplyOffsetDac(0);
        const auto dacs = DacWrites(Since(mark));
        ASSERT_EQ(dacs.size(), 1u) << c.name;
        // The gain depends on the direction: negative distances use kGainUp, zero and positive
        // ones kGainDown. The product is cut towards zero before the offset code is added.
        const float gain = rig.CaliF32(0, c.row, c.distance < 0 ? cali_row::kGainUp : cali_row::kGainDown);
        const int expected = rig.CaliU16(0, c.row, cali_row::kOffsetCodes) + static_cast<int>(static_cast<float>(c.distance) * gain);
        EXPECT_EQ(dacs[0], (std::pair<int, int>{0, expected})) << c.name;
    }
}

TEST_F(YsystemTest, FineGainWords)
{
    struct Case {
        std::string name;
        int index;
        float real;
        int vernier;
        uint16_t expected;
    };
    // The high byte is the whole part of the gain and the low byte its fraction, so 0x0100 is 1.0.
    // With the vernier on, the gain is the nominal scale divided by the real one: 1 / 0.004 = 250
    // is held at 200, which is 0xC800. A gain of 1.5 gives 0x017F, just under one half in the low
    // byte.
    const std::vector<Case> cases{
        {"vernier off", 12, 1.0f, 0, 0x0100},
        {"500 uV/div doubles", 2, 500e-6f, 0, 0x0200},
        {"vernier at 1.5 V", 12, 1.0f / 1.5f, 1, 0x017F},
        {"capped above 200", 12, 0.004f, 1, 0xC800},
    };
    for (const Case& c : cases) {
        Record(0).Set(vr::kIndex, static_cast<int16_t>(c.index));
        Record(0).Set(vr::kRealScale, c.real);
        const size_t mark = Mark();
        rig.vertical.SetChVernier(0, c.vernier);
        EXPECT_EQ(Since(mark), (RegWrites{{214, c.expected}, {210, 3}})) << c.name;
    }
    // Both channels together are not capped: 204.8 becomes 0xCCCC.
    Record(0).Set(vr::kRealScale, 0.0048828125f);
    const size_t mark = Mark();
    rig.vertical.ApplyFineGainBoth();
    EXPECT_EQ(Since(mark), (RegWrites{{214, 0xCCCC}, {216, 0x0100}, {210, 3}}));
}

TEST_F(YsystemTest, PositionRegisters)
{
    struct Case {
        std::string name;
        int16_t status;
        int position;
        int acquired;
        uint16_t invert;
        int acqIndex;
        int code;
        int shift;
    };
    // The shift is the position minus the acquired position: 150 - 127 = 23. If the inversion
    // changed after the stop, the acquired position is mirrored first: 255 - 100 = 155, and 150 -
    // 155 = -5. At acquired index 2 its distance from the centre is halved: 127 + 50 / 2 = 152,
    // and 150 - 152 = -2.
    const std::vector<Case> cases{
        {"running", run_status::kAuto, 150, 127, 0, 12, 150, 23},
        {"running clamps the code", run_status::kAuto, -20, 127, 0, 12, 0, -147},
        {"stopped shows the acquired position", run_status::kStop, 150, 127, 0, 12, 127, 23},
        {"inverted while stopped mirrors", run_status::kStop, 150, 100, 0x0201, 12, 100, -5},
        {"not inverted any more mirrors", run_status::kStop, 150, 100, 0x0100, 12, 100, -5},
        {"500 uV/div halves", run_status::kStop, 150, 177, 0, 2, 152, -2},
    };
    for (const Case& c : cases) {
        rig.state.SetRunStatus(0, c.status);
        Record(0).Set(vr::kPosition, static_cast<int32_t>(c.position));
        Record(0).Set(vr::kAcqPosition, static_cast<int32_t>(c.acquired));
        Record(0).Set(vr::kInvertWord, c.invert);
        Record(0).Set(vr::kAcqIndex, static_cast<int16_t>(c.acqIndex));
        const size_t mark = Mark();
        rig.vertical.WritePositionRegisters();
        const RegWrites writes = Since(mark);
        ASSERT_EQ(writes.size(), 3u) << c.name;
        EXPECT_EQ(writes[0].first, 212);
        EXPECT_EQ(writes[0].second & 0xFF, c.code) << c.name;
        // A negative shift goes out as 16-bit two's complement, for example -147 as 65389, while
        // the record keeps the signed number.
        EXPECT_EQ(writes[1], (RegWrite{218, static_cast<uint16_t>(c.shift)})) << c.name;
        EXPECT_EQ(Record(0).Get(vr::kShiftSent), c.shift) << c.name;
    }
}

TEST_F(YsystemTest, PositionStepAtTheLimitWhileRunning)
{
    rig.vertical.SetChPos(0, 320);
    rig.state.SetTrigLevelSel(1);
    rig.trigger.SetLevel(0, 1, 0);
    const int levelBefore = rig.trigger.GetLevelCode(0, 1);
    // 320 + 10 would pass the limit of 327, so the position moves by 7. The trigger level follows
    // the distance actually moved, 7 and not 10, and so stays in place relative to the trace.
    rig.vertical.AdjustChPos(0, 10);
    EXPECT_EQ(rig.vertical.GetChPos(0), 327);
    EXPECT_EQ(rig.trigger.GetLevelCode(0, 1), levelBefore + 7);
    EXPECT_EQ(rig.prompts.GetId(), 2);
    EXPECT_EQ(rig.params.GetI16(66), 327);
}

TEST_F(YsystemTest, PositionStepAtTheLimitWhileStopped)
{
    rig.state.SetRunStatus(0, run_status::kStop);
    rig.vertical.SetChPos(0, 320);
    const int levelBefore = rig.trigger.GetLevelCode(0, 1);
    // While stopped the position stops at the same limit, but the trigger level does not follow
    // and no prompt appears.
    rig.vertical.AdjustChPos(0, 10);
    EXPECT_EQ(rig.vertical.GetChPos(0), 327);
    EXPECT_EQ(rig.trigger.GetLevelCode(0, 1), levelBefore);
    EXPECT_EQ(rig.prompts.GetId(), -1);
}

TEST_F(YsystemTest, OffsetVoltsAreLimitedByTheScale)
{
    // Index and real scale are set as a pair, so that the volts are converted at 0.1 V/div. 50 V
    // is far beyond the range: the position stops at 327 and the call returns 1.
    Record(0).Set(vr::kIndex, int16_t{9});
    Record(0).Set(vr::kRealScale, 0.1f);
    EXPECT_EQ(rig.vertical.SetChOffsetVolts(0, 50.0), 1);
    EXPECT_EQ(rig.prompts.GetId(), 2);
    EXPECT_EQ(rig.vertical.GetChPos(0), 327);

    // 0.2 V is two divisions of 25 codes, so the position is 127 + 50 = 177. A value within range
    // also takes away the prompt left by the call before.
    EXPECT_EQ(rig.vertical.SetChOffsetVolts(0, 0.2), 0);
    EXPECT_EQ(rig.prompts.GetId(), -1);
    EXPECT_EQ(rig.vertical.GetChPos(0), 177);
    float volts = 0.0f;
    rig.vertical.GetChOffset(0, &volts, nullptr);
    EXPECT_NEAR(volts, 0.2f, 1e-6);
    EXPECT_EQ(rig.vertical.SetChOffsetVolts(3, 1.0), 0);
}

TEST_F(YsystemTest, CalibrationRows)
{
    constexpr size_t kBase = cali_row::kOffsetCodes;
    // A known base makes the limits predictable: 2000 - 5000 would be negative, so that step is
    // refused with -2 and neither the cell nor the DAC changes. 2000 + 5 is accepted, stored and
    // sent to the DAC at once.
    StoreLe<uint16_t>(rig.cali->Bytes(), CaliRowOffset(0, 12) + kBase, 2000);
    size_t mark = Mark();
    EXPECT_EQ(rig.vertical.StepCaliDacBase(0, 12, -5000), -2);
    EXPECT_EQ(rig.CaliU16(0, 12, kBase), 2000);
    EXPECT_TRUE(DacWrites(Since(mark)).empty());
    mark = Mark();
    EXPECT_EQ(rig.vertical.StepCaliDacBase(0, 12, 5), 2005);
    EXPECT_EQ(DacWrites(Since(mark)), (std::vector<std::pair<int, int>>{{0, 2005}}));

    const uint16_t pair[2] = {0x1234, 0x5678};
    EXPECT_EQ(rig.vertical.SetChCoarseFineAll(1, 7, pair), 0);
    // The call names row 7 but fills rows 3 to 16. Rows 2 and 17 are read as well, to show that
    // the neighbours on both sides stay untouched.
    for (int row = 2; row <= 17; ++row) {
        const bool changed = row >= 3 && row <= 16;
        EXPECT_EQ(rig.CaliU16(1, row, cali_row::kCoarseOffset) == 0x1234, changed) << row;
        EXPECT_EQ(rig.CaliU16(1, row, cali_row::kFineOffset) == 0x5678, changed) << row;
    }
    uint16_t read[2] = {};
    EXPECT_EQ(rig.vertical.GetChCoarseFine(1, 9, read), 0);
    EXPECT_EQ(read[0], 0x1234);
    // Row 1, source 2 and a null destination are each refused with -1.
    EXPECT_EQ(rig.vertical.GetChCoarseFine(0, 1, read), -1);
    EXPECT_EQ(rig.vertical.GetChCoarseFine(2, 5, read), -1);
    EXPECT_EQ(rig.vertical.GetChCoarseFine(0, 5, nullptr), -1);

    const uint16_t words[6] = {1900, 1, 2, 3, 4, 5};
    mark = Mark();
    EXPECT_EQ(rig.vertical.SetCaliOffsetWords(0, 12, words), 0);
    // The six words are two bytes each, so the last one lies 10 bytes after the first. The first
    // is the offset code, and with the trace centred it reaches the DAC as it is.
    EXPECT_EQ(rig.CaliU16(0, 12, kBase + 10), 5);
    EXPECT_EQ(DacWrites(Since(mark)).back(), (std::pair<int, int>{0, 1900}));
}

TEST_F(YsystemTest, TemperatureOffsetsKeepTheirLow16BitsSigned)
{
    // The low 16 bits of 0x1FFFF are 0xFFFF, which is -1 as a signed number. The -1 read back is
    // therefore the stored offset and not a refusal.
    EXPECT_EQ(rig.vertical.SetChTempAdj(1, 0x1FFFF), 0);
    EXPECT_EQ(rig.vertical.GetChTempAdj(1), -1);
    EXPECT_EQ(rig.vertical.SetChTempAdj(3, -12), 0);
    EXPECT_EQ(rig.vertical.GetChTempAdj(3), -12);
    EXPECT_EQ(rig.vertical.SetChTempAdj(4, 1), -1);
}

TEST_F(YsystemTest, SwitchingSourcesMovesTheSelectionAndCounts)
{
    // Switching off the selected channel hands the selection to the one still on. Parameter 93
    // stores the on mask, now 2, and 94 the selected channel. With no channel left the selection
    // becomes 0xFFFF.
    rig.vertical.SetChOnOff(0, 0);
    EXPECT_EQ(rig.state.GetActiveCh(), 1);
    EXPECT_EQ(rig.params.GetU8(93), 2);
    EXPECT_EQ(rig.params.GetU8(94), 1);
    rig.vertical.SetChOnOff(1, 0);
    EXPECT_EQ(static_cast<uint16_t>(rig.state.GetActiveCh()), 0xFFFF);
    EXPECT_EQ(rig.state.GetChOnCount(), 0);

    // Source 8 switches bits 8, 9 and 10 of the mask together, hence 0x700, and switching it off
    // clears all three.
    rig.vertical.SetChOnOff(8, 1);
    EXPECT_EQ(rig.state.GetSourceOnMask(), 0x700);
    rig.vertical.SetChOnOff(8, 0);
    EXPECT_EQ(rig.state.GetSourceOnMask(), 0);

    rig.vertical.SetChOnOff(0, 1);
    EXPECT_EQ(rig.state.GetChOnCount(), 1);
    rig.state.SetRunStatus(0, run_status::kStop);
    // Once stopped, the channel enters the on mask, but the displayed mask and the count of
    // channels stay as they were.
    rig.vertical.SetChOnOff(1, 1);
    EXPECT_EQ(rig.state.GetSourceOnMask(), 3);
    EXPECT_EQ(rig.vertical.GetDisplayedMask() & 2, 0);
    EXPECT_EQ(rig.state.GetChOnCount(), 1);
}

TEST_F(YsystemTest, InvertWordRecordsHowTheHeldFrameRelates)
{
    size_t mark = Mark();
    // The low byte is the inversion now in force. The high byte is 1 when it was set while
    // running, 2 when it was set after the stop and 3 when an earlier inversion was taken back
    // after the stop. Register 204 has one bit a channel, so CH2 alone is 2.
    EXPECT_EQ(rig.vertical.SetChInvert(1, 1), 0x0101);
    EXPECT_EQ(Since(mark), (RegWrites{{204, 2}}));
    rig.state.SetRunStatus(0, run_status::kStop);
    EXPECT_EQ(rig.vertical.SetChInvert(1, 0), 0x0300);
    // Any value other than 0 counts as inverted: 3 is stored as 1 in the low byte.
    EXPECT_EQ(rig.vertical.SetChInvert(0, 3), 0x0201);
    mark = Mark();
    rig.state.SetRunStatus(0, run_status::kAuto);
    EXPECT_EQ(rig.vertical.SetChInvert(0, 0), 0);
    EXPECT_EQ(Since(mark), (RegWrites{{204, 0}}));
}

TEST_F(YsystemTest, RestartReappliesTheScaleOfChannelsThatAreOn)
{
    rig.state.SetRunStatus(0, run_status::kStop);
    size_t mark = Mark();
    rig.vertical.StepChScaleRestart();
    EXPECT_TRUE(Since(mark).empty());

    rig.state.SetRunStatus(0, run_status::kAuto);
    rig.vertical.SetChOnOff(1, 0);
    mark = Mark();
    rig.vertical.StepChScaleRestart();
    const RegWrites writes = Since(mark);
    // Register 24 is written twice for one word, once as 0 and once as 1, so two writes mean a
    // single front-end update.
    EXPECT_EQ(Only(writes, {24}).size(), 2u) << "one strobed front-end word";
    const auto dacs = DacWrites(writes);
    // The loop below would pass on an empty list, so there must be at least one DAC write. With
    // CH2 off, all of them have to be for channel 0.
    ASSERT_FALSE(dacs.empty());
    for (const auto& [channel, code] : dacs)
        EXPECT_EQ(channel, 0);
}

TEST_F(YsystemTest, LatchingCopiesTheLiveSettings)
{
    rig.vertical.SetChPos(1, 150);
    rig.vertical.SetChScaleIndex(1, 9);
    // The latch takes the position and index of source 1 as they are now. The position shift and
    // the code shown while stopped are figured from these acquired values.
    rig.vertical.LatchChAcqSettings(1);
    EXPECT_EQ(rig.vertical.GetChAcqPos(1), 150);
    EXPECT_EQ(rig.vertical.GetChAcqScaleIndex(1), 9);
    EXPECT_EQ(rig.vertical.GetChAcqPos(0), 127);
    EXPECT_EQ(rig.state.GetAcqOnMask(), rig.state.GetSourceOnMask());
}

TEST_F(YsystemTest, LabelsKeepEightCharacters)
{
    rig.vertical.SetChLabel(0, "ABCDEFGHIJ");
    // The length is given explicitly, so exactly eight characters are compared and no terminator
    // is relied on. The stored copy takes parameters 112 to 119, one character each.
    EXPECT_EQ(std::string(rig.vertical.GetChLabel(0), 8), "ABCDEFGH");
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rig.params.GetU8(static_cast<uint16_t>(112 + i)), 'A' + i);
    EXPECT_TRUE(rig.vertical.HasChLabel(0));
    rig.vertical.SetChLabel(0, nullptr);
    EXPECT_FALSE(rig.vertical.HasChLabel(0));
}

TEST_F(YsystemTest, AStoredLabelEndsAtTheFirstEmptyOrErasedCell)
{
    // The fixture has already loaded its own rig, so a second one is filled and then loaded. The
    // label of CH1 starts at 112 and that of CH2 at 137; 0xFF is an erased cell and ends a label
    // just as 0 does.
    const auto fresh = std::make_unique<VerticalRig>();
    fresh->params.PutU8(112, 'A');
    fresh->params.PutU8(113, 'B');
    fresh->params.PutU8(114, 0xFF);
    for (uint16_t id = 137; id < 145; ++id)
        fresh->params.PutU8(id, 0xFF);
    fresh->Load();
    EXPECT_EQ(std::string(fresh->vertical.GetChLabel(0)), "AB");
    EXPECT_FALSE(fresh->vertical.HasChLabel(1)) << "a blank store holds no label";
}

TEST_F(YsystemTest, StoredValuesOutsideTheTablesLoadAsOneVoltAtProbeOne)
{
    const auto fresh = std::make_unique<VerticalRig>();
    // Neither 200 nor 42 is a table entry. Load replaces them with index 12 and probe code 3, so
    // the real scale is 1 V and no table is read out of range.
    fresh->params.PutU8(62, 200);
    fresh->params.PutU8(98, 42);
    fresh->params.PutU8(93, 1);
    fresh->Load();
    EXPECT_EQ(fresh->vertical.GetChScaleIndex(0), 12);
    EXPECT_EQ(fresh->vertical.GetChProbe(0), 3);
    EXPECT_FLOAT_EQ(fresh->vertical.GetChRealScale(0), 1.0f);
}

}  // namespace

// A restart must not move the trigger: the levels are stored as codes and come back as those
// codes, whatever the scale and probe their volts are figured at.
TEST_F(YsystemTest, StoredTriggerLevelsComeBackAsTheyWereStored)
{
    struct Case {
        uint8_t scaleIndex;
        uint8_t probe;
        int16_t position;
        int16_t level0;
        int16_t level1;
    };
    // The cases pair both signs and orders of the levels with different scales, probes and
    // positions. Index 2 matters because distances are halved there, and a code converted to volts
    // and back could come out changed.
    for (const Case& c : {Case{12, 3, 127, -25, 3}, Case{2, 0, 127, -63, 63}, Case{2, 0, 150, 100, -63},
                          Case{8, 4, 100, 50, -50}}) {
        const auto fresh = std::make_unique<VerticalRig>();
        fresh->params.PutU8(62, c.scaleIndex);
        fresh->params.PutI16(66, c.position);
        fresh->params.PutU8(98, c.probe);
        fresh->params.PutU8(93, 1);
        fresh->params.PutI16(74, c.level0);
        fresh->params.PutI16(82, c.level1);
        fresh->Load();
        ASSERT_EQ(fresh->trigger.GetSource(), 0);
        EXPECT_EQ(fresh->trigger.GetLevelCode(0, 0), c.level0) << "index " << int{c.scaleIndex};
        EXPECT_EQ(fresh->trigger.GetLevelCode(0, 1), c.level1) << "index " << int{c.scaleIndex};
        // The store must keep the code too; a changed value written back during Load would move
        // the level a little further at every start.
        EXPECT_EQ(fresh->params.GetI16(74), c.level0);
    }
}
