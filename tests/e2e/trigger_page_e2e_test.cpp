// The Trigger page on scopeapp: its menu on screen, the type chosen with the soft keys and the
// knob and the register batch each type writes, its settings block and its stored sweep.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "e2e/settings_block_client.h"
#include "e2e/shared_scopeapp_test.h"
#include "e2e/trigger_menu_column.h"
#include "support/screen_pixels.h"
#include "support/screen_text_rig.h"

namespace {

using namespace std::chrono_literals;

// Pause after each key, so that the instrument takes it before the next one arrives.
constexpr auto kKeyGap = 300ms;
constexpr auto kApplySettle = 800ms;
constexpr auto kTypeWriteDeadline = 10s;
constexpr int kReplyMs = 2000;
constexpr int kBlockMs = 15000;
// The CR LF belongs to the tag, so offsets into a block's values count from the byte after it.
constexpr std::string_view kTriggerTag = "TASK-TRIGGER\r\n";
constexpr std::string_view kSystemTag = "TASK-SYSTEM\r\n";
// The whole block, from its tag to its closing CR LF.
constexpr size_t kTriggerBlockBytes = 3212;
constexpr size_t kDecodeTypeByte = 392 * 8;
constexpr size_t kDecodeKindByte = 3313;
// The knob wraps around after this many types; ChooseType counts its steps modulo this.
constexpr int kTypes = 17;
constexpr uint16_t kTypeRegister = 84;

struct RegisterWrite {
    int reg;
    long value;
};

// A log line holds the time, the register in decimal and the value in hexadecimal, separated by
// tabs: "1200\t84\t0x0008" gives register 84, value 8. The time is read only to step over it.
std::vector<RegisterWrite> WritesIn(const std::string& log)
{
    std::vector<RegisterWrite> writes;
    std::istringstream lines(log);
    std::string ms;
    std::string reg;
    std::string value;
    while (std::getline(lines, ms, '\t') && std::getline(lines, reg, '\t') && std::getline(lines, value))
        writes.push_back({std::stoi(reg), std::stol(value, nullptr, 16)});
    return writes;
}

bool Wrote(const std::vector<RegisterWrite>& writes, int reg)
{
    for (const RegisterWrite& w : writes)
        if (w.reg == reg)
            return true;
    return false;
}

// True for any matching write, even if a later one replaced the value; LastWrite tells what the
// register was left with.
bool Wrote(const std::vector<RegisterWrite>& writes, int reg, long value)
{
    for (const RegisterWrite& w : writes)
        if (w.reg == reg && w.value == value)
            return true;
    return false;
}

class TriggerPageE2eTest : public SharedScopeAppTest<TriggerPageE2eTest> {
public:
    static void Prepare(ScopeAppInstance& scope) { scope.WriteBoardJson(R"("fpga": {"log_writes": true})"); }

protected:
    static void Send(const std::string& command, std::chrono::milliseconds settle = kKeyGap)
    {
        ASSERT_TRUE(client_->Send(command + "\n")) << command;
        std::this_thread::sleep_for(settle);
    }
    // Returns the whole log since the start. Callers note its size before they act and look only
    // at what was added after that.
    static std::string Log() { return ReadWholeFile(scope_->Root() / "sim" / "fpga-writes.log"); }
    // From the page of the current type's main page: Type, the knob to `type`, chosen.
    static std::vector<RegisterWrite> ChooseType(int type)
    {
        // Taken before the first key, so that an earlier write of the type register cannot be
        // mistaken for this one.
        const size_t mark = Log().size();
        Send("KEY:F1");
        // The knob goes one way only and wraps: from type 16 to type 1 is (1 - 16 + 17) % 17 = 2
        // steps, by way of 0. For the current type it is no step, and the knob is only pressed.
        for (int step = 0; step < (type - current_ + kTypes) % kTypes; ++step)
            Send("KEY:FKNLeft");
        Send("KEY:FKNob", kApplySettle);
        current_ = type;
        // A loaded machine may apply the keys later than the settle: then wait for the type
        // register, and a key gap more for the rest of its batch.
        const auto deadline = std::chrono::steady_clock::now() + kTypeWriteDeadline;
        bool waited = false;
        // If the deadline passes without the write, what was logged is returned and the caller's
        // check fails.
        while (!Wrote(WritesIn(Log().substr(mark)), kTypeRegister) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
            waited = true;
        }
        if (waited)
            std::this_thread::sleep_for(kKeyGap);
        return WritesIn(Log().substr(mark));
    }
    static std::string SettingsPayload() { return ReadSettingsPayload(*client_, kBlockMs); }
    static void LoadSettings(const std::string& payload)
    {
        ASSERT_TRUE(SendSettingsPayload(*client_, payload));
        // Nothing is read back after the load, so a fixed time is given for it to take effect.
        std::this_thread::sleep_for(2s);
    }
    // A byte of the trigger block's values, or -1 without the block.
    static int TriggerValueByte(const std::string& payload, size_t at)
    {
        // The byte is returned as unsigned, so even 0xFF stays apart from the -1 of a missing
        // block.
        const size_t tag = payload.find(kTriggerTag);
        return tag == std::string::npos ? -1 : static_cast<unsigned char>(payload[tag + kTriggerTag.size() + at]);
    }

    // The type the knob starts from in ChooseType. It is static because each case gets a new
    // fixture object while the instrument keeps its type. A case that changes the type in another
    // way has to set it too, or the next knob count is wrong.
    inline static int current_ = 0;
};

// Has to run while the type is still Edge, so it comes before the cases that choose another one.
// The expected column is drawn here from the instrument's own menu file and compared pixel by
// pixel.
TEST_F(TriggerPageE2eTest, TheTriggerKeyShowsTheEdgeColumnInEnglish)
{
    ScreenTextRig rig;
    ASSERT_TRUE(rig.Loaded());
    ASSERT_EQ(scope_->Simctl({"panel", "press", "TRIGGER"}).exitCode, 0);
    std::this_thread::sleep_for(kApplySettle);
    const RgbImage screen = DumpScreen(scope_->Root(), scope_->WorkDir() / "screen.png");
    ASSERT_EQ(screen.error, "");
    EXPECT_EQ(TriggerMenuColumnDifferences(screen, DrawnTriggerMenuColumn(rig, scope_->WorkDir(), 0)), 0u)
        << "pixels of the soft-key column that differ from the Edge page's";
}

TEST_F(TriggerPageE2eTest, EachTypeWritesItsRegisterBatch)
{
    ASSERT_EQ(scope_->Simctl({"panel", "press", "TRIGGER"}).exitCode, 0);
    std::this_thread::sleep_for(kKeyGap);

    const std::vector<RegisterWrite> pulse = ChooseType(1);
    EXPECT_TRUE(Wrote(pulse, kTypeRegister, 1));
    for (const int reg : {48, 92, 82, 102, 104, 260, 262})
        EXPECT_TRUE(Wrote(pulse, reg)) << "Pulse " << reg;

    const std::vector<RegisterWrite> duration = ChooseType(8);
    EXPECT_TRUE(Wrote(duration, kTypeRegister, 8));
    bool patternBits = false;
    // Both bits of 0x480 have to be set in the same write; the other bits are free.
    for (const RegisterWrite& w : duration)
        patternBits = patternBits || (w.reg == 274 && (w.value & 0x480) == 0x480);
    EXPECT_TRUE(patternBits);

    const std::vector<RegisterWrite> rs232 = ChooseType(12);
    EXPECT_TRUE(Wrote(rs232, kTypeRegister, 12));
    // Either of two neighbouring values is accepted.
    EXPECT_TRUE(Wrote(rs232, 296, 0x0A9B) || Wrote(rs232, 296, 0x0A9C));
    EXPECT_TRUE(Wrote(rs232, 298, 0x028B));
    EXPECT_TRUE(Wrote(rs232, 294, 0));
    for (const int reg : {48, 300, 302, 308, 310})
        EXPECT_TRUE(Wrote(rs232, reg)) << "RS232 " << reg;

    EXPECT_TRUE(Wrote(ChooseType(15), 294, 3));
    EXPECT_TRUE(Wrote(ChooseType(16), 294, 4));
}

// Type 13 sets the decode type byte to 1, and type 15 leaves that 1 in place although the system
// block's byte then reads 3.
TEST_F(TriggerPageE2eTest, TheDecodedBusFollowsI2cButNotCan)
{
    ASSERT_EQ(scope_->Simctl({"panel", "press", "TRIGGER"}).exitCode, 0);
    std::this_thread::sleep_for(kKeyGap);
    ChooseType(13);
    const std::string i2c = SettingsPayload();
    EXPECT_EQ(TriggerValueByte(i2c, kDecodeTypeByte), 1);

    ChooseType(15);
    const std::string can = SettingsPayload();
    EXPECT_EQ(TriggerValueByte(can, kDecodeTypeByte), 1);
    const size_t system = can.find(kSystemTag);
    ASSERT_NE(system, std::string::npos);
    EXPECT_EQ(static_cast<int>(can[system + kSystemTag.size() + kDecodeKindByte]), 3);
}

// The last write of `reg` in `writes`, or -1.
long LastWrite(const std::vector<RegisterWrite>& writes, int reg)
{
    long value = -1;
    for (const RegisterWrite& w : writes)
        if (w.reg == reg)
            value = w.value;
    return value;
}

TEST_F(TriggerPageE2eTest, TheBusDisplayKeepsTheCanAndLinDecoderProgrammed)
{
    ASSERT_EQ(scope_->Simctl({"panel", "press", "TRIGGER"}).exitCode, 0);
    std::this_thread::sleep_for(kKeyGap);
    for (const auto& [type, kind] : {std::pair{15, 3L}, std::pair{16, 4L}}) {
        // Taken before the type is chosen, so the last writes cover the choice and all three
        // display switches. A switch that put another value in either register would show up as
        // the last write.
        const size_t mark = Log().size();
        ChooseType(type);
        Send("SBUS:DISPlay ON", kApplySettle);
        Send("SBUS:DISPlay OFF", kApplySettle);
        Send("SBUS:DISPlay ON", kApplySettle);
        const std::vector<RegisterWrite> writes = WritesIn(Log().substr(mark));
        EXPECT_EQ(LastWrite(writes, kTypeRegister), type) << type;
        EXPECT_EQ(LastWrite(writes, 294), kind) << type;
        // Turns the display off again, so the next type and the next case start without it.
        Send("SBUS:DISPlay OFF", kApplySettle);
    }
}

TEST_F(TriggerPageE2eTest, ASavedBlockBringsItsTypeBackAndACutOneNothing)
{
    ASSERT_EQ(scope_->Simctl({"panel", "press", "TRIGGER"}).exitCode, 0);
    std::this_thread::sleep_for(kKeyGap);
    ChooseType(3);
    const std::string saved = SettingsPayload();
    const size_t tag = saved.find(kTriggerTag);
    ASSERT_NE(tag, std::string::npos);
    ASSERT_GE(saved.size(), tag + kTriggerBlockBytes);
    EXPECT_EQ(saved.substr(tag + kTriggerBlockBytes - 2, 2), "\r\n");
    EXPECT_EQ(TriggerValueByte(saved, 0), 3);

    ChooseType(1);
    // Taken after type 1 was chosen, so a write of type 3 found past it can only come from the
    // load.
    const size_t mark = Log().size();
    LoadSettings(saved);
    EXPECT_EQ(TriggerValueByte(SettingsPayload(), 0), 3);
    EXPECT_TRUE(Wrote(WritesIn(Log().substr(mark)), kTypeRegister, 3));
    // The load changed the type without ChooseType, so the knob's starting point is noted here for
    // the choice below.
    current_ = 3;

    ChooseType(1);
    // Ends halfway through the trigger block. The type has to stay at the 1 chosen just before,
    // not become the saved 3.
    LoadSettings(saved.substr(0, tag + kTriggerBlockBytes / 2));
    EXPECT_EQ(TriggerValueByte(SettingsPayload(), 0), 1);
}

// Needs only the prepared files, so the instance is never started.
TEST(TriggerPageFilesE2e, EveryListedLanguageHasATriggerMenuFile)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    std::istringstream list(ReadWholeFile(scope.WorkDir() / "Data/Menu/Language.txt"));
    int languages = 0;
    for (std::string line; std::getline(list, line);) {
        const size_t start = line.find("] ");
        const size_t comma = line.find(',');
        if (start == std::string::npos || comma == std::string::npos)
            continue;
        // In "[0] English,..." the bracket is at 2 and the comma at 11, so 11 - 2 - 2 = 7
        // characters from index 4 give "English". Lines without both marks are skipped above.
        const std::string name = line.substr(start + 2, comma - start - 2);
        EXPECT_TRUE(std::filesystem::is_regular_file(scope.WorkDir() / "Data/Menu" / name / ("Trigger" + name + ".txt")))
            << name;
        ++languages;
    }
    // Also keeps an empty or unreadable list from passing, since the loop would then check
    // nothing.
    EXPECT_EQ(languages, 7);
}

// Uses an instance of its own, because it stops and restarts it.
TEST(TriggerPageRestartE2e, ASingleSweepIsStoredButStartsAsAuto)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    scope.WriteBoardJson(R"("fpga": {"log_writes": true})");
    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    {
        ScpiTcpClient client = scope.ConnectScpi();
        ASSERT_TRUE(client.Connected());
        ASSERT_EQ(scope.Simctl({"panel", "press", "TRIGGER"}).exitCode, 0);
        std::this_thread::sleep_for(kApplySettle);
        for (const char* key : {"KEY:F4", "KEY:F1", "KEY:FKNLeft", "KEY:FKNLeft", "KEY:FKNob"}) {
            ASSERT_TRUE(client.Send(std::string(key) + "\n"));
            std::this_thread::sleep_for(kKeyGap);
        }
        std::this_thread::sleep_for(kApplySettle);
    }
    const std::filesystem::path eeprom = scope.Root() / "sim" / "eeprom.bin";
    // Read while the instrument still runs, so the choice is stored when it is made and not only
    // at the stop.
    EXPECT_EQ(static_cast<unsigned char>(ReadWholeFile(eeprom).at(257)), 2);
    ASSERT_EQ(scope.Stop(), 0);

    // The log goes on across the restart; only what follows this size belongs to the second run.
    const size_t mark = ReadWholeFile(scope.Root() / "sim" / "fpga-writes.log").size();
    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    ScpiTcpClient client = scope.ConnectScpi();
    ASSERT_TRUE(client.Connected());
    // The start itself puts the stored sweep back to 0.
    EXPECT_EQ(static_cast<unsigned char>(ReadWholeFile(eeprom).at(257)), 0);
    const std::vector<RegisterWrite> run =
        WritesIn(ReadWholeFile(scope.Root() / "sim" / "fpga-writes.log").substr(mark));
    // Without this flag a run that never wrote register 72 would pass, as the loop would have
    // nothing to compare.
    bool sweepWritten = false;
    for (const RegisterWrite& w : run)
        if (w.reg == 72) {
            sweepWritten = true;
            EXPECT_EQ(w.value & 1, 0) << w.value;
        }
    EXPECT_TRUE(sweepWritten);
    EXPECT_EQ(scope.Stop(), 0);
}

}  // namespace
