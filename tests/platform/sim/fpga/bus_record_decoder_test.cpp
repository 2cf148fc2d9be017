// The simulated bus streams through the FPGA's bus decoder: each stream drawn on its lines,
// sliced over a window of samples and decoded with the settings the registers hold, as a
// deep read-out delivers it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/decode_record_layout.h"
#include "platform/fpga_bus_kinds.h"
#include "platform/fpga_registers.h"
#include "platform/sim/fpga/bus_record_decoder.h"
#include "platform/sim/fpga/sim_signals.h"
#include "bus_records_reader.h"

namespace {

namespace code = decode_record::code;
using namespace bus_records_reader;

// Each test turns a textual stream description into a BusStream, decodes a window of it with
// registers built by Uart, I2c or Spi, and compares the parsed records with the payload. The
// stream and the registers are set separately, so a test can make them disagree. Windows are given
// as a start in nanoseconds relative to the burst and a length in samples, hence the divisions by
// kTsNs. The last test covers the parser of the descriptions alone.
FpgaRegisterFile Uart(double baud, int dataBits, int parity, bool msbFirst, int stopBits = 1)
{
    FpgaRegisterFile r{};
    r[fpga_reg::kBusKind] = bus_kind::kRs232;
    r[fpga_reg::kTriggerSource] = 0;
    SetBitTime(r, baud);
    // Bit 1 stands for least significant bit first, bit 2 for two stop bits, and the parity starts
    // at bit 8: 0 none, 1 odd, 2 even. Even parity with the least significant bit first and one
    // stop bit gives 0x203.
    r[fpga_reg::kBusMode] = static_cast<uint16_t>(1 | (msbFirst ? 0 : 2) | (stopBits == 2 ? 4 : 0) | parity << 8);
    r[fpga_reg::kRs232Data] = static_cast<uint16_t>(dataBits);
    return r;
}

// Packs two line numbers into one register, 0 in the low bits and 1 from bit 5, to match streams
// drawn on ch1 and ch2.
FpgaRegisterFile I2c()
{
    FpgaRegisterFile r{};
    r[fpga_reg::kBusKind] = bus_kind::kI2c;
    r[fpga_reg::kI2cFields] = 0 | 1 << 5;
    return r;
}

// Builds the settings for a data and clock pair on the first two lines. The width starts at bit 1
// and bit 15 selects most significant bit first, so 8 bits in that order give 0x8010.
FpgaRegisterFile Spi(int width, bool msbFirst, bool rising, uint32_t idleSamples)
{
    FpgaRegisterFile r{};
    r[fpga_reg::kBusKind] = bus_kind::kSpi;
    r[fpga_reg::kSpiFields] = 0 | 1 << 2;
    r[fpga_reg::kSpiMode] = static_cast<uint16_t>(width << 1 | (msbFirst ? 1 << 15 : 0));
    r[fpga_reg::kSpiCount] = static_cast<uint16_t>((rising ? 1 : 0) | 2);
    // The idle time is a 32-bit count split over two registers; the 1'000'000'000 used below needs
    // the high word too.
    r[fpga_reg::kBusSecondTimingLow] = static_cast<uint16_t>(idleSamples);
    r[fpga_reg::kBusSecondTimingLow + 2] = static_cast<uint16_t>(idleSamples >> 16);
    return r;
}

TEST(BusRecordDecoderTest, UartCharactersAndTheirFaults)
{
    struct Case {
        const char* what;
        std::vector<std::string> words;
        FpgaRegisterFile registers;
        std::vector<uint8_t> codes;
        std::vector<uint32_t> values;
    };
    // A character with a parity or framing error still delivers its value, and only its code
    // changes. Empty codes mark the case where the decoder's baud rate differs from the stream's.
    const Case cases[] = {
        {"8N1, least significant bit first", {"uart", "ch1", "115200", "48 69 2C"}, Uart(115200, 8, 0, false),
         {code::kData, code::kData, code::kData}, {0x48, 0x69, 0x2C}},
        {"even parity broken on the second byte",
         {"uart", "ch1", "115200", "48 69 2C", "parity=even", "parity_error=2"}, Uart(115200, 8, 2, false),
         {code::kData, code::kParityError, code::kData}, {0x48, 0x69, 0x2C}},
        {"odd parity, all sound", {"uart", "ch1", "9600", "01 03", "parity=odd"}, Uart(9600, 8, 1, false),
         {code::kData, code::kData}, {0x01, 0x03}},
        {"a framing error on the first byte", {"uart", "ch1", "115200", "55 AA", "framing_error=1"},
         Uart(115200, 8, 0, false), {code::kFramingError, code::kData}, {0x55, 0xAA}},
        {"7 bits, most significant first, two stop bits",
         {"uart", "ch1", "57600", "41 7F", "bits=7", "order=msb", "stop=2"}, Uart(57600, 7, 0, true, 2),
         {code::kData, code::kData}, {0x41, 0x7F}},
        {"the decoder reads its own settings: a wrong baud rate reads other bytes",
         {"uart", "ch1", "115200", "48 69 2C"}, Uart(9600, 8, 0, false), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BusStream stream = Stream(c.words);
        // At 115200 baud a bit lasts about 8680.6 ns. The window below starts 15 bits before the
        // burst and is 17 bits longer than it, so it ends two bits after the last character.
        const double bitNs = 1e9 / stream.rateHz;
        // From inside the gap before a burst (a frame of idle line syncs the decoder) to just
        // after that burst.
        const std::vector<Record> records =
            Parse(Decode(stream, c.registers, -15 * bitNs, static_cast<int64_t>((BusBurstNs(stream) + 17 * bitNs) / kTsNs)));
        // What a wrong baud rate yields is not pinned down, only that it is not the sent bytes.
        // Skipping the rest also avoids indexing records that may be empty.
        if (c.codes.empty()) {
            EXPECT_NE(Values(records), (std::vector<uint32_t>{0x48, 0x69, 0x2C}));
            continue;
        }
        std::vector<uint8_t> codes;
        for (const Record& record : records)
            codes.push_back(record.code);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(Values(records), c.values);
        // This must stop the test, since the lines below index the first record.
        ASSERT_FALSE(records.empty());
        // The first start bit begins 15 bit times into the window.
        EXPECT_NEAR(records[0].start, 15 * bitNs / kTsNs, 1);
        // A record spans the whole frame from start bit to last stop bit: 1 + 8 + 0 + 1 = 10 bits
        // for 8N1, and 11 with parity.
        const int frameBits = 1 + stream.dataBits + (stream.parity != UartParity::None ? 1 : 0) + stream.stopBits;
        EXPECT_NEAR(records[0].end - records[0].start, frameBits * bitNs / kTsNs, 1);
    }
}

TEST(BusRecordDecoderTest, OnlyWholeEventsInsideTheWindow)
{
    const BusStream stream = Stream({"uart", "ch1", "115200", "48 69 2C"});
    const double bitNs = 1e9 / stream.rateHz;
    const FpgaRegisterFile registers = Uart(115200, 8, 0, false);
    // Ten bits make one 8N1 character. The second window below ends 2.5 characters into the burst,
    // so only two are whole.
    const double frameNs = 10 * bitNs;
    // Opening inside the first character: no misread middle; the characters after it follow
    // without an idle stretch, so the decoder waits for the next burst.
    EXPECT_EQ(Values(Parse(Decode(stream, registers, 0.35 * frameNs, static_cast<int64_t>(BusBurstNs(stream) / kTsNs)))),
              (std::vector<uint32_t>{}));
    // Closing inside the third character.
    EXPECT_EQ(Values(Parse(Decode(stream, registers, -15 * bitNs, static_cast<int64_t>((15 * bitNs + 2.5 * frameNs) / kTsNs)))),
              (std::vector<uint32_t>{0x48, 0x69}));
    // A window of no samples yields no bytes at all.
    EXPECT_TRUE(Decode(stream, registers, 0, 0).empty());
}

TEST(BusRecordDecoderTest, I2cAddressesDataAndAcknowledges)
{
    struct Case {
        const char* what;
        std::string transfers;
        std::vector<std::pair<uint8_t, uint32_t>> rows;
    };
    // An acknowledge row holds 1 when the byte was answered and 0 where the transfer text has an
    // exclamation mark. The 10-bit address takes two bytes on the bus, yet comes out as one
    // address row with one acknowledge. Start and stop conditions give no rows, so the two
    // transfers of the first case simply follow each other.
    const Case cases[] = {
        {"a write and a read not acknowledged at its end", "W50 10 AB; R50 5A!",
         {{code::kAddressWrite, 0x50}, {code::kAcknowledge, 1}, {code::kData, 0x10}, {code::kAcknowledge, 1},
          {code::kData, 0xAB}, {code::kAcknowledge, 1}, {code::kAddressRead, 0x50}, {code::kAcknowledge, 1},
          {code::kData, 0x5A}, {code::kAcknowledge, 0}}},
        {"a 10-bit address", "W2A5 01", {{code::kAddressWrite, 0x2A5}, {code::kAcknowledge, 1}, {code::kData, 0x01}, {code::kAcknowledge, 1}}},
        {"an address nobody answers", "W7F!", {{code::kAddressWrite, 0x7F}, {code::kAcknowledge, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // At 100 kHz a clock period is 10 µs. The window opens 5 µs before the burst and closes 5
        // µs after it, leaving idle line on both sides of the transfers.
        const BusStream stream = Stream({"i2c", "ch1", "ch2", "100000", c.transfers});
        const std::vector<Record> records =
            Parse(Decode(stream, I2c(), -5e3, static_cast<int64_t>((BusBurstNs(stream) + 10e3) / kTsNs)));
        EXPECT_EQ(Rows(records), c.rows);
    }
}

TEST(BusRecordDecoderTest, SpiWordsRealignAfterAnIdleGap)
{
    const BusStream stream = Stream({"spi", "ch1", "ch2", "100000", "A5 3C 7E", "width=8"});
    const double bitNs = 1e9 / stream.rateHz;
    // A burst and its gap are taken as one period. Two periods are decoded so that, after opening
    // inside one burst, the window still holds the next one whole.
    const double periodNs = BusBurstNs(stream) + 20 * bitNs;
    const auto count = static_cast<int64_t>(2 * periodNs / kTsNs);
    // Opening after the first three bits: those five bits are no word; the burst gap, as long
    // as the idle time or, with the idle time of a second, as ten clock periods, restarts.
    for (const uint32_t idleSamples : {static_cast<uint32_t>(5 * bitNs / kTsNs), 1'000'000'000u}) {
        SCOPED_TRACE(idleSamples);
        const std::vector<uint32_t> values = Values(Parse(Decode(stream, Spi(8, true, true, idleSamples), 4 * bitNs, count)));
        // The remains of the first burst may add words in front, so only the last three are
        // compared; with fewer than three, the iterator arithmetic below would leave the vector.
        ASSERT_GE(values.size(), 3u);
        EXPECT_EQ(std::vector<uint32_t>(values.end() - 3, values.end()), (std::vector<uint32_t>{0xA5, 0x3C, 0x7E}));
    }
    // Least significant bit first reads every word mirrored.
    const std::vector<uint32_t> mirrored =
        Values(Parse(Decode(stream, Spi(8, false, true, static_cast<uint32_t>(5 * bitNs / kTsNs)), -bitNs, count / 2)));
    // A5, 3C and 7E each read the same from either end (10100101, 00111100, 01111110), so the
    // mirrored words equal the sent ones. This window opens one bit before the burst and spans a
    // single period.
    EXPECT_EQ(mirrored, (std::vector<uint32_t>{0xA5, 0x3C, 0x7E}));
}

TEST(BusStreamTest, RefusesBadWordsAndKeepsTheStream)
{
    BusStream stream = Stream({"uart", "ch1", "9600", "41"});
    // The rows cover values too wide for their word, an unknown input, a zero rate, options that
    // do not belong to the kind or lack their parity, one input used for both lines, a transfer
    // that is neither W nor R, an address above 10 bits, a period shorter than the burst, widths
    // that are huge or not a number, an unknown bus, and a low level above the high one.
    const std::vector<std::vector<std::string>> refused = {
        {"uart", "ch1", "9600", "1FF"},
        {"uart", "line", "9600", "41"},
        {"uart", "ch1", "0", "41"},
        {"uart", "ch1", "9600", "41", "bits=9"},
        {"uart", "ch1", "9600", "41", "parity_error=1"},
        {"uart", "ch1", "9600", "41", "width=8"},
        {"i2c", "ch1", "ch1", "100000", "W50"},
        {"i2c", "ch1", "ch2", "100000", "X50 10"},
        {"i2c", "ch1", "ch2", "100000", "W800"},
        {"spi", "ch1", "ch2", "100000", "1FF", "width=8"},
        {"spi", "ch1", "ch2", "100000", "A5", "period=0.000001"},
        {"spi", "ch1", "ch2", "100000", "A5", "width=9999999942"},
        {"spi", "ch1", "ch2", "100000", "A5", "width=nan"},
        {"can", "ch1", "9600", "41"},
        {"uart", "ch1", "9600", "41", "low=3", "high=1"},
    };
    // The same stream object goes through every refusal, so a change left by one row would show in
    // the comparison for that row.
    for (const std::vector<std::string>& words : refused) {
        SCOPED_TRACE(words[3]);
        EXPECT_NE(ParseBusStream(words, stream), "");
        // The line also spells out the defaults that the four words left open, such as 8 bits, no
        // parity and one stop bit.
        EXPECT_EQ(BusStreamLine(stream), "uart ch1 9600 \"41\" bits=8 parity=none stop=1 idle=high order=lsb low=0 high=3.3");
    }
    // A payload split at its spaces, as the control socket hands it over, reads as one.
    const std::vector<std::string> split = {"i2c", "ch1", "ch2", "100000", "W50", "10;", "R50", "5A!", "high=5"};
    // An accepted description replaces the stream, kind and options included; nothing of the UART
    // settings remains in the line below.
    EXPECT_EQ(ParseBusStream(split, stream), "");
    EXPECT_EQ(BusStreamLine(stream), "i2c ch1 ch2 100000 \"W50 10; R50 5A!\" low=0 high=5");
}

}  // namespace
