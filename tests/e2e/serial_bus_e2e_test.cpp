// The serial-bus commands on scopeapp: replies, refusals, the registers the bus settings
// program, the bus display's key LED and the decode save without decoded rows, which says so.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/fpga_write_log.h"
#include "e2e/prompt_box.h"
#include "e2e/scopeapp_fixture.h"
#include "e2e/shared_scopeapp_test.h"
#include "support/message_entries.h"
#include "support/screen_pixels.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;

// The cases drive one running scopeapp over SCPI and judge it by query replies, by the register
// writes in its FPGA log, or by screen dumps. They share the instance and its client, so settings
// left by one case are still there for the next, and each case first sets what it depends on. A
// register check notes the log's length, sends the command, then searches only the writes after
// that mark.
constexpr auto kKeySettle = 300ms;
constexpr int kReplyMs = 2000;
// SBUS:DATA? waits up to 900 ms for rows before it stays silent.
constexpr int kDataRefusedMs = 1500;
constexpr int16_t kNoDataPrompt = 140;
constexpr int kPromptShownMs = 4000;

class SerialBusE2eTest : public SharedScopeAppTest<SerialBusE2eTest> {
public:
    // Public because the base class calls it as Suite::Prepare. It runs before Start, so write
    // logging is already on when scopeapp reads its board settings.
    static void Prepare(ScopeAppInstance& scope) { scope.WriteBoardJson(R"("fpga": {"log_writes": true})"); }

protected:
    static void Press(const std::string& command)
    {
        Send(command);
        std::this_thread::sleep_for(kKeySettle);
    }
    static std::string Ask(const std::string& query) { return client_->AskLine(query, kReplyMs); }
    // True only when the send succeeded and nothing at all arrived within waitMs; a failed send
    // counts as false, not as silence.
    static bool Silent(const std::string& query, int waitMs)
    {
        return client_->Send(query + "\n") && client_->ReadFor(waitMs).empty();
    }
    static std::string Log() { return FpgaWriteLog(scope_->Root()); }
    // `mark` is a length of Log() taken earlier. The query's reply is thrown away: waiting for it
    // gives the commands sent before it time to reach the log.
    static std::vector<RegisterWrite> WritesSince(size_t mark)
    {
        Ask("SBUS:MODE?");
        return FpgaWritesSince(scope_->Root(), mark);
    }
};

TEST_F(SerialBusE2eTest, TheBaudRateProgramsTheBitTime)
{
    // The rate is set before the mark, so the three writes must come from the switch to the RS232
    // trigger.
    Send("SBUS:RS232:BAUDrate 9600");
    EXPECT_EQ(Ask("SBUS:RS232:BAUDrate?"), "9600");
    const size_t mark = Log().size();
    Send("TRIGger:MODE RS232");
    const std::vector<RegisterWrite> writes = WritesSince(mark);
    EXPECT_TRUE(Wrote(writes, 294, 0));
    EXPECT_TRUE(Wrote(writes, 296, 0xC29B));
    EXPECT_TRUE(Wrote(writes, 298, 0x00A2));
}

TEST_F(SerialBusE2eTest, BitStringsAndNumbersAreReadAsTheRowsSay)
{
    struct Case {
        const char* set;
        const char* query;
        const char* reply;
    };
    // Order matters, as the rows share one instrument. Nine digits keep the last eight, so
    // '101010101' reads 01010101, and the next row expects that same value because its X is
    // refused. Numbers beyond a limit are clamped: 40 becomes 16, 7 becomes 5 and -500 becomes
    // -160.
    const Case cases[] = {
        {"SBUS:RS232:DATA '1010'", "SBUS:RS232:DATA?", "00001010"},
        {"SBUS:RS232:DATA '101010101'", "SBUS:RS232:DATA?", "01010101"},
        {"SBUS:RS232:DATA '0000000X'", "SBUS:RS232:DATA?", "01010101"},
        {"SBUS:RS232:DATA 1010", "SBUS:RS232:DATA?", "00001010"},
        {"SBUS:SPI:WIDTh 8", "SBUS:SPI:WIDTh?", "8"},
        {"SBUS:SPI:QUALifier IDLEDATA", "SBUS:SPI:QUALifier?", "IDLEDATA"},
        {"SBUS:SPI:DATA 'X1'", "SBUS:SPI:DATA?", "000000X1"},
        {"SBUS:SPI:FRAMelen 40", "SBUS:SPI:FRAMelen?", "16"},
        {"SBUS:I2C:DATA:LEN 7", "SBUS:I2C:DATA:LEN?", "5"},
        {"SBUS:VERTical:POSition -500", "SBUS:VERTical:POSition?", "-160"},
    };
    for (const Case& c : cases) {
        Send(c.set);
        EXPECT_EQ(Ask(c.query), c.reply) << c.set;
    }
}

TEST_F(SerialBusE2eTest, TheBusModeIsTheTriggerTypeAndRefusesAscii)
{
    // Gives the base a known value, so that HEX read back at the end proves ASCII changed nothing.
    Send("SBUS:BASE HEX");
    Send("SBUS:MODE I2C");
    EXPECT_EQ(Ask("SBUS:MODE?"), "I2C");
    EXPECT_EQ(Ask("TRIGger:MODE?"), "I2C");
    Send("SBUS:BASE ASCII");
    EXPECT_EQ(Ask("SBUS:BASE?"), "HEX");
}

TEST_F(SerialBusE2eTest, TheBusDisplayProgramsTheDecoderUnderAnEdgeTrigger)
{
    Send("SBUS:MODE RS232");
    Send("TRIGger:MODE EDGE");
    const size_t mark = Log().size();
    Send("SBUS:DISPlay ON");
    EXPECT_EQ(Ask("SBUS:DISPlay?"), "1");
    EXPECT_TRUE(Wrote(WritesSince(mark), 84, 12));
    EXPECT_EQ(Ask("KEY:BUS:LED?"), "1");
    Send("SBUS:DISPlay OFF");
    EXPECT_EQ(Ask("KEY:BUS:LED?"), "0");
    EXPECT_TRUE(Silent("SBUS:DATA?", kDataRefusedMs));
}

TEST_F(SerialBusE2eTest, SavingWithoutDecodedRowsCreatesNothing)
{
    ASSERT_EQ(scope_->Simctl({"usb", "insert"}).exitCode, 0);
    Send("SBUS:DISPlay OFF");
    Send("TRIGger:MODE RS232");
    ScreenTextRig rig;
    ASSERT_TRUE(rig.Loaded());
    const std::vector<std::u16string> texts = MessageEntries(scope_->WorkDir() / "Data/Message/MessageEnglish.txt");
    ASSERT_GT(texts.size(), static_cast<size_t>(kNoDataPrompt));
    const std::u16string& entry = texts[kNoDataPrompt];
    // The prompt is compared with the entry's first line only; an entry without a carriage return
    // is used whole.
    const PromptBox box = ReferencePromptBox(rig, kNoDataPrompt, entry.substr(0, entry.find(u'\r')));
    for (const char* key : {"KEY:TMENu", "KEY:F4", "KEY:F3", "KEY:F2"})
        Press(key);
    EXPECT_TRUE(WaitUntil(
        [&] { return PromptBoxDifferences(DumpScreen(scope_->Root(), scope_->WorkDir() / "screen.png"), box) == 0; },
        kPromptShownMs, 100))
        << "no \"Decode Data is null\" prompt";
    EXPECT_EQ(Ask("SBUS:MODE?"), "RS232");
    // Checked after the prompt has appeared, when the save has already been turned down; an
    // earlier look could pass merely by being too soon.
    EXPECT_FALSE(std::filesystem::exists(scope_->Root() / "udisk" / "Storage" / "Decode"));
}

}  // namespace
