// The simulated inputs' signals: board.json's "signals" section and simctl's "signal" command.

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/sim/control/board_config.h"
#include "platform/sim/control/sim_board.h"
#include "platform/sim/fpga/sim_signals.h"
#include "support/run_simctl.h"
#include "support/temp_dir.h"

namespace {

// The enumerator's value is the index into the set, so the order of SimInput and that of the set
// must match.
SimSignal SignalOf(const SimSignalSet& signals, SimInput input) { return signals[static_cast<size_t>(input)]; }

// The braces list shape, frequency, amplitude, offset, duty and noise; the fields after them take
// their defaults. EXT counts as 0 Hz because a frequency is counted just for an input that has
// periods.
TEST(SimSignalsTest, DefaultsAreTheProbeSquareASineAndTheLine)
{
    const SimSignalSet signals = DefaultSimSignals();
    EXPECT_EQ(SignalOf(signals, SimInput::Ch1), (SimSignal{SignalShape::Square, 1000, 3, 1.5, 0.5, 0}));
    EXPECT_EQ(SignalOf(signals, SimInput::Ch2), (SimSignal{SignalShape::Sine, 1000, 2, 0, 0.5, 0}));
    EXPECT_EQ(CountedFrequency(SignalOf(signals, SimInput::Ext)), 0.0);
    EXPECT_EQ(CountedFrequency(SignalOf(signals, SimInput::Line)), 50.0);
}

class SignalsSectionTest : public ::testing::Test {
protected:
    // Can be called several times in a test, since each call replaces the file. The result and the
    // error text are passed on unchanged.
    bool Load(const std::string& text, BoardConfig& config, std::string& error)
    {
        const auto file = dir_.Path() / "board.json";
        // The stream is a temporary that is closed at the end of this statement, so the text is on
        // disk before the loader opens the file.
        std::ofstream(file, std::ios::trunc) << text;
        return LoadBoardConfig(file, config, error);
    }

    TempDir dir_;
};

// CH2 shows the merge: shape, frequency, duty and noise come from the text, while 2 Vpp and 0 V
// are the defaults of that input. An EXT set to DC is accepted with a frequency of 0, which a sine
// would be refused.
TEST_F(SignalsSectionTest, GivenKeysReplaceTheDefaultsOfTheirInputOnly)
{
    BoardConfig config;
    std::string error;
    ASSERT_TRUE(Load(R"({"signals": {"ch2": {"shape": "pulse", "frequency": 50, "duty": 0.1, "noise": 0.02},
                                      "ext": {"shape": "dc", "offset": -1.25}}})",
                     config, error))
        << error;
    EXPECT_EQ(SignalOf(config.signals, SimInput::Ch2), (SimSignal{SignalShape::Pulse, 50, 2, 0, 0.1, 0.02}));
    EXPECT_EQ(SignalOf(config.signals, SimInput::Ext), (SimSignal{SignalShape::Dc, 0, 0, -1.25, 0.5, 0}));
    EXPECT_EQ(SignalOf(config.signals, SimInput::Ch1), SignalOf(DefaultSimSignals(), SimInput::Ch1));

    // What the board shows reads back the same.
    BoardConfig again;
    // A key that the writer leaves out, or prints in a form the loader rejects, shows up here as a
    // difference or a failed load.
    ASSERT_TRUE(Load(BoardConfigJson(config).dump(), again, error)) << error;
    EXPECT_EQ(again.signals, config.signals);
}

// Limits are checked on the merged signal, not on the given keys alone. CH2 without a shape is
// judged as the sine it is by default, and a 1e6 ns width is refused for CH1 because its default
// 1000 Hz has a period of exactly 1e6 ns: equal is already too long.
TEST_F(SignalsSectionTest, BadSectionsAreRefusedWithTheReason)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"signals": [1]})", "at /signals: must be an object"},
        {R"({"signals": {"ch3": {}}})", "unknown input \"ch3\""},
        {R"({"signals": {"ch1": 5}})", "ch1: must be an object"},
        {R"({"signals": {"ch1": {"shape": "sawtooth"}}})", "ch1: shape must be one of off|dc|square"},
        {R"({"signals": {"ch1": {"colour": "red"}}})", "ch1: unknown key \"colour\""},
        {R"({"signals": {"ch2": {"frequency": "1k"}}})", "ch2: frequency must be a number"},
        {R"({"signals": {"ch2": {"frequency": -1}}})", "ch2: frequency must be above 0 and at most 500e6 Hz for a sine"},
        {R"({"signals": {"ch2": {"frequency": 0}}})", "ch2: frequency must be above 0 and at most 500e6 Hz for a sine"},
        {R"({"signals": {"line": {"frequency": 6e8}}})", "line: frequency must be above 0 and at most 500e6 Hz"},
        {R"({"signals": {"ch1": {"width_ns": -5}}})", "ch1: width_ns must be 0 or more"},
        {R"({"signals": {"ch1": {"shape": "pulse", "width_ns": 1e6}}})", "ch1: width_ns must be shorter than the period"},
        {R"({"signals": {"ch1": {"edge_ns": -1}}})", "ch1: edge_ns must be 0 or more"},
        {R"({"signals": {"ch1": {"phase_deg": "90"}}})", "ch1: phase_deg must be a number"},
        {R"({"signals": {"ext": {"amplitude": -0.5}}})", "ext: amplitude must be 0 or more"},
        {R"({"signals": {"ch1": {"duty": 1.5}}})", "ch1: duty must be 0..1"},
        {R"({"signals": {"ch1": {"noise": -1}}})", "ch1: noise must be 0 or more"},
        {R"({"signals": {"ch1": {"glitch_every": 2.5}}})", "ch1: glitch_every must be a whole number of periods"},
    };
    // Config and error are new for each text, so a message left by an earlier case cannot satisfy
    // a later one. The search is for a part of the message, which leaves the surrounding wording
    // free.
    for (const Case& c : cases) {
        BoardConfig config;
        std::string error;
        EXPECT_FALSE(Load(c.text, config, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " -> " << error;
    }
}

// A started board and the simctl runs share one directory, which is how the command finds the
// board. The directory is declared first because the board is built from its path, and so it also
// outlives the board.
class SignalCommandTest : public ::testing::Test {
protected:
    // A fatal failure here keeps GoogleTest from running the test body, so no command is sent to a
    // board that did not start.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(board_.Start(error)) << error;
    }

    TempDir dir_;
    SimBoard board_{dir_.Path(), std::make_unique<ManualClock>()};
};

// The words after the input are shape, frequency, amplitude and, optionally, offset. Each change
// is checked in the board itself and then once more through the listing.
TEST_F(SignalCommandTest, ChangesAndListsTheInputs)
{
    SimctlResult result = RunSimctl(dir_.Path(), {"signal", "ch2", "square", "2500", "1.5", "0.25"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(board_.Signals().Get(SimInput::Ch2), (SimSignal{SignalShape::Square, 2500, 1.5, 0.25, 0.5, 0}));

    // "off" alone changes the shape and keeps the rest, so the listing below still shows 1000 Hz,
    // 3 Vpp and 1.5 V for CH1.
    ASSERT_EQ(RunSimctl(dir_.Path(), {"signal", "ch1", "off"}).exitCode, 0);
    EXPECT_EQ(board_.Signals().Get(SimInput::Ch1).shape, SignalShape::Off);
    ASSERT_EQ(RunSimctl(dir_.Path(), {"signal", "ext", "sine", "1e3", "4"}).exitCode, 0);
    EXPECT_EQ(board_.Signals().Get(SimInput::Ext), (SimSignal{SignalShape::Sine, 1000, 4, 0, 0.5, 0}));

    result = RunSimctl(dir_.Path(), {"signal"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output,
              "ch1 off 1000 Hz 3 Vpp offset 1.5 V duty 0.5 noise 0 Vrms width 0 ns edge 10 ns phase 0 deg\n"
              "ch2 square 2500 Hz 1.5 Vpp offset 0.25 V duty 0.5 noise 0 Vrms width 0 ns edge 10 ns phase 0 deg\n"
              "ext sine 1000 Hz 4 Vpp offset 0 V duty 0.5 noise 0 Vrms width 0 ns edge 10 ns phase 0 deg\n"
              "line sine 50 Hz 2 Vpp offset 0 V duty 0.5 noise 0 Vrms width 0 ns edge 10 ns phase 0 deg\n");
}

// The cases build on each other and their order matters. Named keys stay until they are given
// again: the width of 2000 ns from the first line is still there in the last. The offset does not:
// left out after an amplitude it returns to 0, as the last case shows after 1.5 V.
TEST_F(SignalCommandTest, LinesChangeOneInputAndShowIt)
{
    struct Case {
        std::vector<std::string> words;
        std::string shown;  // "signal ch2" afterwards
    };
    // Named keys are applied after the positional words, so "off" followed by shape=square ends as
    // a square. The glitch is printed when it is set, which is why the earlier lines end at the
    // phase.
    const Case cases[] = {
        {{"signal", "ch2", "pulse", "1e4", "2", "width_ns=2000", "edge_ns=5", "phase_deg=90"},
         "ch2 pulse 10000 Hz 2 Vpp offset 0 V duty 0.5 noise 0 Vrms width 2000 ns edge 5 ns phase 90 deg"},
        {{"signal", "ch2", "sine", "5000", "1.0", "0.25", "noise=0.01"},
         "ch2 sine 5000 Hz 1 Vpp offset 0.25 V duty 0.5 noise 0.01 Vrms width 2000 ns edge 5 ns phase 90 deg"},
        {{"signal", "ch2", "dc", "0", "0", "-1.5"},
         "ch2 dc 0 Hz 0 Vpp offset -1.5 V duty 0.5 noise 0.01 Vrms width 2000 ns edge 5 ns phase 90 deg"},
        {{"signal", "ch2", "off", "shape=square", "frequency=300", "amplitude=3", "offset=1.5", "duty=0.25"},
         "ch2 square 300 Hz 3 Vpp offset 1.5 V duty 0.25 noise 0.01 Vrms width 2000 ns edge 5 ns phase 90 deg"},
        {{"signal", "ch2", "sine", "1000", "2", "glitch_every=4"},
         "ch2 sine 1000 Hz 2 Vpp offset 0 V duty 0.25 noise 0.01 Vrms width 2000 ns edge 5 ns phase 90 deg glitch "
         "every 4"},
    };
    for (const Case& c : cases) {
        const SimctlResult changed = RunSimctl(dir_.Path(), c.words);
        ASSERT_EQ(changed.exitCode, 0) << c.shown << ": " << changed.output;
        // Reads the input back in a second run of simctl, so the text comes from what the board
        // holds and not from the command that changed it.
        const SimctlResult shown = RunSimctl(dir_.Path(), {"signal", "ch2"});
        EXPECT_EQ(shown.exitCode, 0);
        EXPECT_EQ(shown.output, c.shown + "\n");
    }
}

// Three kinds of refusal: a wrong number or order of words gives the usage, words that cannot be
// read name the fault, and readable values out of range give the same reasons as board.json. At
// 1e6 Hz the period is 1000 ns, so a width of 1000 is refused here too.
TEST_F(SignalCommandTest, RefusalsSayWhyAndChangeNothing)
{
    struct Case {
        std::vector<std::string> words;
        const char* expected;
    };
    const Case cases[] = {
        {{"signal", "ch5", "sine", "50", "1"}, "unknown input 'ch5'"},
        {{"signal", "ch1", "saw", "50", "1"}, "shape must be one of off|dc|square|sine|triangle|pulse"},
        {{"signal", "ch1", "sawtooth"}, "shape must be one of"},
        {{"signal", "ch1", "sine", "50", "1", "colour=red"}, "unknown key \"colour\"; known: shape|frequency"},
        {{"signal", "ch1", "sine", "50", "1", "duty=2"}, "duty must be 0..1"},
        {{"signal", "ch1", "sine", "50", "1", "noise=lots"}, "noise must be a number"},
        {{"signal", "ch1", "pulse", "1e6", "1", "width_ns=1000"}, "width_ns must be shorter than the period"},
        {{"signal", "ch1", "sine", "6e8", "1"}, "at most 500e6 Hz"},
        {{"signal", "ch1", "noise=0.1"}, "usage: signal"},
        {{"signal", "ch1", "sine", "50"}, "usage: signal"},
        {{"signal", "ch1", "off", "50"}, "usage: signal"},
        {{"signal", "ch1", "sine", "fifty", "1"}, "must be numbers"},
        {{"signal", "ch1", "sine", "50", "1", "0", "9"}, "usage: signal"},
        {{"signal", "ch1", "sine", "-50", "1"}, "frequency must be above 0 and at most 500e6 Hz for a sine"},
        {{"signal", "ch1", "sine", "50", "-1"}, "amplitude must be 0 or more"},
    };
    // All cases run against the same board without a reset, so a partly applied command would stay
    // visible until the check at the end.
    for (const Case& c : cases) {
        const SimctlResult result = RunSimctl(dir_.Path(), c.words);
        EXPECT_NE(result.exitCode, 0) << c.expected;
        EXPECT_NE(result.output.find(c.expected), std::string::npos) << result.output;
    }
    // Compares all inputs at once, so a refused command that had touched another input would be
    // noticed as well.
    EXPECT_EQ(board_.Signals().All(), DefaultSimSignals());
}

// Does not use the fixture, whose SetUp starts the board before a test could write the file.
TEST(SignalBoardJsonTest, TheBoardStartsWithTheSignalsOfBoardJson)
{
    TempDir dir;
    // An ofstream does not create directories; without this step the write below would fail
    // silently.
    std::filesystem::create_directories(dir.Path() / "sim");
    std::ofstream(dir.Path() / "sim" / "board.json")
        << R"({"signals": {"ch1": {"shape": "triangle", "frequency": 7}}})";
    // Built and started after the file is complete, and the signals are looked at once Start has
    // succeeded.
    SimBoard board(dir.Path(), std::make_unique<ManualClock>());
    std::string error;
    ASSERT_TRUE(board.Start(error)) << error;
    EXPECT_EQ(board.Signals().Get(SimInput::Ch1).shape, SignalShape::Triangle);
    EXPECT_EQ(board.Signals().Get(SimInput::Ch1).frequency, 7.0);
}

}  // namespace
