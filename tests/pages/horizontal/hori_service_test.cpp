// The Horizontal page's service items on a started instrument: what each writes to the ADC
// chips, the DACs and the FPGA registers, the prompt test, the status overlay's lines and
// the ADC phase matching.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "acquisition/horizontal/horizontal_record.h"
#include "core/store/param_store.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "pages/horizontal/hori_acquire_fixture.h"
#include "pages/horizontal/hori_status_lines.h"
#include "support/fpga_state_value.h"
#include "support/scratch_working_directory.h"

namespace {

namespace item = hori_item;

// A single step with no flags, as from a key and not the knob.
constexpr KeyArg kApply{menu_key::kApply, 1, 0};
constexpr KeyArg kLeft{menu_key::kSelectLeft, 1, 0};
constexpr KeyArg kRight{menu_key::kSelectRight, 1, 0};
constexpr KeyArg kSelect{menu_key::kSelect, 1, 0};

// The knob flag lets one event carry several steps, which the tests use to run into a limit.
KeyArg KnobRight(uint16_t steps) { return {menu_key::kSelectRight, steps, kKeyFromKnob}; }

class HoriServiceTest : public HoriAcquireTest {
protected:
    // The state is compared as text, so the expected values must match its notation: chip
    // registers as 0x and four hex digits, DACs in decimal.
    std::string Fpga(const std::string& name) { return FpgaStateValue(rig_.board.SimFpga(), name); }

    // The last value written to FPGA register `reg` from the write at `first` on.
    std::optional<uint16_t> LastWrite(uint16_t reg, size_t first)
    {
        // Stays empty when the register was not written from `first` on, so a test can tell a
        // missing write from a write of 0.
        std::optional<uint16_t> last;
        const std::vector<FpgaWrite> writes = rig_.board.SimFpga().Writes();
        for (size_t i = first; i < writes.size(); ++i)
            if (writes[i].reg == reg)
                last = writes[i].value;
        return last;
    }
};

// The cases share one instrument and run in order, so registers and items carry over from one row
// to the next. The row for chip 1, for example, also checks that chip 0 still holds what the first
// row wrote. Moving or removing a row can change what later rows see.
TEST_F(HoriServiceTest, ServiceItemsWriteTheChipsTheDacsAndTheRegisters)
{
    struct Setting {
        int32_t itemId;
        uint64_t value;
    };
    struct Expect {
        std::string name;  // a line of the virtual FPGA's state
        std::string value;
    };
    struct Case {
        const char* name;
        std::vector<Setting> settings;
        std::function<void(TaskForHori&)> act;
        std::vector<Expect> expected;
    };
    using H = TaskForHori;
    const Case cases[] = {
        {"VINp on chip 0", {{item::kAdcSel, 0}, {item::kVinp, 1}}, [](H& h) { h.OnVinp(kApply); },
         {{"adc0_reg22", "0xC730"}}},
        {"VINp off chip 1", {{item::kAdcSel, 1}, {item::kVinp, 0}}, [](H& h) { h.OnVinp(kApply); },
         {{"adc1_reg22", "0x4730"}, {"adc0_reg22", "0xC730"}}},
        {"TEST1 bytes wrap below 0", {}, [](H& h) { h.OnTest1(kLeft); }, {{"adc1_reg112", "0xFFFF"}}},
        {"TEST1 select", {}, [](H& h) { h.OnTest1(kSelect); }, {{"adc0_reg112", "0x6766"}, {"adc1_reg112", "0x6766"}}},
        {"TEST1 bytes step", {}, [](H& h) {
             // Select loads 0x6766 whatever was there before. Right adds 1 to each byte, giving
             // 0x6867, and the two left steps take it to 0x6766 and then 0x6665.
             h.OnTest1(kSelect);
             h.OnTest1(kRight);
             h.OnTest1(kLeft);
             h.OnTest1(kLeft);
         },
         {{"adc0_reg112", "0x6665"}}},
        {"TEST2 on", {{item::kTest2, 1}}, [](H& h) {
             // Loads the pattern again, since the row above left 0x6665, and shows that switching
             // TEST2 on does not disturb it.
             h.OnTest1(kSelect);
             h.OnTest2(kApply);
         },
         {{"adc0_reg108", "0x0004"}, {"adc1_reg108", "0x0004"}, {"adc1_reg112", "0x6766"}}},
        {"TEST2 off", {{item::kTest2, 0}}, [](H& h) { h.OnTest2(kApply); },
         {{"adc0_reg108", "0x0000"}, {"adc1_reg108", "0x0000"}}},
        {"drive codes at start", {}, [](H& h) { h.OnAdcDrive(item::kDataRes, kApply); },
         {{"adc0_reg23", "0x38FD"}, {"adc1_reg37", "0x38FD"}, {"adc0_reg39", "0x1CFD"}, {"adc1_reg39", "0x1CFD"}}},
        {"drive codes 0", {{item::kDataRes, 0}, {item::kDataCurr, 0}, {item::kClkRes, 0}, {item::kClkCur, 0}},
         [](H& h) { h.OnAdcDrive(item::kClkCur, kApply); }, {{"adc1_reg29", "0x160D"}, {"adc0_reg39", "0x0B0D"}}},
        {"DAC 4095 + 1", {{item::kDacChSel, 1}, {item::kDacCoarse, 4095}},
         [](H& h) { h.OnDacValue(item::kDacCoarse, kRight); }, {{"dac1", "0"}}},
        {"DAC 1 - 1", {{item::kDacChSel, 2}, {item::kDacFine, 1}}, [](H& h) { h.OnDacValue(item::kDacFine, kLeft); },
         {{"dac2", "4095"}}},
        {"gain on ADC2 alone",
         {{item::kLinkage, 0}, {item::kGainAdcSel, 1}, {item::kGainCoarse, 8}, {item::kGainFine, 3}},
         [](H& h) { h.OnAdcGain(item::kGainCoarse, kRight); }, {{"adc1_reg2", "0x0639"}, {"adc0_reg2", "0x0600"}}},
        {"gain linked, coarse stops at 15", {{item::kLinkage, 1}, {item::kGainCoarse, 15}, {item::kGainFine, 0}},
         [](H& h) { h.OnAdcGain(item::kGainCoarse, KnobRight(4)); },
         {{"adc0_reg2", "0x060F"}, {"adc1_reg2", "0x060F"}}},
    };
    for (const Case& c : cases) {
        Locked([&] {
            // The items are set first because the handlers take the selected chip, the switch
            // values and the codes from the menu.
            for (const Setting& s : c.settings)
                hori_.Menu().SetItemValue(s.itemId, s.value);
            c.act(hori_);
        });
        for (const Expect& e : c.expected)
            EXPECT_EQ(Fpga(e.name), e.value) << c.name << ": " << e.name;
    }
    // In the gain rows the coarse code is the lowest hex digit and the fine code the next: 8
    // stepped to 9 with fine 3 gives 0x0639. In the last row four knob steps from 15 must leave
    // the item at 15 too, not just the register.
    EXPECT_EQ(Value(hori_, item::kGainCoarse), 15u);
}

// An adjustment is a 32-bit value split over two registers, the low half at `low` and the high
// half two addresses further on.
TEST_F(HoriServiceTest, AdjustmentsGoToTheirRegisterPairsAndStayUnsigned)
{
    struct Case {
        int32_t itemId;
        uint64_t start;
        KeyArg key;
        uint16_t low;
        std::optional<uint16_t> lowValue;
        std::optional<uint16_t> highValue;
        uint32_t item;
    };
    // 0x12344 + 1 = 0x12345 goes out as 0x2345 to register 140 and 0x1 to 142. The value stops at
    // 0 and at 0xFFFFFFFF instead of wrapping, and select sets it to 0.
    const Case cases[] = {
        {item::kAdj8c, 0x12344, kRight, 140, 0x2345, 0x1, 0x12345},
        {item::kAdj36, 0, kLeft, 54, 0, 0, 0},
        {item::kAdjF4, 0xFFFFFFFF, kRight, 244, 0xFFFF, std::nullopt, 0xFFFFFFFF},
        {item::kAdj8c, 77, kSelect, 140, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // kAdj8c appears twice, so only writes made from here on may count for this case.
        const size_t first = rig_.WriteCount();
        Locked([&] {
            hori_.Menu().SetItemValue(c.itemId, c.start);
            hori_.OnAdj(c.itemId, c.key);
        });
        EXPECT_EQ(LastWrite(c.low, first), c.lowValue) << c.itemId;
        // For kAdjF4 just the low register is compared, so the empty high value in its row is not
        // used.
        if (c.itemId != item::kAdjF4) {
            EXPECT_EQ(LastWrite(static_cast<uint16_t>(c.low + 2), first), c.highValue) << c.itemId;
        }
        EXPECT_EQ(Value(hori_, c.itemId), c.item) << c.itemId;
    }
}

TEST_F(HoriServiceTest, TheSoftKeyMakesAnItemTheKnobTargetOfItsPage)
{
    Locked([&] {
        // The page of kAdj36 is shown and the second soft key picks kAdj8c on it. The two right
        // keys then go through the menu, not to a handler, and so reach whichever item is the knob
        // target: kAdj8c ends at 2 and kAdj36 stays 0.
        hori_.Menu().SetPage(item::kAdj36);
        hori_.OnAdj(item::kAdj8c, {static_cast<uint16_t>(menu_key::kSoftKey1 + 1), 1, 0});
        hori_.Menu().HandleKey(kRight);
        hori_.Menu().HandleKey(kRight);
    });
    EXPECT_EQ(Value(hori_, item::kAdj8c), 2u);
    EXPECT_EQ(Value(hori_, item::kAdj36), 0u);
    // Choosing the other item must also clear the flag of the first, or the knob would have two
    // targets on one page.
    Locked([&] { hori_.OnAdj(item::kAdj36, {menu_key::kSoftKey1, 1, 0}); });
    EXPECT_EQ(hori_.Menu().GetItemFlags(item::kAdj8c) & menu_flag::kKnobSelected, 0u);
    EXPECT_NE(hori_.Menu().GetItemFlags(item::kAdj36) & menu_flag::kKnobSelected, 0u);
}

TEST_F(HoriServiceTest, TheGateStopsAt255AndBecomesTheHorizontalSetting)
{
    // 250 + 9 would be 259 and stops at 255. 300 steps down from there stop at 0, so a large knob
    // count does not wrap the value either.
    SetValue(hori_, item::kGate, 250);
    Locked([&] { hori_.OnGate(KnobRight(9)); });
    EXPECT_EQ(Value(hori_, item::kGate), 255u);
    Locked([&] { hori_.OnGate({menu_key::kSelectLeft, 300, kKeyFromKnob}); });
    EXPECT_EQ(Value(hori_, item::kGate), 0u);
}

TEST_F(HoriServiceTest, MsgTestWrapsAroundThePromptIds)
{
    struct Case {
        uint64_t start;
        KeyArg key;
        int16_t shown;
    };
    // The ids form a ring from 0 to 176: left from 0 shows 176, and right from 176 shows 0. The
    // item must hold the id that is shown.
    for (const Case& c : {Case{0, kLeft, 176}, Case{176, kRight, 0}, Case{40, kRight, 41}}) {
        SetValue(hori_, item::kMsgTest, c.start);
        Locked([&] { hori_.OnMsgTest(c.key); });
        EXPECT_EQ(Prompt(), c.shown) << c.start;
        EXPECT_EQ(Value(hori_, item::kMsgTest), static_cast<uint32_t>(c.shown));
    }
}

// No handler is called, so the values are read just as the start of the page left them.
TEST_F(HoriServiceTest, InitGivesTheServiceItemsTheirStartValues)
{
    struct Case {
        int32_t itemId;
        uint32_t value;
    };
    for (const Case& c : {Case{item::kDataRes, 5}, Case{item::kDataCurr, 7}, Case{item::kClkRes, 5},
                          Case{item::kClkCur, 7}, Case{item::kDacCoarse, 2000}, Case{item::kDacFine, 2000},
                          Case{item::kDacChRef, 1250}, Case{item::kDacExt, 2000}, Case{item::kGate, 20},
                          Case{item::kAdc1, 4}, Case{item::kAdc4, 4}, Case{item::kDebugMsg, 1}})
        EXPECT_EQ(Value(hori_, c.itemId), c.value) << c.itemId;
}

TEST(HoriStatusLines, FormatTheRegistersAndTheRecords)
{
    // The record starts zeroed, so a field that is not stored below reads as 0. That includes the
    // memory depth code, for which the depth line is printed from the automatic depth in points.
    _SysRunInfo info{};
    // The span refers to `info`, so each Store changes what the next call of FormatStatusLines
    // reads.
    const std::span<uint8_t> bytes(info.bytes);
    const auto h = [](auto field) { return InHorizontalRecord(kRecord0, field); };
    Store(bytes, h(horizontal_field::kDepthKilo), uint32_t{7000});
    Store(bytes, h(horizontal_field::kAutoDepthPoints), 7e6);
    // 0x123 splits into 0x12 = 18 for bits 29 to 4 and 3 for the lowest four bits.
    Store(bytes, h(horizontal_field::kPixelDots), uint32_t{0x123});
    Store(bytes, h(horizontal_field::kInterpValue), uint32_t{250});
    Store(bytes, h(horizontal_field::kFineExportOffset), uint32_t{3});
    StatusInputs in;
    // The two bytes are printed separately, the high one first: 0x0500 gives 0x5 and 0x0.
    in.drawStatus = 0x0500;
    in.statusPair = 0x00020001;
    StatusLines lines = FormatStatusLines(in, bytes);
    EXPECT_EQ(lines[0].text, "DrawStatus [0x334] =  0x5  0x0");
    EXPECT_EQ(lines[2].text, "[0x33a / 0x33c]  =  0x20001  ");
    EXPECT_EQ(lines[5].text, "MemDepth = 7.0 Mpts   [0x7c]= 7000K");
    EXPECT_EQ(lines[17].text, "PixelDots [0x84]  ==>  Bit[29:4]= 18    Bit[3:0]= 3 ");
    EXPECT_EQ(lines[18].text, "Insert PerpixelDots [0xf0] = 250   StaticAdjum = 3");
    EXPECT_EQ(lines[18].colour, 0x01F801u);
    EXPECT_EQ(lines[18].row, 170);
    EXPECT_EQ(lines[18].column, 315);
    // The loop must take references, because the one line with its own colour is recognised by its
    // address in the array.
    for (const StatusLine& line : lines)
        EXPECT_TRUE(line.colour == 0x828282u || &line == &lines[18]) << line.text;

    // With depth code 2 the text comes from the depth in kilopoints, and the 7e6 points still
    // stored are ignored.
    Store(bytes, state_field::kMemDepthCode, int16_t{2});
    Store(bytes, h(horizontal_field::kDepthKilo), uint32_t{70});
    lines = FormatStatusLines(in, bytes);
    EXPECT_EQ(lines[5].text, "MemDepth = 70k   [0x7c]= 70 ");
}

// The key files live in Data/KeyRec of the working directory.
class HoriKeyRecordTest : public HoriServiceTest {
protected:
    // The item's soft key twice: the list opens, then the value steps.
    void Switch(int32_t itemId, void (TaskForHori::*handler)(KeyArg))
    {
        // The same place on the menu page that the item has in the menu decides which soft key is
        // sent.
        const KeyArg soft{static_cast<uint16_t>(menu_key::kSoftKey1 + itemId % kItemsPerMenuPage), 1, 0};
        Locked([&] {
            // An open list would make the first press step the value, and two steps would bring a
            // two-way switch back to where it was.
            hori_.Menu().ClosePopup();
            hori_.Menu().SetPage(itemId);
            (hori_.*handler)(soft);
            (hori_.*handler)(soft);
        });
    }
    bool OnProcessList() { return rig_.tasks.InProcessList(task_id::kHorizontal) == task_result::kListed; }

    // Created after the instrument has started, which is early enough because the key files are
    // opened only when a switch is used.
    ScratchWorkingDirectory dir_;
};

TEST_F(HoriKeyRecordTest, AFileThatDoesNotOpenShowsItsPromptAndLeavesTheSwitchOff)
{
    // The scratch directory holds no recording 9, so the replay cannot open its file. The switch,
    // already stepped by the second press, must go back to 0.
    SetValue(hori_, item::kFileSel, 9);
    Switch(item::kKeyPlay, &TaskForHori::OnKeyPlay);
    EXPECT_EQ(Prompt(), 58);
    EXPECT_EQ(Value(hori_, item::kKeyPlay), 0u);
    EXPECT_FALSE(OnProcessList());
}

TEST_F(HoriKeyRecordTest, TheModesReplaceEachOtherAndThePageKeepsItsPassesUntilTheClose)
{
    // The selected number becomes the end of the file name, here KeyRec-3. The replay further down
    // uses the same file, which the recording has just made.
    SetValue(hori_, item::kFileSel, 3);
    Switch(item::kOpKeyRec, &TaskForHori::OnKeyRecord);
    EXPECT_EQ(Value(hori_, item::kOpKeyRec), 1u);
    EXPECT_TRUE(std::filesystem::exists(dir_.Path() / "Data/KeyRec/KeyRec-3"));
    EXPECT_TRUE(OnProcessList());

    Switch(item::kKeyPlay, &TaskForHori::OnKeyPlay);
    EXPECT_EQ(Value(hori_, item::kKeyPlay), 1u);
    EXPECT_EQ(Value(hori_, item::kOpKeyRec), 0u) << "replay ended the recording";
    EXPECT_EQ(hori_.Recorder().GetMode(), KeyRecorder::Mode::kReplaying);

    // The mode is off at once, but closing the recording takes time. The page must stay on the
    // process list until then, or nothing would finish the close.
    Switch(item::kKeyPlay, &TaskForHori::OnKeyPlay);
    EXPECT_EQ(hori_.Recorder().GetMode(), KeyRecorder::Mode::kOff);
    rig_.Pass();
    EXPECT_TRUE(OnProcessList()) << "the recording is still being closed";
    // Only after this wait, and with the passes that follow, does the recorder stop asking for
    // passes and the page leave the process list.
    rig_.clock.Advance(1200);
    rig_.Pass();
    rig_.Pass();
    EXPECT_FALSE(hori_.Recorder().NeedsPasses());
    EXPECT_FALSE(OnProcessList());
}

// The setup is saved with the recording on and loaded after it was switched off. The saved 1 must
// not come back, since the item would then show a recording that is not running.
TEST_F(HoriKeyRecordTest, ALoadedSetupShowsTheRecorderAsItRuns)
{
    Switch(item::kOpKeyRec, &TaskForHori::OnKeyRecord);
    std::vector<uint8_t> block(2048);
    TaskMessage save{};
    save.transfer.buffer = block;
    Locked([&] { hori_.SaveLoadSetup(&save); });
    ASSERT_EQ(save.transfer.status, 0);
    Switch(item::kOpKeyRec, &TaskForHori::OnKeyRecord);
    ASSERT_EQ(hori_.Recorder().GetMode(), KeyRecorder::Mode::kOff);

    TaskMessage load{};
    load.transfer.mode = kSetupLoad;
    load.transfer.buffer = block;
    // The offset the save ended at becomes the size of the load, so the unused rest of the 2048
    // bytes is not offered as data.
    load.transfer.size = save.transfer.offset;
    Locked([&] { hori_.SaveLoadSetup(&load); });
    EXPECT_EQ(load.transfer.status, 0);
    EXPECT_EQ(Value(hori_, item::kOpKeyRec), 0u);
}

// Both inputs off, so that a capture fails only for a phase outside the window.
std::string PhaseBoard(const std::string& window)
{
    // An empty window leaves the ADC object empty, so the simulated board uses its own phase
    // window.
    const std::string adc = window.empty() ? "{}" : R"({"phase_window": )" + window + "}";
    return R"({"fpga": {"adc": )" + adc + R"(}, "signals": {"ch1": {"shape": "off"}, "ch2": {"shape": "off"}}})";
}

class HoriPhaseMatchTest : public HoriAcquireTest {
protected:
    explicit HoriPhaseMatchTest(const std::string& window = {}) : HoriAcquireTest(PhaseBoard(window)) {}

    std::string MatchWithConsole()
    {
        // Each capture has to be ended by GetCapturedStdout before another begins, because
        // googletest allows one capture of stdout at a time.
        testing::internal::CaptureStdout();
        Locked([&] { hori_.OnCaliPhase(kApply); });
        return testing::internal::GetCapturedStdout();
    }
};

// No run of good phases long enough on either chip, and the stored phases 4 outside it.
class HoriPhaseMismatchTest : public HoriPhaseMatchTest {
protected:
    HoriPhaseMismatchTest() : HoriPhaseMatchTest("[[0, 1], [0, 1]]") {}
};

TEST_F(HoriPhaseMatchTest, AMatchFillsTheResultBlockAndClearsTheError)
{
    const std::string console = MatchWithConsole();
    // The flags come in two groups of eight, one for each chip. Phases 2 to 6 pass on both, and
    // the phase chosen is the middle of that run, 4.
    const PhaseMatchResult& r = hori_.PhaseResult();
    EXPECT_EQ(r.match, 1);
    EXPECT_EQ(r.adcPhases, (std::array<int16_t, 4>{4, 4, 0, 0}));
    EXPECT_EQ(r.initialPhase, 4);
    EXPECT_EQ(r.flyLine, 1);
    EXPECT_EQ(r.present, 1);
    EXPECT_EQ(r.passed, (std::array<int16_t, 16>{0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(hori_.CaliError(), 0);
    // The result is also kept in the parameter store, so it is checked there as well as in the
    // page.
    EXPECT_EQ(rig_.params.GetU8(hori_param::kCaliError), 0);
    EXPECT_EQ(rig_.params.GetU8(hori_param::kPhaseMatchMark), 104);
    EXPECT_EQ(rig_.tasks.InDisplayList(task_id::kHorizontal), task_result::kListed);
    // The text is searched for rather than compared as a whole, so other output around it does not
    // matter.
    EXPECT_NE(console.find("\n***************** Hori Task *********************\n0   0   1   1   1   1   1   0   \n"
                           "0   0   1   1   1   1   1   0   \nMatching = 1   \nADC1Phase = 4     \nADC2Phase = 4    \n"
                           "ADC3Phase = 0     \nADC4Phase = 0    \n\n**************************************"),
              std::string::npos)
        << console;
}

// The error has to be both in the page and in the parameter store after the failed match. The
// second half then runs Init again on the same page, in place of a new start.
TEST_F(HoriPhaseMismatchTest, AFailedMatchSetsTheErrorWhichTheNextStartShows)
{
    const std::string console = MatchWithConsole();
    const PhaseMatchResult& r = hori_.PhaseResult();
    EXPECT_EQ(r.match, 0);
    EXPECT_EQ(r.flyLine, -1) << "the stored phases capture nothing clean";
    EXPECT_EQ(r.present, 1);
    EXPECT_EQ(hori_.CaliError(), 1);
    EXPECT_EQ(rig_.params.GetU8(hori_param::kCaliError), 1);
    EXPECT_NE(console.find("Matching = 0   \n"), std::string::npos) << console;

    Locked([&] {
        // The display entry and prompts left by the match are removed first, so the listing seen
        // afterwards comes from Init and prompt 121 from drawing the overlay.
        rig_.tasks.RemoveDisplay(task_id::kHorizontal);
        rig_.prompts.Clear();
        hori_.Init();
    });
    EXPECT_EQ(rig_.tasks.InDisplayList(task_id::kHorizontal), task_result::kListed);
    Locked([&] { hori_.DrawOverlay(); });
    EXPECT_EQ(Prompt(), 121);
}

}  // namespace
