// The ADC calibrations of the SYSTEM page on the simulated board, whose ADC chips have a gain
// optimum and a window of good clock phases.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "acquisition/calibration/adc_calibration.h"
#include "framework/tasks/task_table.h"
#include "platform/le_bytes.h"
#include "support/instrument_rig.h"

namespace {

namespace fs = std::filesystem;

// Runs the phase and gain calibrations on a simulated instrument whose correct answers are set by
// the board description. PhaseBoard and GainBoard write that description, and
// AdcCalibrationScenario starts the rig with it. Tests prepare stored values under the system
// mutex, start a calibration by a system event or a direct call, then compare the reply, the run
// state, the parameters, the chip registers and the calibration file with what the board was built
// to give. Refused calibrations are checked for leaving the stored values as they were.
constexpr int kScaleIndex50mV = 8;
// Byte position inside one calibration row, added to CaliRowOffset to reach the 16-bit offset
// base.
constexpr size_t kOffsetBaseByte = 92;

// Both inputs off; the ADC phase window as given (the board's default when empty).
std::string PhaseBoard(const std::string& window)
{
    // An empty JSON object leaves the window out, which selects the board's default.
    const std::string adc = window.empty() ? "{}" : R"({"phase_window": )" + window + "}";
    return R"({"fpga": {"adc": )" + adc + R"(}, "signals": {"ch1": {"shape": "off"}, "ch2": {"shape": "off"}}})";
}

// CH1 a 1 kHz square from 0 V to `volts`, CH2 off; both chips at their optimum with gain codes
// (9, 2). The offset DAC moves the trace 1/3 code a step, so 26 steps cover about 8 codes.
std::string GainBoard(double volts)
{
    // The amplitude is peak to peak, so an offset of half of it puts the low level at 0 V: 0.3 V
    // with offset 0.15 swings from 0 to 0.3.
    return R"({"fpga": {"adc": {"gain_optimum": [[9, 2], [9, 2]]}, "cal_truth": {"up": 3.0, "down": 3.0}},)"
           R"( "signals": {"ch1": {"shape": "square", "frequency": 1000, "amplitude": )" +
           std::to_string(volts) + R"(, "offset": )" + std::to_string(volts / 2) +
           R"(}, "ch2": {"shape": "off"}}})";
}

std::vector<uint8_t> ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AdcCalibrationScenario {
public:
    explicit AdcCalibrationScenario(const std::string& boardJson) : rig(boardJson)
    {
        EXPECT_TRUE(rig.startError.empty()) << rig.startError;
        rig.StartUp();
    }

    // The answer comes back in the event that was sent, so the filled event is returned for its
    // values and eventValue. The mutex is taken here; callers end their own lock scope before the
    // call.
    TaskEvent SendSystemEvent(uint16_t code, uint64_t value)
    {
        SysMutexLock lock(_SysMutex());
        TaskEvent event{};
        event.kind = 2;
        event.eventCode = code;
        event.eventValue = value;
        rig.tasks.SendEvent(task_id::kSystem, &event, 0);
        return event;
    }

    // The clock phase ADC register 41 of a chip holds.
    int ChipPhase(int chip)
    {
        // The trailing space ends the register number, so a longer number starting with 41 does
        // not match.
        const std::string name = "adc" + std::to_string(chip) + "_reg41 ";
        for (const std::string& line : rig.board.SimFpga().StateLines())
            if (line.starts_with(name))
                return (std::stoi(line.substr(name.size()), nullptr, 16) >> 4) & 7;
        return -1;
    }

    // Reads one record of CH1 through the core. The sample buffer belongs to this method and has
    // to outlive the request, which holds only a pointer and a length.
    FrameLevels Ch1Levels()
    {
        SysMutexLock lock(_SysMutex());
        std::vector<uint8_t> samples(kRecordSamples);
        SampleRequest request;
        request.Flags = request_flag::kReadWaves;
        request.Mask = 1;
        request.Buf1 = samples.data();
        request.Len1 = static_cast<uint32_t>(samples.size());
        EXPECT_EQ(rig.core.Request(&request), 0);
        return LevelsOfFrame(samples);
    }

    // Declared before calFile, whose path is built from the rig's root folder.
    InstrumentRig rig;
    const fs::path calFile = BoardPathFor(BoardKind::Simulated, rig.root.Path(), kCaliDataFile);
};

// A snapshot of the phases in both places they are kept, the run state and the parameters, so a
// run can be compared before and after.
struct PhaseState {
    std::array<int16_t, 4> words;
    std::array<uint8_t, 3> params;  // 6, 7 and 10
};

PhaseState PhasesOf(InstrumentRig& rig)
{
    PhaseState state{};
    rig.state.GetAdcPhaseParams(&state.words[0], &state.words[1], &state.words[2], &state.words[3]);
    state.params = {rig.params.GetU8(6), rig.params.GetU8(7), rig.params.GetU8(10)};
    return state;
}

TEST(AdcCalibrationScenario, PhaseMatchingFindsTheMiddleOfTheGoodWindowOrLeavesThePhases)
{
    struct Case {
        std::string window;
        std::array<uint32_t, 4> reply;
        uint64_t passMask;  // bit 8 x channel + phase
    };
    // 0x7C has bits 2 to 6 set, a single run with 4 in the middle, hence the reply of 4. 0x7B has
    // bits 0, 1, 3, 4, 5 and 6: the gap at 2 splits the window, and the reply is all zeros
    // although the mask still reports the phases that passed.
    const Case cases[] = {
        {"", {1, 4, 4, 4}, 0x7C7C},
        {"[[0, 1, 3, 4, 5, 6], [0, 1, 3, 4, 5, 6]]", {0, 0, 0, 0}, 0x7B7B},
    };
    for (const Case& c : cases) {
        AdcCalibrationScenario scenario(PhaseBoard(c.window));
        InstrumentRig& rig = scenario.rig;
        {
            SysMutexLock lock(_SysMutex());
            // Neither the words nor the parameters match the result of a success, so a missing
            // update shows in the first case and an unwanted one in the second.
            rig.state.SetAdcPhaseParams(4, 4, 1, 1);
            for (const uint16_t param : {6, 7, 10})
                rig.params.PutU8(param, 1);
        }
        const PhaseState before = PhasesOf(rig);

        const TaskEvent reply = scenario.SendSystemEvent(167, 0);

        EXPECT_EQ(std::to_array(reply.values), c.reply) << c.window;
        EXPECT_EQ(reply.eventValue, c.passMask) << c.window;
        const PhaseState after = PhasesOf(rig);
        if (c.reply[0] == 1) {
            EXPECT_EQ(after.words, (std::array<int16_t, 4>{4, 4, 4, 4}));
            EXPECT_EQ(after.params, (std::array<uint8_t, 3>{4, 4, 4}));
        } else {
            EXPECT_EQ(after.words, before.words) << c.window;
            EXPECT_EQ(after.params, before.params) << c.window;
        }
        // Either way the chips sample at a good phase again.
        EXPECT_EQ(scenario.ChipPhase(0), 4) << c.window;
        // In the refused case 4 is not a found middle but the value put into the first two words
        // above, and it lies inside that window.
        EXPECT_EQ(scenario.ChipPhase(1), 4) << c.window;
    }
}

TEST(AdcCalibrationScenario, PhaseCheckCapturesWithTheStoredPhasesUntilOneIsClean)
{
    struct Case {
        std::string window;
        bool testPattern;
        int result;
        int tries;
    };
    // With the default window the first capture is clean, with or without the test pattern. With
    // only phases 2 and 3 good, the stored ones fail each time and the check gives up after 20
    // tries.
    const Case cases[] = {
        {"", true, 1, 1},
        {"", false, 1, 1},
        {"[[2, 3], [2, 3]]", true, -1, 20},
    };
    for (const Case& c : cases) {
        AdcCalibrationScenario scenario(PhaseBoard(c.window));
        InstrumentRig& rig = scenario.rig;
        // The check is called directly on this thread and not through an event, so the test holds
        // the mutex for the whole run.
        SysMutexLock lock(_SysMutex());
        const int timebase = rig.horizontal.GetTimebaseIndex(0);
        int tries = 0;
        EXPECT_EQ(RunAdcPhaseMatch(rig.services, rig.system, c.testPattern, &tries), c.result) << c.window;
        EXPECT_EQ(tries, c.tries) << c.window;
        // The timebase must be back at its earlier index after a failed check as well as after a
        // clean one.
        EXPECT_EQ(rig.horizontal.GetTimebaseIndex(0), timebase) << c.window;
        for (const char* chip : {"adc0_reg108 ", "adc1_reg108 "}) {
            // Without the pattern, a register that has no state line counts as off. With it, the
            // line must exist and read 0x0000, which shows that the pattern was switched off
            // again, even after 20 failed tries.
            bool patternOff = !c.testPattern;
            for (const std::string& line : rig.board.SimFpga().StateLines())
                if (line.starts_with(chip))
                    patternOff = line.substr(std::string(chip).size()) == "0x0000";
            EXPECT_TRUE(patternOff) << chip << c.window;
        }
    }
}

TEST(AdcCalibrationScenario, GainCalibrationFindsTheOptimumAndBringsTheTopLevelIntoItsWindow)
{
    AdcCalibrationScenario scenario(GainBoard(0.3));
    InstrumentRig& rig = scenario.rig;
    const std::vector<uint8_t> fileBefore = ReadFile(scenario.calFile);
    uint16_t movedBase = 0;
    {
        // The scope releases the mutex before the event is sent. Codes 7 and 6 differ from the
        // optimum, so finding 9 and 2 in the file later proves that the search ran.
        SysMutexLock lock(_SysMutex());
        // Stored codes of an earlier calibration, near enough for the input check.
        rig.sequences.SetAdcGainCodes(0, 7, 6);
        // 16 codes at 3 DAC codes a code: the top level of the square starts near 186.
        movedBase = static_cast<uint16_t>(rig.vertical.StepCaliDacBase(0, kScaleIndex50mV, 48));
    }

    scenario.SendSystemEvent(166, 0);

    const std::vector<uint8_t> fileAfter = ReadFile(scenario.calFile);
    // Fatal, because the reads below use fixed offsets into this buffer.
    ASSERT_EQ(fileAfter.size(), kCaliDataBytes);
    EXPECT_NE(fileAfter, fileBefore);
    // The input is measured at one scale, yet the codes found have to be in each of the rows 3 to
    // 16 of CH1.
    for (size_t row = 3; row <= 16; ++row) {
        EXPECT_EQ(LoadLe<uint16_t>(fileAfter, CaliRowOffset(0, row) + cali_row::kCoarseOffset), 9) << row;
        EXPECT_EQ(LoadLe<uint16_t>(fileAfter, CaliRowOffset(0, row) + cali_row::kFineOffset), 2) << row;
    }
    const int base = LoadLe<uint16_t>(fileAfter, CaliRowOffset(0, kScaleIndex50mV) + kOffsetBaseByte);
    // The base has to go down to raise the trace, by at most 26 steps. From about 186 the lower
    // limit of 190 is 4 codes away, or 12 steps at 3 a code, and 26 steps would reach about 194.
    EXPECT_LT(base, movedBase);
    EXPECT_GE(base, movedBase - 26);
    const FrameLevels levels = scenario.Ch1Levels();
    EXPECT_GE(levels.top, 190);
    EXPECT_LE(levels.top, 212);
}

TEST(AdcCalibrationScenario, GainCalibrationRefusesASmallInputWithoutSaving)
{
    AdcCalibrationScenario scenario(GainBoard(0.2));
    InstrumentRig& rig = scenario.rig;
    {
        SysMutexLock lock(_SysMutex());
        // The gain codes are already at the optimum, so the refusal can only come from the 0.2 V
        // input, against the 0.3 V that is accepted above.
        rig.sequences.SetAdcGainCodes(0, 9, 2);
    }
    const std::vector<uint8_t> fileBefore = ReadFile(scenario.calFile);

    scenario.SendSystemEvent(166, 0);

    EXPECT_EQ(rig.prompts.GetId(), 52);
    EXPECT_EQ(ReadFile(scenario.calFile), fileBefore);
    SysMutexLock lock(_SysMutex());
    // Cleared so that the second check of prompt 52 can't be met by the one left from the event.
    // The direct call also shows the -1, which the event path does not check.
    rig.prompts.Clear();
    EXPECT_EQ(CaliGain50mV(rig.services, rig.system, 0), -1);
    EXPECT_EQ(rig.prompts.GetId(), 52);
}

}  // namespace
