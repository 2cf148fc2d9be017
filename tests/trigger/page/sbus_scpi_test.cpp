// The serial-bus command rows on the whole instrument: each line run as the job worker runs
// it, against the Trigger page's items and the bus units' state.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state/function_flags.h"
#include "core/state/sys_run_state.h"
#include "framework/tasks/task_table.h"
#include "support/scpi_line_runner.h"
#include "trigger/page/trigger_page_fixture.h"
#include "trigger/page/trigger_scpi.h"

namespace {

namespace item = trigger_item;

// Sends command lines through a runner that holds the Trigger command table, then checks the query
// reply, the menu items behind it and the prompt. Settings last for the whole of a test, so many
// table rows rely on the rows before them, and a refused line is recognised by the earlier value
// still being returned. Replies are compared whole, with their line ending.
constexpr int32_t kInvalidPrompt = 74;

class SbusScpiTest : public TriggerPageTest {
protected:
    // The table must be registered under the trigger task before a line is run, so it is done for
    // each test here.
    SbusScpiTest() { runner_.Register(task_id::kTrigger, TriggerCommandTable()); }

    struct LineCase {
        std::string set;
        std::string query;
        std::string reply;
    };

    std::string Run(const std::string& line) { return runner_.Run(line); }
    // Nothing is reset between cases: the rows run in order on one instrument, and moving one can
    // change the replies expected after it. The set line is printed on a mismatch to identify the
    // row.
    void RunCases(const std::vector<LineCase>& cases)
    {
        for (const LineCase& c : cases) {
            Run(c.set);
            EXPECT_EQ(Run(c.query), c.reply) << c.set;
        }
    }
    int16_t Prompt() { return rig_.prompts.GetId(); }

    ScpiLineRunner runner_;
};

// A rate that matches a preset selects that option, puts the custom rate back to 1200 and disables
// its item. Other rates select option 14 and go into the custom rate, held to 1 to 25000000: 0
// becomes 1 and 99999999 becomes 25000000. The last row shows the return from 25000000 to 1200.
TEST_F(SbusScpiTest, BaudRatesPickAPresetOrTheCustomRate)
{
    struct Case {
        const char* line;
        uint32_t option;
        uint32_t custom;
        const char* reply;
        bool customUsable;
    };
    const Case cases[] = {
        {"SBUS:RS232:BAUDrate 9600", 2, 1200, "9600\r\n", false},
        {"SBUS:RS232:BAUDrate 250000", 14, 250000, "250000\r\n", true},
        {"SBUS:RS232:BAUDrate 0", 14, 1, "1\r\n", true},
        {"SBUS:RS232:BAUDrate 99999999", 14, 25'000'000, "25000000\r\n", true},
        {"SBUS:RS232:BAUDrate 115200", 6, 1200, "115200\r\n", false},
    };
    for (const Case& c : cases) {
        Run(c.line);
        EXPECT_EQ(Value(item::kRs232Baud), c.option) << c.line;
        EXPECT_EQ(Value(item::kRs232SpecialBps), c.custom) << c.line;
        EXPECT_EQ(Run("SBUS:RS232:BAUDrate?"), c.reply) << c.line;
        EXPECT_EQ(Locked([&] { return !Page().IsItemDisabled(item::kRs232SpecialBps); }), c.customUsable) << c.line;
    }
}

TEST_F(SbusScpiTest, BitStringsSetTheBusBytes)
{
    // These lines fix the widths the replies depend on: seven address bits, one I2C data byte and
    // eight SPI bits, with a qualifier that includes data.
    Run("SBUS:I2C:ASIZe 7");
    Run("SBUS:I2C:DATA:LEN 1");
    Run("SBUS:SPI:WIDTh 8");
    Run("SBUS:SPI:QUALifier IDLEDATA");
    // Short strings are padded with zeros on the left and long ones keep their last bits, so nine
    // digits 101010101 give 01010101. SPI keeps an X as a digit; '1021' and the 129-digit SPI
    // string are refused, so the previous value is returned. Widening the I2C address to ten bits
    // keeps its value and only adds leading zeros.
    const std::vector<LineCase> cases{
        {"SBUS:RS232:DATA '1010'", "SBUS:RS232:DATA?", "00001010\r\n"},
        {"SBUS:RS232:DATA '101010101'", "SBUS:RS232:DATA?", "01010101\r\n"},
        {"SBUS:RS232:DATA 11110000", "SBUS:RS232:DATA?", "11110000\r\n"},
        {"SBUS:RS232:DATA \"1\"", "SBUS:RS232:DATA?", "00000001\r\n"},
        {"SBUS:RS232:DATA '0000000X'", "SBUS:RS232:DATA?", "00000001\r\n"},
        {"SBUS:RS232:DATA 'X0000000 1'", "SBUS:RS232:DATA?", "00000001\r\n"},
        {"SBUS:RS232:DATA '1021'", "SBUS:RS232:DATA?", "00000001\r\n"},
        {"SBUS:I2C:ADDRess '11111111111'", "SBUS:I2C:ADDRess?", "1111111\r\n"},
        {"SBUS:I2C:ASIZe 10", "SBUS:I2C:ADDRess?", "0001111111\r\n"},
        {"SBUS:I2C:ADDRess '11111111111'", "SBUS:I2C:ADDRess?", "1111111111\r\n"},
        {"SBUS:I2C:ADDRess '101'", "SBUS:I2C:ADDRess?", "0000000101\r\n"},
        {"SBUS:I2C:DATA '1'", "SBUS:I2C:DATA?", "00000001\r\n"},
        {"SBUS:I2C:DATA '1X'", "SBUS:I2C:DATA?", "00000001\r\n"},
        {"SBUS:SPI:DATA 'X1'", "SBUS:SPI:DATA?", "000000X1\r\n"},
        {"SBUS:SPI:DATA '1111000011'", "SBUS:SPI:DATA?", "11000011\r\n"},
        {"SBUS:SPI:DATA '1" + std::string(128, '0') + "'", "SBUS:SPI:DATA?", "11000011\r\n"},
    };
    RunCases(cases);
    EXPECT_EQ(Prompt(), kInvalidPrompt);
    // The last accepted address was '101', which is 5; the later data rows must not disturb it.
    EXPECT_EQ(Page().BusPatterns().i2cAddress, 5);
}

TEST_F(SbusScpiTest, IntegerAndKeywordRowsKeepTheirItemsInRange)
{
    Run("SBUS:SPI:FRAMelen 2");
    EXPECT_EQ(Run("SBUS:SPI:FRAMelen?"), "1\r\n");  // refused while the condition has no data
    Run("SBUS:SPI:QUALifier IDLEDATA");
    // The SPI frame limit follows the width so that the total stays at 128 bits: 32 frames of 4 or
    // 16 of 8. Changing the width to 8 also puts the length back to 1, which is why the limit is
    // tested again after it. Unsupported keywords such as CSDATA leave the earlier choice in
    // place.
    const std::vector<LineCase> cases{
        {"SBUS:RS232:DATA:BIT 7", "SBUS:RS232:DATA:BIT?", "7\r\n"},
        {"SBUS:RS232:DATA:BIT 12", "SBUS:RS232:DATA:BIT?", "8\r\n"},
        {"SBUS:RS232:DATA:BIT 3", "SBUS:RS232:DATA:BIT?", "8\r\n"},
        {"SBUS:RS232:STOP:BIT 2", "SBUS:RS232:STOP:BIT?", "2\r\n"},
        {"SBUS:RS232:STOP:BIT 3", "SBUS:RS232:STOP:BIT?", "2\r\n"},
        {"SBUS:I2C:DATA:LEN 7", "SBUS:I2C:DATA:LEN?", "5\r\n"},
        {"SBUS:I2C:DATA:LEN 0", "SBUS:I2C:DATA:LEN?", "5\r\n"},
        {"SBUS:I2C:ADIRection ANY", "SBUS:I2C:ADIRection?", "WRITE\r\n"},
        {"SBUS:I2C:ADIRection READ", "SBUS:I2C:ADIRection?", "READ\r\n"},
        {"SBUS:SPI:WIDTh 2", "SBUS:SPI:WIDTh?", "4\r\n"},
        {"SBUS:SPI:FRAMelen 40", "SBUS:SPI:FRAMelen?", "32\r\n"},
        {"SBUS:SPI:WIDTh 8", "SBUS:SPI:FRAMelen?", "1\r\n"},
        {"SBUS:SPI:FRAMelen 40", "SBUS:SPI:FRAMelen?", "16\r\n"},
        {"SBUS:SPI:BITorder MSBFirst", "SBUS:SPI:BITorder?", "MSBFirst\r\n"},
        {"SBUS:RS232:BITorder MSBFirst", "SBUS:RS232:BITorder?", "MSBFirst\r\n"},
        {"SBUS:SPI:QUALifier CSDATA", "SBUS:SPI:QUALifier?", "IDLEDATA\r\n"},
        {"SBUS:SPI:TRIGger:TIMeout 1ns", "SBUS:SPI:TRIGger:TIMeout?", "8.000000e-08\r\n"},
        {"SBUS:SPI:TRIGger:TIMeout 5", "SBUS:SPI:TRIGger:TIMeout?", "1.000000e+00\r\n"},
        {"SBUS:VERTical:POSition -500", "SBUS:VERTical:POSition?", "-160\r\n"},
        {"SBUS:VERTical:POSition 42", "SBUS:VERTical:POSition?", "42\r\n"},
        {"SBUS:SPI:CLOCk:SOURce CHANnel2", "SBUS:SPI:CLOCk:SOURce?", "CHANnel2\r\n"},
        {"SBUS:RS232:SOURce EXT", "SBUS:RS232:SOURce?", "CHANnel1\r\n"},
    };
    RunCases(cases);
    // The same keyword is stored with opposite values: most significant bit first is 1 for SPI but
    // 0 for RS232.
    EXPECT_EQ(Value(item::kSpiBitSeq), 1u);
    EXPECT_EQ(Value(item::kRs232BitSeq), 0u);
}

// One mode command moves both the trigger type and the bus being decoded. The ASCII base is
// refused for I2C, which stays at HEX, and accepted once the mode is RS232.
TEST_F(SbusScpiTest, TheBusModeChoosesTheTriggerTypeAndTheDecodedBus)
{
    Run("SBUS:MODE I2C");
    EXPECT_EQ(Run("SBUS:MODE?"), "I2C\r\n");
    EXPECT_EQ(Run("TRIGger:MODE?"), "I2C\r\n");
    Run("SBUS:BASE ASCII");
    EXPECT_EQ(Run("SBUS:BASE?"), "HEX\r\n");
    Run("SBUS:MODE RS232");
    Run("SBUS:BASE ASCII");
    EXPECT_EQ(Run("SBUS:BASE?"), "ASCII\r\n");
    EXPECT_EQ(Run("SBUS:TRIGger:MODE?"), "RS232\r\n");
}

TEST_F(SbusScpiTest, TheBusDisplayProgramsTheDecoderAtOnceUnlessRefused)
{
    Choose(trigger_type::kEdge);
    Run("SBUS:DISPlay ON");
    EXPECT_EQ(Run("SBUS:DISPlay?"), "1\r\n");
    EXPECT_EQ(rig_.state.GetBusDisplay(), 1);
    // The shadow is filled by the command itself, with no page handler run in between.
    EXPECT_GT(rig_.trigger.GetBusShadow(0).size(), 0u);
    // The display is switched off first, so that the 0 read below proves the refusal in XY mode.
    Run("SBUS:DISPlay OFF");
    Locked([&] { rig_.state.SetFuncActive(function_flag::kXY); });
    Run("SBUS:DISPlay ON");
    EXPECT_EQ(Run("SBUS:DISPlay?"), "0\r\n");
    EXPECT_EQ(Prompt(), 18);
}

// Having the display on is not enough: with no decoded rows the query still gives no reply.
TEST_F(SbusScpiTest, DataIsSilentWithoutTheBusRowOrRows)
{
    EXPECT_EQ(Run("SBUS:DATA?"), kScpiNoReply);
    Run("SBUS:DISPlay ON");
    EXPECT_EQ(Run("SBUS:DATA?"), kScpiNoReply);
}

TEST_F(SbusScpiTest, SettersAreRefusedWithoutAParameter)
{
    Run("SBUS:RS232:DATA '1'");
    Run("SBUS:RS232:DATA");
    Run("SBUS:VERTical:POSition");
    EXPECT_EQ(Run("SBUS:RS232:DATA?"), "00000001\r\n");
    // No line here has set a position, so 160 is the starting value, untouched by the bare
    // command.
    EXPECT_EQ(Run("SBUS:VERTical:POSition?"), "160\r\n");
}

}  // namespace
