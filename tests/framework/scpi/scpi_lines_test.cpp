// Command lines through the engine's matching and a table's handlers, each line with the reply
// it gives or where the engine stops: the socket-free side of the TCP tests in
// scpi_engine_test.cpp.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_parameters.h"
#include "support/scpi_line_runner.h"

namespace {

// What the setters keep; touched only by the handlers, under _SysMutex.
struct Kept {
    double level = 0.0;
    int16_t display = 0;
};
Kept kept;

// Answers with what the engine handed over: both indices and the parameter.
void Echo(const uint16_t index[2], const char* parameter)
{
    const std::string text =
        std::to_string(index[0]) + " " + std::to_string(index[1]) + " " + (parameter ? parameter : "-");
    scpi::ReplyText(text.c_str());
}

void SetLevel(const uint16_t[2], const char* parameter)
{
    if (const std::optional<double> volts = parameter ? ParseScaledNumber(parameter) : std::nullopt)
        kept.level = *volts;
}

void Level(const uint16_t[2], const char*)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", kept.level);
    scpi::ReplyText(text);
}

void SetDisplay(const uint16_t[2], const char* parameter)
{
    if (const std::optional<int16_t> on = FindKeywordValue(kScpiOnOffKeywords, parameter))
        kept.display = *on;
}

void Display(const uint16_t[2], const char*) { scpi::ReplyText(std::to_string(kept.display).c_str()); }

void Silent(const uint16_t[2], const char*) {}

// Shaped like a page's table: a setter comes before its query, since "LEV 1" names "LEVel?" too.
constexpr ScpiCommandRow kTable[] = {
    {0, "*IDN?", Echo},
    {0, "RUN", Silent},
    {0, "CHANnel#:SCALe?", Echo},
    {0, "CHANnel#:DISPlay", SetDisplay},
    {0, "CHANnel#:DISPlay?", Display},
    {0, "MEASure#:ITEM#:VALue?", Echo},
    {0, "TRIGger:LEVel", SetLevel},
    {0, "TRIGger:LEVel?", Level},
    {0, "", nullptr},
};

TEST(ScpiLines, EachLineGivesItsReplyOrStopsWhereTheEngineDoes)
{
    kept = {};
    ScpiLineRunner runner;
    runner.Register(0, kTable);
    struct Case {
        const char* line;
        const char* reply;
    };
    const Case cases[] = {
        // Short and long forms; the long form in any case, the short form only in upper case.
        {"*IDN?", "0 0 -\r\n"},
        {"*idn?", "0 0 -\r\n"},
        {"CHAN2:SCAL?", "2 2 -\r\n"},
        {"CHANNEL2:SCALE?", "2 2 -\r\n"},
        {"channel2:scale?", "2 2 -\r\n"},
        {"chan2:scal?", kScpiUnknownHeader},
        {"CHANN2:SCAL?", kScpiUnknownHeader},
        // Numeric suffixes: left out means 1; one digit stands for '#'; each level keeps its own.
        {"CHAN:SCAL?", "1 1 -\r\n"},
        {"CHAN12:SCAL?", kScpiUnknownHeader},
        {"MEAS3:ITEM5:VAL?", "3 5 -\r\n"},
        {"MEAS:ITEM4:VAL?", "1 4 -\r\n"},
        // The line around the command: a leading ':', blanks and line ends; the parameter is
        // the text after the first blank.
        {":CHAN2:SCAL?\r\n", "2 2 -\r\n"},
        {"  CHAN2:SCAL? 1 2  ", "2 2 1 2\r\n"},
        {" \r\n", kScpiBlankLine},
        // Queries and commands: a setter answers nothing, its query reads what it kept; a row's
        // trailing '?' may be left out, so a command without its own row reaches the query.
        {"TRIG:LEV 500m", kScpiNoReply},
        {"TRIG:LEV?", "0.5\r\n"},
        {"TRIGGER:LEVEL 2k", kScpiNoReply},
        {"TRIG:LEV?", "2000\r\n"},
        {"CHAN2:SCAL", "2 2 -\r\n"},
        {"RUN", kScpiNoReply},
        // Unknown headers and bad parameters: the first is stopped by the engine, the second
        // refused by the handler's reader and nothing changes.
        {"FOO?", kScpiUnknownHeader},
        {"TRIG:FOO?", kScpiUnknownHeader},
        {"TRIG:LEV abc", kScpiNoReply},
        {"TRIG:LEV", kScpiNoReply},
        {"TRIG:LEV?", "2000\r\n"},
        {"CHAN1:DISP ON", kScpiNoReply},
        {"CHAN1:DISP?", "1\r\n"},
        {"CHAN1:DISP maybe", kScpiNoReply},
        {"CHAN1:DISP?", "1\r\n"},
        {"CHAN1:DISP off", kScpiNoReply},
        {"CHAN1:DISP?", "0\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runner.Run(c.line), c.reply) << c.line;
}

}  // namespace
