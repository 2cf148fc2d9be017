// The decoded rows as CSV lines and reply lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trigger/decode/decode_export.h"
#include "trigger/page/trigger_items.h"

namespace {

namespace base = decode_base;
namespace type = trigger_type;

// Checks the two text forms of a decoded row, the CSV line for a file and the shorter line for a
// reply, together with their headers and the size-limited reply built from both. The bus type,
// base and digit count in the settings decide how a value is written, while the start time alone
// supplies the time column. Both forms are compared on the same rows, since they differ in time
// format and hex digits.
struct LineCase {
    int busType;
    int base;
    // A minimum and not a limit: 0x1FF with 8 digits still prints all nine ones.
    int binaryDigits;
    int64_t start;
    uint32_t value;
    const char* csv;
    const char* reply;
};

TEST(DecodeExportTest, RowsBecomeLinesOfTheirBaseAndTimeRange)
{
    // SPI values are signed here: hex 0x8000 is widened from 16 bits to 0xffff8000 in the CSV line
    // but stays 8000 in the reply, and 0xFFFFFFFF in decimal is -1. In ASCII a comma is quoted and
    // a quote is doubled inside quotes, so that each stays one CSV field. Codes from 0x80 up give
    // a star.
    const std::vector<LineCase> cases{
        {type::kRs232, base::kHex, 8, 2'500'000, 0x41, "2.5ms, 0x41\n", "2.5ms,41,1\n"},
        {type::kRs232, base::kHex, 8, 500, 0x41, "500.0ns, 0x41\n", "500ns,41,1\n"},
        {type::kSpi, base::kHex, 8, 500, 0x8000, "500.0ns, 0xffff8000\n", "500ns,8000,1\n"},
        {type::kSpi, base::kDecimal, 8, 1'500'000'000, 300, "1.5s,300\n", "1.5s,300,1\n"},
        {type::kSpi, base::kDecimal, 8, 1500, 0xFFFFFFFF, "1.5us,-1\n", "1.5us,-1,1\n"},
        {type::kRs232, base::kBinary, 8, 0, 0x41, "0.0ns,01000001\n", "0ns,01000001,1\n"},
        {type::kSpi, base::kBinary, 12, 0, 0xABC, "0.0ns,101010111100\n", "0ns,101010111100,1\n"},
        {type::kSpi, base::kBinary, 8, 0, 0x1FF, "0.0ns,111111111\n", "0ns,111111111,1\n"},
        {type::kRs232, base::kAscii, 8, 0, 0x0D, "0.0ns,CR\n", "0ns,CR,1\n"},
        {type::kRs232, base::kAscii, 8, 0, 0x7F, "0.0ns,DEL\n", "0ns,DEL,1\n"},
        {type::kRs232, base::kAscii, 8, 0, 0x90, "0.0ns,*\n", "0ns,*,1\n"},
        {type::kRs232, base::kAscii, 8, 0, 0xFF80, "0.0ns,*\n", "0ns,*,1\n"},
        {type::kRs232, base::kAscii, 8, 0, 0, "0.0ns,\n", "0ns,,1\n"},
        {type::kRs232, base::kAscii, 8, 0, 'H', "0.0ns,H\n", "0ns,H,1\n"},
        {type::kRs232, base::kAscii, 8, 0, ',', "0.0ns,\",\"\n", "0ns,\",\",1\n"},
        {type::kRs232, base::kAscii, 8, 0, '"', "0.0ns,\"\"\"\"\n", "0ns,\"\"\"\",1\n"},
        {type::kRs232, base::kHex, 8, -500, 0x41, "-500.0ns, 0x41\n", "-500ns,41,1\n"},
    };
    for (const LineCase& c : cases) {
        const DecodeTextSettings settings{c.busType, c.base, c.binaryDigits};
        const DecodeEventRow row{.start = c.start, .end = c.start, .sync = 0xAAA55A, .value = c.value, .type = 1};
        EXPECT_EQ(DecodeCsvLine(row, settings), c.csv) << c.value;
        EXPECT_EQ(DecodeReplyLine(row, settings), c.reply) << c.value;
    }
}

TEST(DecodeExportTest, HeadersNameTheBus)
{
    EXPECT_EQ(DecodeCsvHeader(type::kRs232), "Decode:RS232\ntime,data\n");
    EXPECT_EQ(DecodeCsvHeader(type::kLin), "Decode:LIN\ntime,data\n");
    // A trigger type without a decoder gets no bus name, only the column line.
    EXPECT_EQ(DecodeCsvHeader(type::kEdge), "time,data\n");
    EXPECT_EQ(DecodeReplyHeader(type::kI2c), "I2C\nTIME,DATA,CHECK\n");
    EXPECT_EQ(DecodeReplyHeader(type::kPattern), "TIME,DATA,CHECK\n");
}

TEST(DecodeExportTest, TheReplyHoldsOnlyWholeLinesWithinItsLimit)
{
    const std::vector<DecodeEventRow> rows(1000, DecodeEventRow{.start = 100, .end = 200, .sync = 0xAAA55A, .value = 0x41, .type = 1});
    const DecodeTextSettings settings{type::kRs232, base::kHex, 8};
    const std::string whole = BuildDecodeDataText(rows, settings, 1'000'000);
    EXPECT_EQ(whole, DecodeReplyHeader(type::kRs232) + [&] {
        std::string lines;
        for (size_t i = 0; i < rows.size(); ++i)
            lines += "100ns,41,1\n";
        return lines;
    }());
    // The header takes 22 characters and a row 11, so seven rows reach 99; an eighth would make
    // 110. The reply stops there instead of cutting a line, so a reader can rely on a final
    // newline.
    const std::string cut = BuildDecodeDataText(rows, settings, 100);
    EXPECT_LE(cut.size(), 100u);
    EXPECT_EQ(cut.back(), '\n');
    EXPECT_EQ(cut.size(), DecodeReplyHeader(type::kRs232).size() + 7 * std::string("100ns,41,1\n").size());
}

TEST(DecodeExportTest, ControlNamesCoverTheLowCodesAndDelete)
{
    EXPECT_EQ(AsciiControlName(1), "SOH");
    EXPECT_EQ(AsciiControlName(31), "US");
    EXPECT_EQ(AsciiControlName(127), "DEL");
    // Code 0 has no name, which agrees with the empty data field in the line cases. 65 is a
    // printable character and stands for itself.
    EXPECT_EQ(AsciiControlName(0), "");
    EXPECT_EQ(AsciiControlName(65), "");
}

}  // namespace
