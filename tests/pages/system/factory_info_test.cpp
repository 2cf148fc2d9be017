// The identity record read from the factory files and the FPGA, against a port that answers
// chosen version words and board-id pins.

#include "pages/system/factory_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/fpga/fpga_bus.h"
#include "core/state/sys_run_info.h"
#include "core/state/sys_run_state.h"
#include "core/text/system_printf.h"
#include "platform/command_runner.h"
#include "platform/fpga_port.h"
#include "platform/fpga_registers.h"
#include "support/private_sem_key.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Answers register reads from a table and the board id on GPIO bits 16..18; writes vanish.
class IdentityFpgaPort final : public FpgaPort {
public:
    // Keyed by register address. An address that is not in the table reads as 0, so a case needs
    // to list only the words it cares about.
    std::map<uint16_t, uint16_t> registers;
    // While this is empty, ReadGpioData returns nothing, which stands for pins that cannot be read
    // rather than for board id 0.
    std::optional<uint32_t> boardId;

    bool OpenSpi(std::string_view) override { return true; }
    // Reports the whole frame as sent, so a caller that compares the count with the frame size
    // sees success.
    int WriteSpi(std::span<const uint8_t, kFpgaFrameBytes> frame) override { return static_cast<int>(frame.size()); }
    bool TransferSpi(std::span<const uint8_t, kFpgaFrameBytes> sent, std::span<uint8_t, kFpgaFrameBytes> received) override
    {
        // The address arrives low byte first, but the answer goes back high byte first in bytes 2
        // and 3. A stored 0x0307 is returned as 0x03, then 0x07.
        const auto entry = registers.find(static_cast<uint16_t>(sent[0] | sent[1] << 8));
        const uint16_t value = entry == registers.end() ? 0 : entry->second;
        received[2] = static_cast<uint8_t>(value >> 8);
        received[3] = static_cast<uint8_t>(value);
        return true;
    }
    bool OpenLocalBus(std::string_view) override { return true; }
    // Claims the full count without touching the request's buffer.
    int ReadLocalBus(const LbusRequest& request) override { return static_cast<int>(request.count); }
    int WriteLocalBus(const LbusRequest& request) override { return static_cast<int>(request.count); }
    std::span<uint8_t> Window() override { return {}; }
    bool SetFrameCompleteHandler(FrameCompleteHandler) override { return true; }
    GpioMapResult MapGpio() override { return GpioMapResult::Mapped; }
    std::optional<uint32_t> ReadGpioData() override
    {
        if (!boardId)
            return std::nullopt;
        // Id 2 becomes 0x20000 and id 7 becomes 0x70000, so ids 0 to 7 fill exactly the three bits
        // and all other pins read low.
        return *boardId << 16;
    }
};

// The beeper set-up of the bus open runs no command.
class QuietRunner final : public CommandRunner {
public:
    int RunShell(std::string_view) override { return 0; }
    int RunArgv(std::span<const std::string>) override { return 0; }
    std::optional<std::string> ReadLine(std::string_view) override { return std::nullopt; }
    void NoteRefused(std::string_view) override {}
};

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string.
std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FactoryInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The runner has to be in place before bus_.Open below, which is where the beeper set-up
        // happens.
        InstallCommandRunner(&runner_);
        // The Write helpers open plain output streams, which do not create directories, so Data
        // must exist before the first case writes into it.
        fs::create_directories(dir_.Path() / "Data");
        port_.boardId = std::nullopt;
        bus_.Open(port_, kLocalBusDevice, kSpiDevice);
    }
    // The installed pointer refers to a member of this fixture, so it is taken out before that
    // member is destroyed.
    void TearDown() override { InstallCommandRunner(nullptr); }

    void WriteInformation(const std::string& text) const
    {
        // The temporary stream truncates the file and closes at the end of the statement, so the
        // text is complete on disk before the next call reads it.
        std::ofstream(dir_.Path() / "Data" / "Information", std::ios::binary) << text;
    }
    void WriteSerialFile(const std::string& text) const
    {
        std::ofstream(dir_.Path() / "SN.txt", std::ios::binary) << text;
    }

    // Declaration order matters from here to factory_: the bus is built from the clock and the
    // key, the state from info_ and the clock, and the factory record from the directory, the bus
    // and the state. Destruction runs the other way round.
    QuietRunner runner_;
    TempDir dir_;
    PrivateSemKey key_;
    ManualClock clock_{0};
    IdentityFpgaPort port_;
    FpgaBus bus_{clock_, key_.Key()};
    // state_ is built on the object behind this pointer, so the pointer must keep its object for
    // the fixture's whole life.
    std::unique_ptr<_SysRunInfo> info_ = std::make_unique<_SysRunInfo>();
    SysRunState state_{*info_, clock_};
    FactoryInfo factory_{dir_.Path(), bus_, state_};
};

// Each case compares all slots, not only the filled ones, so a value that lands in the wrong slot
// fails too. Slot 4 comes from the version words, and slot 2 from the board id when the pins can
// be read.
TEST_F(FactoryInfoTest, InformationLinesFillTheirSlotsAndTheBoardOverridesTwoOfThem)
{
    // 520 characters without a line end push the [MODEL] line past the 512 bytes that are read.
    // Untagged text like this does not stop the reading, so slot 4 is still filled.
    const std::string padding(520, '.');
    struct Case {
        const char* what;
        std::string file;
        std::optional<uint32_t> boardId;
        // The high and low bytes become the first two numbers: 0x0307 gives "3. 07.".
        uint16_t version;
        // Only the low byte shows in the text: 0xAB2A gives 0x2A, which is 42, printed as "0042".
        uint16_t build;
        std::map<int, std::string> slots;  // every other slot is empty
    };
    // Where a tagged line has no end within the bytes read, the lines before it keep their values,
    // but slots 2 and 4 stay empty because the board's texts are not applied either. In the last
    // case, 10 + 495 bytes put the [DATE] tag at byte 505 and its value at byte 512.
    const Case cases[] = {
        {"model and software", "[MODEL] ABC123\n[SOFTWARE] 1.2.3\n", std::nullopt, 0, 0,
         {{1, "ABC123"}, {3, "1.2.3"}, {4, "0. 00. 0000"}}},
        {"the file's logic line is ignored", "[LOGIC] 9.9.9\n", std::nullopt, 0x0307, 0xAB2A,
         {{4, "3. 07. 0042"}}},
        {"a CR before the LF stays", "[DATE] 2024-05-06\r\n", std::nullopt, 0, 0,
         {{5, "2024-05-06\r"}, {4, "0. 00. 0000"}}},
        {"only the first blank goes", "[TYPE]  two words\n", std::nullopt, 0, 0,
         {{8, " two words"}, {4, "0. 00. 0000"}}},
        {"a line without a blank is the value", "[CODE]\n", std::nullopt, 0, 0,
         {{9, "[CODE]"}, {4, "0. 00. 0000"}}},
        {"the first of two lines wins; longer keys are their own", "[SALE_E] e\n[SALE] a\n[SALE] b\n",
         std::nullopt, 0, 0, {{12, "a"}, {19, "e"}, {4, "0. 00. 0000"}}},
        {"the serial is not read here", "[SERIAL] X9\n", std::nullopt, 0, 0, {{4, "0. 00. 0000"}}},
        {"board id 2 replaces the hardware text", "[HARDWARE] V9\n", 2, 0, 0,
         {{2, "V1. 03. 0000"}, {4, "0. 00. 0000"}}},
        {"board id 0 is the table's first", "", 0, 0, 0, {{2, "V1. 01. 0000"}, {4, "0. 00. 0000"}}},
        {"board id 7 is the table's last", "", 7, 0, 0, {{2, "V1. 08. 0000"}, {4, "0. 00. 0000"}}},
        {"without the pins the file's text stays", "[HARDWARE] V9\n", std::nullopt, 0, 0,
         {{2, "V9"}, {4, "0. 00. 0000"}}},
        {"a value over 29 characters is cut", "[WEB] " + std::string(40, 'w') + "\n", std::nullopt, 0xFFFF, 0xFFFF,
         {{15, std::string(29, 'w')}, {4, "255. 255. 0255"}}},
        {"a line cut off by the file's end stops the reading", "[MODEL] A\n[SOFTWARE] 1.0", 2, 0x0102, 0,
         {{1, "A"}}},
        {"only the first 512 bytes are read", padding + "\n[MODEL] far\n", std::nullopt, 0, 0,
         {{4, "0. 00. 0000"}}},
        {"a line crossing byte 512 stops the reading", "[MODEL] A\n" + std::string(495, '.') + "[DATE] 2024\n",
         std::nullopt, 0, 0, {{1, "A"}}},
    };
    for (const Case& c : cases) {
        WriteInformation(c.file);
        port_.boardId = c.boardId;
        // Assigning the whole map drops the words of the case before.
        port_.registers = {{fpga_reg::kFpgaVersion, c.version}, {fpga_reg::kFpgaBuild, c.build}};
        // The read must clear this. The serial slot is expected to be empty in all cases, even in
        // the one whose file has a [SERIAL] line.
        factory_.SetSerial("stale");
        EXPECT_EQ(factory_.ReadFactoryInfo(), 0) << c.what;
        for (int slot = 0; slot < FactoryInfo::kSlots; ++slot) {
            const auto expected = c.slots.find(slot);
            EXPECT_EQ(factory_.Slot(slot), expected == c.slots.end() ? "" : expected->second)
                << c.what << ", slot " << slot;
        }
    }
}

// The name has to match as a whole: a longer one that merely starts with it counts as another
// make, and so does a file without the line.
TEST_F(FactoryInfoTest, TheFactoryLineDecidesTheBrandFlags)
{
    struct Case {
        const char* file;
        uint8_t maker;
        int16_t oem;
    };
    const Case cases[] = {
        {"[FACTORY] VELKO\n", 1, 0},
        {"[FACTORY] VELKOTRON\n", 0, 1},
        {"[FACTORY] OTHER\n", 0, 1},
        {"[MODEL] X\n", 0, 1},
        {"[FACTORY] VELKO\n[MODEL] X", 7, 1},  // cut off: the flags stay
    };
    for (const Case& c : cases) {
        WriteInformation(c.file);
        // 7 is a value the read never sets in these cases, so the cut-off file can show that the
        // flag was left alone and not written again.
        state_.SetMakerBrand(7);
        state_.SetOemBrand(1);
        ASSERT_EQ(factory_.ReadFactoryInfo(), 0) << c.file;
        EXPECT_EQ(state_.IsMakerBrand(), c.maker) << c.file;
        EXPECT_EQ(state_.IsOemBrand(), c.oem) << c.file;
    }
}

TEST_F(FactoryInfoTest, MissingInformationKeepsTheRecordAndTheFlags)
{
    WriteInformation("[MODEL] ABC123\n[SOFTWARE] 1.2.3\n[FACTORY] VELKO\n");
    ASSERT_EQ(factory_.ReadFactoryInfo(), 0);
    // Set after the read, because a successful read empties the serial slot.
    factory_.SetSerial("SN1");
    fs::remove(dir_.Path() / "Data" / "Information");
    // The first read had set this flag to 1. With 0 here, a failing read that still applied the
    // old brand line would be noticed.
    state_.SetMakerBrand(0);

    EXPECT_EQ(factory_.ReadFactoryInfo(), -1);
    EXPECT_EQ(factory_.GetIdentityText(), "VELKO Technologies,ABC123,SN1,1.2.3");
    EXPECT_EQ(state_.IsMakerBrand(), 0);
}

// Success returns 0 with the serial as written, and a failure returns -1 with the zeros in the
// slot, so the slot is never left with its former text.
TEST_F(FactoryInfoTest, SerialFileGivesTheSerialOrThirteenZeros)
{
    const std::string zeros = "0000000000000";
    struct Case {
        const char* what;
        std::optional<std::string> file;  // nothing: no file
        int result;
        std::string serial;
    };
    // In the case with 510 characters the tag and its blank take 9 bytes, so the line end sits at
    // offset 519. In the last case, 511 line ends put the tag itself at offset 511.
    const Case cases[] = {
        {"blanks after the tag are skipped", "[SERIAL]    X1\n", 0, "X1"},
        {"no blank after the tag", "[SERIAL]X1\n", 0, "X1"},
        {"the tag further in", "# made at the factory\n[SERIAL] AB 12\nmore\n", 0, "AB 12"},
        {"a CR stays", "[SERIAL] AB\r\n", 0, "AB\r"},
        {"no line end after the serial", "[SERIAL] X1", -1, zeros},
        {"only blanks after the tag", "[SERIAL]    ", -1, zeros},
        {"no tag", "SERIAL X1\n", -1, zeros},
        {"empty file", "", -1, zeros},
        {"no file", std::nullopt, -1, zeros},
        {"a serial over 29 characters is cut", "[SERIAL] " + std::string(35, 's') + "\n", 0, std::string(29, 's')},
        {"the line ends past byte 511", "[SERIAL] " + std::string(510, 's') + "\n", -1, zeros},
        {"the tag past byte 511", std::string(511, '\n') + "[SERIAL] X1\n", -1, zeros},
    };
    for (const Case& c : cases) {
        // Removes the file of the case before, so that a case without a file really has none.
        // Removing a missing file is no error.
        fs::remove(dir_.Path() / "SN.txt");
        if (c.file)
            WriteSerialFile(*c.file);
        factory_.SetSerial("stale");
        EXPECT_EQ(factory_.ReadSerialNumber(), c.result) << c.what;
        EXPECT_EQ(factory_.Slot(FactoryInfo::kSerialSlot), c.serial) << c.what;
    }
}

TEST_F(FactoryInfoTest, IdentityTextJoinsModelSerialAndSoftware)
{
    WriteInformation("[MODEL] ABC123\n[SOFTWARE] 1.2.3\n");
    WriteSerialFile("[SERIAL] ABC123456\n");
    ASSERT_EQ(factory_.ReadFactoryInfo(), 0);
    ASSERT_EQ(factory_.ReadSerialNumber(), 0);
    EXPECT_EQ(factory_.GetIdentityText(), "VELKO Technologies,ABC123,ABC123456,1.2.3");

    // SetSerial cuts to the same 29 characters as the file readers do.
    factory_.SetSerial(std::string(31, 'z'));
    EXPECT_EQ(factory_.GetIdentityText(), "VELKO Technologies,ABC123," + std::string(29, 'z') + ",1.2.3");
    // Indexes just outside the range on either side give an empty text.
    EXPECT_EQ(factory_.Slot(-1), "");
    EXPECT_EQ(factory_.Slot(FactoryInfo::kSlots), "");
}

TEST_F(FactoryInfoTest, VersionTextJoinsHardwareSoftwareDateAndProtocol)
{
    EXPECT_EQ(factory_.GetVersionText(), "HW:;SW:;PD:;ICV:") << "empty slots leave their fields empty";
    port_.boardId = 2;
    // The board id replaces H9 in the text, and the [CHANNEL] value does not appear in it.
    WriteInformation("[HARDWARE] H9\n[SOFTWARE] 1.2.3\n[DATE] 2024-06-01\n[CHANNEL] 2\n[PROTOCOL] 1.0\n");
    ASSERT_EQ(factory_.ReadFactoryInfo(), 0);
    EXPECT_EQ(factory_.GetVersionText(), "HW:V1. 03. 0000;SW:1.2.3;PD:2024-06-01;ICV:1.0");
}

TEST_F(FactoryInfoTest, WrittenSerialReadsBackAndAFailedWriteKeepsTheOldFile)
{
    const fs::path file = dir_.Path() / "SN.txt";
    // The process mask would otherwise take bits away from the requested mode, and the exact
    // permissions are compared below.
    const mode_t oldMask = ::umask(0);
    EXPECT_EQ(factory_.WriteSerialNumber("AB12", 0640), 0);
    ::umask(oldMask);
    EXPECT_EQ(ReadFile(file), "[SERIAL] AB12\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(factory_.ReadSerialNumber(), 0);
    EXPECT_EQ(factory_.Slot(FactoryInfo::kSerialSlot), "AB12");

    // The longest line the reader takes back whole is 511 bytes.
    const std::string longest(511 - std::string("[SERIAL] \n").size(), 'L');
    // The tag, its blank and the line end take 10 bytes, which leaves 501 for the serial. The slot
    // still holds only the first 29.
    EXPECT_EQ(factory_.WriteSerialNumber(longest.c_str(), 0644), 0);
    EXPECT_EQ(factory_.ReadSerialNumber(), 0);
    EXPECT_EQ(factory_.Slot(FactoryInfo::kSerialSlot), longest.substr(0, 29));

    // Puts known content in place, so the refused writes after it can be shown to leave the file
    // alone.
    ASSERT_EQ(factory_.WriteSerialNumber("AB12", 0644), 0);
    // One character more makes a line of 512 bytes, which is refused before the file changes.
    const std::string tooLong = longest + "L";
    EXPECT_EQ(factory_.WriteSerialNumber(tooLong.c_str(), 0644), -1);
    EXPECT_EQ(factory_.WriteSerialNumber(nullptr, 0644), -1);
    EXPECT_EQ(ReadFile(file), "[SERIAL] AB12\n");

    // This directory does not exist, so the write has nowhere to go. The loop below then checks
    // that none of the writes left an extra file behind.
    FactoryInfo elsewhere(dir_.Path() / "missing", bus_, state_);
    EXPECT_EQ(elsewhere.WriteSerialNumber("AB12", 0644), -1);
    for (const auto& entry : fs::directory_iterator(dir_.Path()))
        EXPECT_TRUE(entry.path().filename() == "SN.txt" || entry.path().filename() == "Data") << entry.path();
}

}  // namespace
