/*
 * Checks the simulated EEPROM at two levels. SimEeprom is used directly to show how bank and
 * offset map to its backing file and what each fault does, with the file read back independently
 * of the object. SimBoard is then used to show that board.json sets the starting fault and that
 * simctl changes it while the bus is open. The last test feeds bad sections straight to
 * LoadBoardConfig, without a board.
 */
#include "platform/sim/devices/sim_eeprom.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/sim/control/sim_board.h"
#include "support/run_simctl.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Returns the whole file, or no bytes when it cannot be opened.
Bytes ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content, and the temporary stream closes before the function returns, so an
// EEPROM opened next sees the full file.
void WriteFile(const fs::path& file, const Bytes& bytes)
{
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

class SimEepromTest : public ::testing::Test {
protected:
    fs::path File() const { return dir_.Path() / "eeprom.bin"; }

    TempDir dir_;
};

TEST_F(SimEepromTest, NewPartIsBlankAndEachBankMapsToItsHalf)
{
    SimEeprom eeprom(File(), SimEepromFault::None);
    EXPECT_FALSE(eeprom.IsOpen());
    EXPECT_FALSE(fs::exists(File())) << "the part appears when the bus opens";
    ASSERT_TRUE(eeprom.Open());
    EXPECT_EQ(ReadFile(File()), Bytes(kSimEepromBytes, 0xFF));

    struct Case {
        uint8_t bank;
        uint8_t offset;
        uint8_t value;
        size_t fileOffset;
    };
    // The file offset is (bank - 0x50) * 256 + offset, so 0x51 with offset 7 is 256 + 7 = 263. The
    // cases touch both ends of each half, where a mapping error would spill into the other.
    const Case cases[] = {
        {0x50, 0, 0x01, 0},
        {0x50, 255, 0x02, 255},
        {0x51, 0, 0x03, 256},
        {0x51, 7, 0x04, 263},
        {0x51, 255, 0x05, 511},
    };
    // Collects all the writes so far, so each comparison also shows that no other byte changed.
    Bytes expected(kSimEepromBytes, 0xFF);
    for (const auto& c : cases) {
        ASSERT_TRUE(eeprom.WriteByte(c.bank, c.offset, c.value));
        expected[c.fileOffset] = c.value;
        // Read while the bus is still open: the byte is in the file at once.
        EXPECT_EQ(ReadFile(File()), expected) << int{c.bank} << " " << int{c.offset};
        uint8_t read = 0;
        EXPECT_TRUE(eeprom.ReadByte(c.bank, c.offset, read));
        EXPECT_EQ(read, c.value);
    }

    // No part answers at another bus address.
    uint8_t read = 0x77;
    EXPECT_FALSE(eeprom.WriteByte(0x52, 0, 0));
    EXPECT_FALSE(eeprom.ReadByte(0x52, 0, read));
    EXPECT_FALSE(eeprom.ReadByte(0x00, 0, read));
    // A failed read leaves the caller's variable alone.
    EXPECT_EQ(read, 0x77);
    EXPECT_EQ(ReadFile(File()), expected);
}

TEST_F(SimEepromTest, KeptPartIsOpenedAsItIsAndAStrayFileIsRefused)
{
    Bytes kept(kSimEepromBytes, 0x00);
    // Byte 300 lies in the second half: 300 - 256 = 44, the offset read below from bank 0x51.
    kept[300] = 0x5A;
    WriteFile(File(), kept);
    {
        SimEeprom eeprom(File(), SimEepromFault::None);
        ASSERT_TRUE(eeprom.Open());
        uint8_t read = 0;
        EXPECT_TRUE(eeprom.ReadByte(0x51, 44, read));
        EXPECT_EQ(read, 0x5A);
    }
    EXPECT_EQ(ReadFile(File()), kept);

    // A file of the wrong size is refused and left as it was, rather than padded or overwritten.
    const Bytes stray(100, 0xAB);
    WriteFile(File(), stray);
    SimEeprom eeprom(File(), SimEepromFault::None);
    EXPECT_FALSE(eeprom.Open());
    EXPECT_FALSE(eeprom.IsOpen());
    EXPECT_EQ(ReadFile(File()), stray);
}

// Missing makes Open itself fail. Nak lets the bus open but fails each read and write, and can be
// lifted on the open bus.
TEST_F(SimEepromTest, FaultsFailTheBusOrEveryTransfer)
{
    SimEeprom missing(File(), SimEepromFault::Missing);
    uint8_t read = 0;
    EXPECT_FALSE(missing.Open());
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(missing.WriteByte(0x50, 1, 1));
    EXPECT_FALSE(missing.ReadByte(0x50, 1, read));

    SimEeprom eeprom(File(), SimEepromFault::Nak);
    ASSERT_TRUE(eeprom.Open());
    EXPECT_FALSE(eeprom.WriteByte(0x50, 1, 1));
    EXPECT_FALSE(eeprom.ReadByte(0x50, 1, read));
    // Opening still created the blank part, and the refused write did not reach it.
    EXPECT_EQ(ReadFile(File()), Bytes(kSimEepromBytes, 0xFF));

    eeprom.SetFault(SimEepromFault::None);
    EXPECT_TRUE(eeprom.WriteByte(0x50, 1, 1));
    EXPECT_TRUE(eeprom.ReadByte(0x50, 1, read));
    EXPECT_EQ(read, 1);
}

// The board's EEPROM, steered from board.json and by the real simctl.
class SimBoardEepromTest : public ::testing::Test {
protected:
    // Writes board.json first, because the starting fault is expected to be in force once Start
    // returns.
    void StartBoard(const std::string& boardJson)
    {
        fs::create_directories(dir_.Path() / "sim");
        std::ofstream(dir_.Path() / "sim" / "board.json") << boardJson;
        std::string error;
        ASSERT_TRUE(board_.Start(error)) << error;
    }

    TempDir dir_;
    // Built from dir_, which therefore has to be declared above it.
    SimBoard board_{dir_.Path()};
};

TEST_F(SimBoardEepromTest, SimctlSwitchesTheFaultAtRunTime)
{
    StartBoard("{}");
    I2cEeprom& eeprom = board_.Eeprom();
    ASSERT_TRUE(eeprom.Open());
    ASSERT_TRUE(eeprom.WriteByte(0x50, 9, 0x42));
    EXPECT_EQ(ReadFile(dir_.Path() / "sim" / "eeprom.bin").at(9), 0x42);

    struct Case {
        std::vector<std::string> words;
        int exitCode;
        std::string output;
        bool transfersWork;
    };
    // The rows run in order on one open EEPROM and build on each other. After "nak" is set, both
    // usage errors leave it in force, so transfers keep failing until "none". Simctl refuses
    // "missing", which is a starting fault for board.json.
    const Case cases[] = {
        {{"eeprom"}, 0, "fault none\n", true},
        {{"eeprom", "fault", "nak"}, 0, "fault nak\n", false},
        {{"eeprom"}, 0, "fault nak\n", false},
        {{"eeprom", "fault", "missing"}, 1, "simctl: error: usage: eeprom [fault none|nak]\n", false},
        {{"eeprom", "fault"}, 1, "simctl: error: usage: eeprom [fault none|nak]\n", false},
        {{"eeprom", "fault", "none"}, 0, "fault none\n", true},
    };
    for (const auto& c : cases) {
        const SimctlResult result = RunSimctl(dir_.Path(), c.words);
        const std::string request = c.words.back();
        EXPECT_EQ(result.exitCode, c.exitCode) << request;
        EXPECT_EQ(result.output, c.output) << request;
        // Starts at 0 so that a failed read, which must not touch it, can be told from one that
        // returns 0x42.
        uint8_t read = 0;
        EXPECT_EQ(eeprom.ReadByte(0x50, 9, read), c.transfersWork) << request;
        EXPECT_EQ(read, c.transfersWork ? 0x42 : 0) << request;
    }
}

TEST_F(SimBoardEepromTest, BoardJsonSetsTheStartingFault)
{
    StartBoard(R"({"eeprom": {"fault": "missing"}})");
    EXPECT_FALSE(board_.Eeprom().Open());
    const SimctlResult board = RunSimctl(dir_.Path(), {"board"});
    EXPECT_NE(board.output.find("\"fault\": \"missing\""), std::string::npos) << board.output;
    // Simctl can report this fault even though it cannot set it.
    EXPECT_EQ(RunSimctl(dir_.Path(), {"eeprom"}).output, "fault missing\n");
}

TEST(SimEepromBoardJson, BadSectionsAreRefused)
{
    struct Case {
        const char* text;
        const char* reason;
    };
    // A wrong value and a wrong type share one message that lists the choices, while an unknown
    // key is named. Each message begins with the path of the section.
    const Case cases[] = {
        {R"({"eeprom": {"fault": "broken"}})", "at /eeprom: fault must be one of none|missing|nak"},
        {R"({"eeprom": {"fault": 1}})", "at /eeprom: fault must be one of none|missing|nak"},
        {R"({"eeprom": {"faults": "nak"}})", "at /eeprom: unknown key \"faults\""},
        {R"({"eeprom": "nak"})", "at /eeprom: must be an object"},
    };
    TempDir dir;
    const fs::path file = dir.Path() / "board.json";
    for (const auto& c : cases) {
        // Opening the stream truncates the file, so no text of an earlier case remains.
        std::ofstream(file) << c.text;
        BoardConfig config;
        std::string error;
        EXPECT_FALSE(LoadBoardConfig(file, config, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    // An accepted section shows that the refusals come from the contents and not from the file or
    // the key.
    std::ofstream(file) << R"({"eeprom": {"fault": "nak"}})";
    BoardConfig config;
    std::string error;
    ASSERT_TRUE(LoadBoardConfig(file, config, error)) << error;
    EXPECT_EQ(config.eepromFault, SimEepromFault::Nak);
}

}  // namespace
