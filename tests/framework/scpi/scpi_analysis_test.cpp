/*
 * Tests how a command line is trimmed and then matched to a row of the registered command tables.
 * TrimScpiLine takes the command part out of a line, and ScpiCommandRegistry::Analyse turns that
 * into an outcome, a row, two indices and an optional parameter. Most cases share a fixture that
 * registers five small tables, whose order of registration decides which page is tried first. The
 * results point into the tables themselves, so a test can compare row addresses.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/scpi/scpi_analysis.h"

namespace {

// Does nothing, but must not be null: registration ends after the first row without a handler.
void Handler(const uint16_t*, const char*) {}

// Shaped like the pages' tables: the CH1 and CH2 pages name their channel literally, SYSTEM
// reaches both channels through '#'.
constexpr ScpiCommandRow kSystemTable[] = {
    {0, "*IDN?", Handler},
    {2, "SYSTem:SETup", Handler},
    {0, "CHANnel#:SCALe?", Handler},
    {0, "TIMebase#:POSition", Handler},
    {0, "", nullptr},
};
constexpr ScpiCommandRow kCh1Table[] = {
    {0, "CHANnel1:COUPling?", Handler},
    {0, "CHANnel1:POSition", Handler},
    {0, "CHANnel1:PROBe:RATio", Handler},
    {0, "", nullptr},
};
// The row without a handler comes last, as rows after it would not be registered.
constexpr ScpiCommandRow kCh2Table[] = {
    {0, "CHANnel2:COUPling?", Handler},
    {0, "CHANnel2:DISPlay", nullptr},
    {0, "", nullptr},
};
// The order matters: SOURce stands before SOURce:CHANnel#, so "MEAS:SOUR" stops at the shorter
// row, and only a command with a third level gets to the longer one.
constexpr ScpiCommandRow kMeasureTable[] = {
    {0, "MEASure:SOURce", Handler},
    {0, "MEASure:SOURce:CHANnel#", Handler},
    {0, "MEASure#:ITEM#:VALue?", Handler},
    {0, "MEASure:LIMit70000", Handler},
    {0, "", nullptr},
};
constexpr ScpiCommandRow kHorizontalTable[] = {
    {0, "TIMebase:SCALe", Handler},
    {0, "", nullptr},
};

class ScpiAnalysisTest : public ::testing::Test {
protected:
    // In the order the pages register.
    void SetUp() override
    {
        // Pages registered later are tried first, so SYSTEM, registered first, gets only what the
        // other four do not match.
        ASSERT_EQ(registry_.RegisterTable(0, kSystemTable), 0);
        ASSERT_EQ(registry_.RegisterTable(6, kCh1Table), 0);
        ASSERT_EQ(registry_.RegisterTable(7, kCh2Table), 0);
        ASSERT_EQ(registry_.RegisterTable(11, kHorizontalTable), 0);
        ASSERT_EQ(registry_.RegisterTable(13, kMeasureTable), 0);
    }

    ScpiCommandRegistry registry_;
};

TEST_F(ScpiAnalysisTest, ChoosesRowIndicesAndParameter)
{
    struct Case {
        const char* command;
        const char* row;  // null: no row names it
        // The number in the first level, 0 when it has none; an omitted channel number gives 1.
        uint16_t index0;
        // In "CHAN1:POS" the only number is in the first level, so both indices are 1;
        // "MEAS:SOUR:CHAN2" gives 0 and 2. Numbers too large for 16 bits stop at 65535: 70000 does
        // not wrap to 4464.
        uint16_t index1;
        const char* parameter;  // null: none
    };
    // Upper-case short and long forms match, lower case does not. A '?' is part of the name, so
    // "*IDN" misses "*IDN?", and a trailing ':' or a level the row lacks refuses the command.
    // Spaces inside a parameter are kept.
    const Case cases[] = {
        {"CHAN1:POS 2", "CHANnel1:POSition", 1, 1, "2"},
        {"CHANNEL1:POSITION 2", "CHANnel1:POSition", 1, 1, "2"},
        {"chan1:pos 2", nullptr, 0, 0, nullptr},
        // CH1 owns CHANnel1 but has no SCALe row: the search falls through to SYSTEM.
        {"CHAN1:SCAL?", "CHANnel#:SCALe?", 1, 1, nullptr},
        {"CHAN2:SCAL?", "CHANnel#:SCALe?", 2, 2, nullptr},
        // The prefix rule: the first row whose leading levels take the whole command.
        {"MEAS:SOUR CH1", "MEASure:SOURce", 0, 0, "CH1"},
        {"MEAS:SOUR:CHAN2 ON", "MEASure:SOURce:CHANnel#", 0, 2, "ON"},
        {"CHAN1:PROB", "CHANnel1:PROBe:RATio", 1, 1, nullptr},
        // The second index comes from the last level that holds a number.
        {"MEAS3:ITEM5:VAL?", "MEASure#:ITEM#:VALue?", 3, 5, nullptr},
        {"MEAS:LIM70000", "MEASure:LIMit70000", 0, 65535, nullptr},
        // A suffix stands for one digit.
        {"MEAS3:ITEM12:VAL?", nullptr, 0, 0, nullptr},
        // An omitted channel number means channel 1, never channel 2.
        {"CHAN:COUP?", "CHANnel1:COUPling?", 1, 1, nullptr},
        {"CHAN:SCAL?", "CHANnel#:SCALe?", 1, 1, nullptr},
        {"TIM:SCAL 1", "TIMebase:SCALe", 0, 0, "1"},
        {"TIM2:POS 5", "TIMebase#:POSition", 2, 2, "5"},
        {"*IDN?", "*IDN?", 0, 0, nullptr},
        {"*IDN", nullptr, 0, 0, nullptr},
        {"CHAN1:POS:", nullptr, 0, 0, nullptr},
        {"CHAN1:POS:EXTRA 1", nullptr, 0, 0, nullptr},
        {"NOSUCH?", nullptr, 0, 0, nullptr},
        {"SYST:SET a b  c", "SYSTem:SETup", 0, 0, "a b  c"},
    };
    for (const Case& c : cases) {
        const ScpiAnalysis found = registry_.Analyse(c.command);
        if (!c.row) {
            EXPECT_EQ(found.outcome, ScpiAnalysisOutcome::NoMatch) << c.command;
            continue;
        }
        // Stops the test on a miss, since the next line reads through found.row.
        ASSERT_EQ(found.outcome, ScpiAnalysisOutcome::Chosen) << c.command;
        EXPECT_STREQ(found.row->pattern, c.row) << c.command;
        EXPECT_EQ(found.index[0], c.index0) << c.command;
        EXPECT_EQ(found.index[1], c.index1) << c.command;
        EXPECT_EQ(found.parameter.has_value(), c.parameter != nullptr) << c.command;
        // The presence check above only records a failure and goes on, so both sides are tested
        // before either is read.
        if (c.parameter && found.parameter) {
            EXPECT_EQ(*found.parameter, c.parameter) << c.command;
        }
    }
}

TEST_F(ScpiAnalysisTest, RowWithoutHandlerIsChosenAsItStands)
{
    const ScpiAnalysis found = registry_.Analyse("CHAN2:DISP ON");
    // The outcome is Chosen, not NoMatch, so whoever runs the row gets the null handler along with
    // it.
    ASSERT_EQ(found.outcome, ScpiAnalysisOutcome::Chosen);
    EXPECT_STREQ(found.row->pattern, "CHANnel2:DISPlay");
    EXPECT_EQ(found.row->handler, nullptr);
}

TEST_F(ScpiAnalysisTest, ParameterIsCutTo149Characters)
{
    const std::string parameter(300, 'x');
    const ScpiAnalysis found = registry_.Analyse("CHAN1:POS " + parameter);
    ASSERT_TRUE(found.parameter);
    // A parameter that is too long is shortened, and the command is still chosen.
    EXPECT_EQ(*found.parameter, parameter.substr(0, 149));
}

TEST_F(ScpiAnalysisTest, EmptyCommandIsNotMatched)
{
    // Has its own outcome, so a caller can tell it from a command that no row matches.
    EXPECT_EQ(registry_.Analyse("").outcome, ScpiAnalysisOutcome::Empty);
}

TEST(ScpiRegistry, LaterRegisteredPageIsTriedFirst)
{
    // Both tables hold the same pattern, so only the address of the row tells which one was
    // chosen. They are declared before the registry and so outlive it, as its results point into
    // them.
    constexpr ScpiCommandRow first[] = {{0, "DISPlay:MODE", Handler}, {0, "", nullptr}};
    constexpr ScpiCommandRow second[] = {{0, "DISPlay:MODE", Handler}, {0, "", nullptr}};
    ScpiCommandRegistry registry;
    registry.RegisterTable(9, first);
    registry.RegisterTable(10, second);
    EXPECT_EQ(registry.Analyse("DISP:MODE 1").row, &second[0]);
}

TEST(ScpiRegistry, RegistrationStopsAtAnEmptyPatternOrAMissingHandler)
{
    constexpr ScpiCommandRow table[] = {
        {0, "ACQuire:TYPE", Handler},
        {0, "ACQuire:DEPTh", nullptr},
        {0, "HIDDen:ROW", Handler},
        {0, "", nullptr},
    };
    ScpiCommandRegistry registry;
    // Ending early is no error: the call still returns 0.
    ASSERT_EQ(registry.RegisterTable(9, table), 0);
    // No node leads to the rows after the first row without a handler.
    EXPECT_EQ(registry.Analyse("HIDD:ROW").outcome, ScpiAnalysisOutcome::NoMatch);
    // The row that ended the registration was itself registered and can be chosen.
    EXPECT_EQ(registry.Analyse("ACQ:DEPT 1").row, &table[1]);
}

TEST(ScpiRegistry, RefusesNullTablesAndIdsOutsideTheSlots)
{
    ScpiCommandRegistry registry;
    EXPECT_EQ(registry.RegisterTable(0, nullptr), -1);
    EXPECT_EQ(registry.RegisterTable(-1, kSystemTable), -1);
    // Slots run from 0 to 63, so 64 is the first id refused at the top.
    EXPECT_EQ(registry.RegisterTable(64, kSystemTable), -1);
    EXPECT_EQ(registry.RegisterTable(63, kSystemTable), 0);
    // The refused calls do not get in the way of the table that was accepted.
    EXPECT_EQ(registry.Analyse("*IDN?").row, &kSystemTable[0]);
}

TEST(ScpiTrim, CommandPartOfALine)
{
    struct Case {
        const char* line;
        const char* command;  // null: a blank line
    };
    // Leading spaces and colons go, even when mixed, and so do trailing blanks and line ends. A
    // line of colons gives an empty command, whereas a blank line gives no command at all.
    const Case cases[] = {
        {"*IDN?\n", "*IDN?"},
        {"*IDN?\r\n", "*IDN?"},
        {"  :CHAN1:POS 2  \r\n", "CHAN1:POS 2"},
        {": :RUN", "RUN"},
        {":::\n", ""},
        {"", nullptr},
        {"   \r\n", nullptr},
        {"\n", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::string_view> command = TrimScpiLine(c.line);
        ASSERT_EQ(command.has_value(), c.command != nullptr) << c.line;
        if (command) {
            EXPECT_EQ(*command, c.command) << c.line;
        }
    }
    const std::string longLine = std::string(2000, 'A') + "\n";
    // A line that is too long is cut to 1023 characters rather than refused.
    EXPECT_EQ(TrimScpiLine(longLine)->size(), 1023u);
}

}  // namespace
