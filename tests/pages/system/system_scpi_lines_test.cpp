// SYSTEM command lines through the engine's matching and the page's handlers, each with the
// reply it gives: the socket-free side of system_scpi_test.cpp and the TCP suite.

#include <gtest/gtest.h>

#include <string>

#include "pages/system/system_page.h"
#include "support/instrument_rig.h"
#include "support/scpi_line_runner.h"

namespace {

TEST(SystemScpiLines, EachLineGivesItsReply)
{
    InstrumentRig instrument;
    instrument.StartUp();
    ASSERT_EQ(instrument.startError, "");
    ScpiLineRunner runner;
    runner.Register(0, TaskForSystem::ScpiTable());
    const std::string centre("\x7F\x00", 2);
    struct Case {
        const char* line;
        std::string reply;
    };
    const Case cases[] = {
        {"CHAN1:SCAL?", "1.000000e+00\r\n"},
        {"CHANnel1:SCALe 500mV", kScpiNoReply},
        {"channel1:scale?", "5.000000e-01\r\n"},
        {"CHAN:SCAL UP", kScpiNoReply},
        {"CHAN1:SCAL?", "1.000000e+00\r\n"},
        {"CHAN1:SCAL abc", kScpiNoReply},
        {"CHAN1:SCAL?", "1.000000e+00\r\n"},
        {"chan1:scal?", kScpiUnknownHeader},
        {"CHAN3:SCAL?", kScpiNoReply},
        {"CHAN1:POS?", centre},
        {"SYST:LOCK ON", kScpiNoReply},
        {"SYSTEM:LOCK?", "1\r\n"},
        {"SYST:LOCK maybe", kScpiNoReply},
        {"SYST:LOCK?", "1\r\n"},
        {"SYST:LOCK OFF", kScpiNoReply},
        {"SYST:LOCK?", "0\r\n"},
        {"SYST:FOO?", kScpiUnknownHeader},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runner.Run(c.line), c.reply) << c.line;
}

}  // namespace
