// The simulated board's bus streams decoded end to end: the stream on the inputs, the FPGA
// model's records in the deep read-out, scopeapp's SBUS:DATA? rows, and sigrok-cli reading
// the lines the model dumped as the independent reference.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/decode_rows_client.h"
#include "e2e/scopeapp_fixture.h"
#include "e2e/shared_scopeapp_test.h"
#include "e2e/trigger_menu_column.h"
#include "support/screen_pixels.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kPython = "/usr/bin/python3";
constexpr auto kKeySettle = 300ms;
constexpr auto kFileDeadline = 10s;
constexpr auto kRowsDeadline = 30s;
constexpr int kBlockWaitMs = 2000;
constexpr int kScreenDeadlineMs = 5000;
// "Cancel", the first item of the "Storage Save" question page.
constexpr int32_t kStorageSaveItem = 301;

using Row = DecodeRow;

const std::vector<uint32_t> kUartBurst = {0x48, 0x69, 0x2C, 0x22, 0x0D, 0x90};

class SerialBusDecodeE2eTest : public SharedScopeAppTest<SerialBusDecodeE2eTest> {
public:
    static void Prepare(ScopeAppInstance& scope)
    {
        scope.WriteBoardJson(R"("fpga": {"log_writes": true}, "scpi_start_delay_ms": 500)");
    }

protected:
    void SetUp() override
    {
        SharedScopeAppTest::SetUp();
        if (!timeBaseSet_) {
            Send("TIMebase:SCALe 100u");
            timeBaseSet_ = true;
        }
        Send("RUN");
    }

    static void Bus(const std::vector<std::string>& words)
    {
        std::vector<std::string> command = {"bus"};
        command.insert(command.end(), words.begin(), words.end());
        const ChildResult result = scope_->Simctl(command);
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }

    static std::string DataBlock() { return DecodeDataBlock(*client_, kBlockWaitMs); }

    // The rows of the held frame once they hold at least one whole burst of `expect`.
    static std::vector<Row> RowsHolding(const std::string& bus, const std::vector<uint32_t>& burst)
    {
        std::vector<Row> rows;
        const auto deadline = std::chrono::steady_clock::now() + kRowsDeadline;
        while (std::chrono::steady_clock::now() < deadline) {
            rows = ParseRows(DataBlock(), bus);
            if (Contains(Values(rows), burst))
                break;
            std::this_thread::sleep_for(200ms);
        }
        return rows;
    }

    static std::vector<Row> ParseRows(const std::string& block, const std::string& bus)
    {
        return ParseDecodeRows(block, bus);
    }

    static std::vector<uint32_t> Values(const std::vector<Row>& rows) { return DecodeValues(rows); }

    static std::vector<std::string> Sigrok(const std::vector<std::string>& decoderArguments)
    {
        return SigrokOnBusVcd(*scope_, decoderArguments);
    }

    // "uart-1: 48" → 0x48, of the lines that end in a hex value after the prefix.
    static std::vector<uint32_t> SigrokValues(const std::vector<std::string>& lines)
    {
        std::vector<uint32_t> values;
        for (const std::string& line : lines) {
            const size_t colon = line.rfind(": ");
            if (colon != std::string::npos)
                values.push_back(static_cast<uint32_t>(std::stoul(line.substr(colon + 2), nullptr, 16)));
        }
        return values;
    }

    // The 115200 baud stream on CH1 decoded as RS232 in hex, held: its rows.
    static std::vector<Row> HoldUartRows()
    {
        Bus({"uart", "ch1", "115200", "48 69 2C 22 0D 90"});
        for (const char* command :
             {"SBUS:RS232:BAUDrate 115200", "SBUS:RS232:DATA:BIT 8", "SBUS:RS232:PARity NONE", "SBUS:RS232:STOP:BIT 1",
              "SBUS:RS232:POLarity POSitive", "SBUS:RS232:BITorder LSBFirst", "SBUS:RS232:SOURce CHANnel1",
              "SBUS:MODE RS232", "SBUS:DISPlay ON", "SBUS:BASE HEX"})
            Send(command);
        Send("STOP");
        return RowsHolding("RS232", kUartBurst);
    }

    // The decode file's fields as Python's csv module reads them, one row a line, fields
    // joined by a tab.
    static std::vector<std::string> CsvRows(const std::filesystem::path& file)
    {
        const ChildResult read = RunToEnd(
            {kPython, "-c",
             "import csv, sys\n"
             "with open(sys.argv[1], newline='') as f:\n"
             "    for row in csv.reader(f): print('\\t'.join(row))\n",
             file.string()},
            scope_->WorkDir());
        EXPECT_EQ(read.exitCode, 0) << read.err;
        return TextLines(read.out);
    }

    // TMENu, then Save (F4), Storage (F3) and Save (F2), as a user steps through them.
    static void SaveDecodeFile()
    {
        for (const char* key : {"KEY:TMENu", "KEY:F4", "KEY:F3", "KEY:F2"})
            Press(key);
    }

    static void Press(const std::string& key)
    {
        Send(key);
        std::this_thread::sleep_for(kKeySettle);
    }

    inline static bool timeBaseSet_ = false;
};

TEST_F(SerialBusDecodeE2eTest, Rs232RowsAreTheBytesAndStartsSigrokReads)
{
    const std::vector<Row> rows = HoldUartRows();
    const std::vector<uint32_t> values = Values(rows);
    ASSERT_TRUE(Contains(values, kUartBurst));
    // The decoder syncs on the idle line before a burst, so the rows start with a whole one.
    EXPECT_EQ(std::vector<uint32_t>(values.begin(), values.begin() + static_cast<long>(kUartBurst.size())), kUartBurst);
    for (const Row& row : rows)
        EXPECT_EQ(row.type, 1);

    const std::vector<uint32_t> sigrokBytes =
        SigrokValues(Sigrok({"-P", "uart:rx=CH1:baudrate=115200", "-A", "uart=rx-data"}));
    EXPECT_TRUE(Contains(sigrokBytes, values));
    std::vector<double> sigrokStarts;
    for (const std::string& line :
         Sigrok({"-P", "uart:rx=CH1:baudrate=115200", "-A", "uart=rx-start", "--protocol-decoder-samplenum"}))
        sigrokStarts.push_back(std::stod(line.substr(0, line.find('-'))));
    // Every row starts where sigrok sees a start bit, within the row's printed resolution.
    for (const Row& row : rows) {
        const auto nearest = std::min_element(sigrokStarts.begin(), sigrokStarts.end(), [&row](double a, double b) {
            return std::fabs(a - row.ns) < std::fabs(b - row.ns);
        });
        ASSERT_NE(nearest, sigrokStarts.end());
        EXPECT_LE(std::fabs(*nearest - row.ns), row.resolutionNs) << row.ns;
    }

    // The decoder reads the baud rate from its registers: a wrong one reads other bytes.
    Send("RUN");
    Send("SBUS:RS232:BAUDrate 9600");
    Send("STOP");
    const auto deadline = std::chrono::steady_clock::now() + kRowsDeadline;
    std::vector<Row> wrong;
    do {
        std::this_thread::sleep_for(200ms);
        wrong = ParseRows(DataBlock(), "RS232");
    } while (Contains(Values(wrong), kUartBurst) && std::chrono::steady_clock::now() < deadline);
    EXPECT_FALSE(Contains(Values(wrong), kUartBurst));
}

TEST_F(SerialBusDecodeE2eTest, SaveWritesTheRowsAsCsvAndAsksBeforeOverwriting)
{
    ASSERT_EQ(scope_->Simctl({"usb", "insert"}).exitCode, 0);
    ASSERT_TRUE(Contains(Values(HoldUartRows()), kUartBurst));
    const std::filesystem::path file = scope_->Root() / "udisk" / "Storage" / "Decode" / "Decode.csv";
    SaveDecodeFile();
    const auto deadline = std::chrono::steady_clock::now() + kFileDeadline;
    while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(std::filesystem::exists(file));
    std::vector<std::string> rows = CsvRows(file);
    ASSERT_GE(rows.size(), 2 + kUartBurst.size());
    EXPECT_EQ(rows[0], "Decode:RS232");
    EXPECT_EQ(rows[1], "time\tdata");
    const std::vector<std::string> hexFields = {" 0x48", " 0x69", " 0x2c", " 0x22", " 0xd", " 0x90"};
    for (size_t index = 0; index < hexFields.size(); ++index)
        EXPECT_EQ(rows[2 + index].substr(rows[2 + index].find('\t') + 1), hexFields[index]) << index;

    // The same keys again find the file and ask on the "Storage Save" page; nothing is
    // written until Overlay (F2).
    Send("SBUS:BASE ASCII");
    const auto written = std::filesystem::last_write_time(file);
    SaveDecodeFile();
    ScreenTextRig rig;
    ASSERT_TRUE(rig.Loaded());
    const TriggerMenuColumn storageSave = DrawnTriggerMenuColumn(rig, scope_->WorkDir(), kStorageSaveItem);
    EXPECT_TRUE(WaitUntil(
        [&] {
            return TriggerMenuColumnDifferences(DumpScreen(scope_->Root(), scope_->WorkDir() / "screen.png"),
                                                storageSave) == 0;
        },
        kScreenDeadlineMs, 100))
        << "the soft-key column is not the \"Storage Save\" page";
    EXPECT_EQ(std::filesystem::last_write_time(file), written);
    Press("KEY:F2");
    const auto rewritten = std::chrono::steady_clock::now() + kFileDeadline;
    while (std::filesystem::last_write_time(file) == written && std::chrono::steady_clock::now() < rewritten)
        std::this_thread::sleep_for(100ms);
    rows = CsvRows(file);
    ASSERT_GE(rows.size(), 2 + kUartBurst.size());
    // ',' and '"' stay one field each.
    EXPECT_EQ(rows[2 + 2].substr(rows[2 + 2].find('\t') + 1), ",");
    EXPECT_EQ(rows[2 + 3].substr(rows[2 + 3].find('\t') + 1), "\"");
    Send("SBUS:BASE HEX");
}

TEST_F(SerialBusDecodeE2eTest, I2cRowsPairAddressesDataAndAcknowledges)
{
    Bus({"i2c", "ch1", "ch2", "100000", "W50 10 AB; R50 5A!"});
    for (const char* command : {"SBUS:DISPlay ON", "SBUS:BASE HEX", "SBUS:I2C:CLOCk:SOURce CHANnel1",
                                "SBUS:I2C:DATA:SOURce CHANnel2", "SBUS:I2C:ASIZe 7", "SBUS:MODE I2C"})
        Send(command);
    Send("STOP");
    const std::vector<uint32_t> burst = {0x50, 1, 0x10, 1, 0xAB, 1, 0x50, 1, 0x5A, 0};
    const std::vector<Row> rows = RowsHolding("I2C", burst);
    std::vector<std::pair<int, uint32_t>> pairs;
    for (const Row& row : rows)
        pairs.emplace_back(row.type, row.value);
    const std::vector<std::pair<int, uint32_t>> expected = {{3, 0x50}, {2, 1}, {1, 0x10}, {2, 1}, {1, 0xAB},
                                                            {2, 1},    {4, 0x50}, {2, 1}, {1, 0x5A}, {2, 0}};
    ASSERT_TRUE(Contains(pairs, expected));

    // sigrok's reading of the same lines, in the same terms.
    std::vector<std::pair<int, uint32_t>> reference;
    for (const std::string& line :
         Sigrok({"-P", "i2c:scl=CH1:sda=CH2", "-A", "i2c=address-read:address-write:data-read:data-write:ack:nack"})) {
        const std::string text = line.substr(line.find(": ") + 2);
        const size_t colon = text.find(": ");
        const std::string kind = text.substr(0, colon);
        const uint32_t value = colon == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(text.substr(colon + 2), nullptr, 16));
        if (kind == "Address write")
            reference.emplace_back(3, value);
        else if (kind == "Address read")
            reference.emplace_back(4, value);
        else if (kind.starts_with("Data"))
            reference.emplace_back(1, value);
        else if (kind == "ACK")
            reference.emplace_back(2, 1);
        else if (kind == "NACK")
            reference.emplace_back(2, 0);
    }
    EXPECT_TRUE(Contains(reference, expected));
    // sigrok decodes nothing before the first START; a window that opens inside a transfer
    // gives the instrument rows of that transfer's tail.
    const auto firstAddress =
        std::find_if(pairs.begin(), pairs.end(), [](const auto& pair) { return pair.first == 3 || pair.first == 4; });
    EXPECT_TRUE(Contains(reference, std::vector<std::pair<int, uint32_t>>(firstAddress, pairs.end())));
}

TEST_F(SerialBusDecodeE2eTest, SpiRowsAreTheWordsSigrokReads)
{
    // Without a chip select sigrok counts bits on from the window's first clock edge; a 500 µs
    // period puts the window's start, 700 µs before the triggering burst, in a gap.
    Bus({"spi", "ch1", "ch2", "100000", "A5 3C 7E", "width=8", "order=msb", "sample=rising", "period=0.0005"});
    // A fresh instrument reads MOSI as the line carries it.
    EXPECT_EQ(client_->AskLine("SBUS:SPI:MOSI:POLarity?", kBlockWaitMs), "POSitive");
    for (const char* command : {"SBUS:DISPlay ON", "SBUS:BASE HEX", "SBUS:SPI:CLOCk:SOURce CHANnel1",
                                "SBUS:SPI:MOSI:SOURce CHANnel2", "SBUS:SPI:WIDTh 8", "SBUS:SPI:BITorder MSBFirst",
                                "SBUS:SPI:CLOCk:POLarity POSitive", "SBUS:MODE SPI"})
        Send(command);
    Send("STOP");
    const std::vector<uint32_t> burst = {0xA5, 0x3C, 0x7E};
    const std::vector<Row> rows = RowsHolding("SPI", burst);
    ASSERT_TRUE(Contains(Values(rows), burst));
    const std::vector<uint32_t> reference = SigrokValues(
        Sigrok({"-P", "spi:clk=CH1:mosi=CH2:cpol=0:cpha=0:wordsize=8", "-A", "spi=mosi-data"}));
    EXPECT_TRUE(Contains(reference, burst));
    EXPECT_TRUE(Contains(reference, Values(rows)));
}

}  // namespace
