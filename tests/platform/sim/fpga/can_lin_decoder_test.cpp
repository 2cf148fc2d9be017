// The CAN and LIN streams through the FPGA's decoder: the frames drawn bit by bit, sliced over
// a window and read back with the settings of the registers.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "bus_records_reader.h"
#include "platform/decode_record_layout.h"
#include "platform/fpga_bus_kinds.h"
#include "platform/fpga_registers.h"
#include "platform/sim/fpga/can_lin_decoder.h"
#include "platform/sim/fpga/can_lin_protocol.h"

namespace {

namespace code = decode_record::code;
using namespace bus_records_reader;
using RowList = std::vector<std::pair<uint8_t, uint32_t>>;

// Draws CAN and LIN bursts, decodes them with register settings built here and compares the
// records as (code, value) rows. Can and Lin fill the registers, and OneBurst parses the stream
// words, slices the line and decodes it, so a case can give the decoder settings that disagree
// with the stream. Where a fault is made by hand, LineOf turns a list of bits into a sliced line
// that goes straight to DecodeCan. The last test leaves the decoder aside and checks how stream
// words are refused, printed and carried through JSON.
constexpr uint16_t kLevelBit = 1u << 10;

FpgaRegisterFile Can(double rate, bool canHigh)
{
    // The register file starts at zero and only the fields the decoder needs are set. At 500000
    // baud the bit time is 200 units of 10 ns, written as 200 << 10 = 0x32000, so the low word
    // gets 0x2000 and the high word 3.
    FpgaRegisterFile r{};
    r[fpga_reg::kBusKind] = bus_kind::kCan;
    r[fpga_reg::kAcquisitionSelect] = 0;
    r[fpga_reg::kBusMode] = canHigh ? kLevelBit : 0;
    SetBitTime(r, rate);
    return r;
}

// version: 0 LIN 1.x, 1 LIN 2.x, 2 either; dataLength 0 reads up to the quiet line.
FpgaRegisterFile Lin(double rate, int version, bool sixBitId = true, int dataLength = 0, bool inverted = false)
{
    FpgaRegisterFile r{};
    r[fpga_reg::kBusKind] = bus_kind::kLin;
    r[fpga_reg::kAcquisitionSelect] = 0;
    r[fpga_reg::kBusMode] = inverted ? kLevelBit : 0;
    // The version sits from bit 4 up and the 6-bit identifier switch is bit 7: version 1 with the
    // switch on gives 1 + 16 + 128 = 145.
    r[fpga_reg::kLinFrame] = static_cast<uint16_t>(1 + version * 16 + (sixBitId ? 128 : 0));
    // Bit 0 turns the fixed data length on and the length starts at bit 1, so a length of 1 gives
    // 3. Without a length bit 0 stays clear.
    r[fpga_reg::kLinFlags] = static_cast<uint16_t>(dataLength > 0 ? 1 + dataLength * 2 : 2);
    // The rate must match the stream's. 19200 baud gives 5208.333 units, stored as 5208 << 10 |
    // 333; the fraction keeps long frames from drifting.
    SetBitTime(r, rate);
    return r;
}

// One burst, from inside the quiet line before it to the quiet line after it.
std::vector<Record> OneBurst(const std::vector<std::string>& words, const FpgaRegisterFile& registers)
{
    const BusStream stream = Stream(words);
    const double bitNs = stream.BitNs();
    // The window opens 15 bit times before the burst and is 30 longer than it, which leaves 15
    // quiet bits at each end. The decoder needs the first stretch to find an idle line and the
    // last to see that the final frame is over.
    return Parse(Decode(stream, registers, -15 * bitNs, static_cast<int64_t>((BusBurstNs(stream) + 30 * bitNs) / kTsNs)));
}

// The rows of one frame's tail: CRC, acknowledge slot, end of frame.
RowList Tail(uint32_t crc, uint32_t nak = 0) { return {{code::kCanCrc, crc}, {code::kCanAcknowledge, nak}, {code::kCanEndOfFrame, 0}}; }

RowList Join(std::initializer_list<RowList> parts)
{
    // The order of the parts is kept, since the tests compare rows in the order they were sent.
    RowList joined;
    for (const RowList& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

TEST(CanDecoderTest, FramesAndTheirFlags)
{
    struct Case {
        const char* what;
        std::vector<std::string> words;
        bool canHigh;
        RowList rows;
    };
    // The CRC values are those of these exact frames, so a change to an identifier, length or data
    // byte needs a new CRC here as well.
    const RowList first = Join({{{code::kIdentifier, 0x123}, {code::kCanLength, 2}, {code::kData, 0xAA}, {code::kData, 0xBB}},
                              Tail(0x2802)});
    // A remote frame carries the length code of the data it asks for, so 2 is followed directly by
    // the CRC.
    const RowList remote = Join({{{code::kIdentifier, 0x7FF}, {code::kCanLength, 2}}, Tail(0x1A41)});
    // The nak, error and overload options name a frame by its number, counted from 1. The frame
    // hit by an error flag has no CRC, acknowledge or end rows, and the frame after it must decode
    // in full.
    const Case cases[] = {
        {"a standard data frame on CAN_L", {"can", "ch1", "500000", "123#AABB", "line=l"}, false, first},
        {"the same on CAN_H", {"can", "ch1", "500000", "123#AABB", "line=h"}, true, first},
        {"an extended identifier",
         {"can", "ch1", "500000", "01ABCDE0#01"},
         false,
         Join({{{code::kCanExtendedId, 0x01ABCDE0}, {code::kCanLength, 1}, {code::kData, 0x01}}, Tail(0x07E6)})},
        {"a remote frame has a length code and no data", {"can", "ch1", "500000", "7FF#R2"}, false, remote},
        {"not acknowledged: the slot stays recessive",
         {"can", "ch1", "125000", "123#AABB; 7FF#R2", "nak=2"},
         false,
         Join({first, {{code::kIdentifier, 0x7FF}, {code::kCanLength, 2}}, Tail(0x1A41, 1)})},
        {"an error flag after the second frame's length code",
         {"can", "ch1", "500000", "123#AABB; 7FF#R2; 123#AABB", "error=2"},
         false,
         Join({first, {{code::kIdentifier, 0x7FF}, {code::kCanLength, 2}, {code::kCanErrorFrame, 0}}, first})},
        {"an overload flag after the first frame",
         {"can", "ch1", "500000", "123#AABB; 7FF#R2", "overload=1"},
         false,
         Join({first, {{code::kCanOverload, 0}}, remote})},
        {"CAN_H read as CAN_L finds no frame", {"can", "ch1", "500000", "123#AABB", "line=h"}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The third word is the stream's rate, so the registers always agree with it. The level is
        // given apart from the words, which lets the last case read CAN_H with CAN_L settings.
        EXPECT_EQ(Rows(OneBurst(c.words, Can(std::stod(c.words[2]), c.canHigh))), c.rows);
    }
}

// Stuff bits lengthen a field by one bit time each: none in an alternating identifier, one
// after every five equal bits counted from the start of frame.
TEST(CanDecoderTest, StuffBitsInsideTheIdentifier)
{
    struct Case {
        const char* payload;
        uint32_t identifier;
        int bitsSent;
    };
    // For 000 the start bit and four zeros make the first five equal bits, and the next five zeros
    // follow the stuff bit, so two are added: 11 + 2 = 13. In 7C5 the five leading ones add a 0,
    // which then counts with the three zeros after it; that makes four, so no second stuff bit
    // follows.
    const Case cases[] = {{"555#", 0x555, 11}, {"000#", 0x000, 13}, {"7FF#FF", 0x7FF, 13}, {"7C5#", 0x7C5, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const std::vector<Record> records = OneBurst({"can", "ch1", "500000", c.payload}, Can(500000, false));
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0].code, code::kIdentifier);
        EXPECT_EQ(records[0].value, c.identifier);
        // A bit lasts 2000 ns or 200 samples, so 13 bits span 2600. The start bit is not part of
        // the identifier's record, or 555 would measure 12 bits.
        EXPECT_NEAR(records[0].end - records[0].start, c.bitsSent * 2000 / kTsNs, 1);
        for (const Record& record : records)
            EXPECT_NE(record.code, code::kCanBitError);
    }
}

// A line drawn from bits as sent: a quiet bus of 12 recessive bits first, 1 recessive.
SlicedLine LineOf(const std::vector<bool>& bits, int64_t samplesPerBit)
{
    // The line starts high and holds the sample numbers at which it changes level.
    SlicedLine line{true, {}};
    bool level = true;
    // The quiet bits come first because the decoder takes a frame start only after an idle bus.
    int64_t at = 12 * samplesPerBit;
    for (const bool bit : bits) {
        // Only changes are stored. At 20 samples per bit, the bits 0 1 1 give toggles at 240 and
        // 260.
        if (bit != level)
            line.toggles.push_back(at);
        level = bit;
        at += samplesPerBit;
    }
    // A list that ends dominant is brought back to recessive, otherwise the line would stay low to
    // the end of the window.
    if (!level)
        line.toggles.push_back(at);
    return line;
}

TEST(CanDecoderTest, CrcAndStuffFailuresAreFlagged)
{
    CanFrame frame;
    frame.identifier = 0x123;
    frame.lengthCode = 2;
    frame.data = {0xAA, 0xBB};
    // The CRC is worked out here from the intact data, so the bit must be turned over after this
    // call.
    std::vector<bool> bits = CanFrameBits(frame);
    // The last data bit turned over: 0xBA arrives under 0xBB's CRC.
    bits[static_cast<size_t>(CanHeaderBits(frame)) + 15] = false;
    // Stuffing follows the change, so the stuff bits fit the altered data and the CRC is the only
    // thing wrong.
    std::vector<bool> sent = StuffCanBits(bits);
    // These bits are added after stuffing because CAN does not stuff the tail; the long recessive
    // run would otherwise gain stuff bits.
    for (const bool bit : {true, false, true, true, true, true, true, true, true, true, true, true})
        sent.push_back(bit);  // delimiter, slot, delimiter, end of frame, intermission
    // 5 Mbaud is 200 ns per bit, or 20 samples of 10 ns. This must agree with the rate given to
    // Can below.
    constexpr int64_t kSamplesPerBit = 20;
    // Of the 30 extra bits, 12 cover the quiet start that LineOf adds and 18 leave an idle line
    // after the frame.
    const int64_t count = static_cast<int64_t>(sent.size() + 30) * kSamplesPerBit;
    std::vector<uint8_t> bytes;
    BusRecordWriter out(bytes);
    DecodeCan(Can(5e6, false), LineOf(sent, kSamplesPerBit), count, 10, out);
    const RowList rows = Rows(Parse(bytes));
    // The checks below index up to row 5, so a shorter result has to stop the test here.
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[3], (std::pair<uint8_t, uint32_t>{code::kData, 0xBA}));
    // The CRC row still carries the value received; the mismatch shows as a separate bit error row
    // after it.
    EXPECT_EQ(rows[4], (std::pair<uint8_t, uint32_t>{code::kCanCrc, 0x2802}));
    EXPECT_EQ(rows[5].first, code::kCanBitError);

    // Six recessive bits inside the identifier break the stuffing.
    std::vector<bool> broken = {false, true, true, true, true, true, true, false, false, true, false};
    // The writer appends to this same vector, so it is emptied to keep the first frame's records
    // out of the second result.
    bytes.clear();
    DecodeCan(Can(5e6, false), LineOf(broken, kSamplesPerBit), count, 10, out);
    // The identifier is dropped once the stuffing breaks: the error is the only row, and no
    // partial value is reported.
    EXPECT_EQ(Rows(Parse(bytes)), (RowList{{code::kCanBitError, 0}}));
}

TEST(CanDecoderTest, AWindowOpeningInsideAFrameWaitsForAQuietBus)
{
    const BusStream stream = Stream({"can", "ch1", "500000", "123#AABB; 7FF#R2"});
    // 20 bit times into the first frame.
    const std::vector<Record> records =
        Parse(Decode(stream, Can(500000, false), 40e3, static_cast<int64_t>(BusBurstNs(stream) / kTsNs)));
    ASSERT_FALSE(records.empty());
    // The rest of the first frame must give no records at all, so the first one seen is the second
    // frame's identifier.
    EXPECT_EQ(records[0].code, code::kIdentifier);
    EXPECT_EQ(records[0].value, 0x7FFu);
}

TEST(LinDecoderTest, FramesChecksumsAndFaults)
{
    struct Case {
        const char* what;
        std::vector<std::string> words;
        FpgaRegisterFile registers;
        RowList rows;
    };
    // Both records come before every identifier in a sound frame, so each frame in a burst repeats
    // them.
    const RowList opening = {{code::kLinBreak, 0}, {code::kLinSync, 0x55}};
    // The classic checksum covers the data alone: 01 + 02 = 03, inverted FC.
    const RowList diagnostic = Join({opening, {{code::kIdentifier, 0x3C}, {code::kData, 0x01}, {code::kData, 0x02},
                                             {code::kLinChecksum, 0xFC}}});
    // Identifier 10 protects as 50; 50 + AA inverted is 05, AA alone inverted 55.
    const RowList enhanced = Join({opening, {{code::kIdentifier, 0x10}, {code::kData, 0xAA}, {code::kLinChecksum, 0x05}}});
    const std::vector<std::string> both = {"lin", "ch1", "19200", "3C: 01 02; 10: AA", "version=2"};
    // The checksum adds carries back in: with the wrong parity, D0 + AA = 17A becomes 7B, inverted
    // 84. That checksum fits the faulty identifier, so only the identifier is flagged. A bad
    // checksum is the right one inverted, 05 to FA. With a data length of 1, the byte 02 is held
    // against FE, the inverse of 01, and fails.
    const Case cases[] = {
        {"version 2: classic for 3C, enhanced otherwise", both, Lin(19200, 1), Join({diagnostic, enhanced})},
        {"version 1 sends classic checksums",
         {"lin", "ch1", "19200", "10: AA", "version=1"},
         Lin(19200, 0),
         Join({opening, {{code::kIdentifier, 0x10}, {code::kData, 0xAA}, {code::kLinChecksum, 0x55}}})},
        {"a version 2 frame read as version 1 fails its checksum, 3C does not",
         both,
         Lin(19200, 0),
         Join({diagnostic, opening, {{code::kIdentifier, 0x10}, {code::kData, 0xAA}, {code::kLinChecksumError, 0x05}}})},
        {"either version takes both", both, Lin(19200, 2), Join({diagnostic, enhanced})},
        {"the protected byte when the 6-bit identifier is off",
         {"lin", "ch1", "19200", "10: AA"},
         Lin(19200, 1, false),
         Join({opening, {{code::kIdentifier, 0x50}, {code::kData, 0xAA}, {code::kLinChecksum, 0x05}}})},
        {"a parity error flags the identifier",
         {"lin", "ch1", "19200", "10: AA", "bad_parity=1"},
         Lin(19200, 1, false),
         Join({opening, {{code::kLinFlaggedId, 0xD0}, {code::kData, 0xAA}, {code::kLinChecksum, 0x84}}})},
        {"a bad sync field",
         {"lin", "ch1", "19200", "10: AA", "bad_sync=1"},
         Lin(19200, 1),
         {{code::kLinBreak, 0}, {code::kLinSyncError, 0x54}, {code::kIdentifier, 0x10}, {code::kData, 0xAA},
          {code::kLinChecksum, 0x05}}},
        {"a bad checksum on the second frame",
         {"lin", "ch1", "19200", "3C: 01 02; 10: AA", "bad_checksum=2"},
         Lin(19200, 1),
         Join({diagnostic, opening, {{code::kIdentifier, 0x10}, {code::kData, 0xAA}, {code::kLinChecksumError, 0xFA}}})},
        {"a wake-up pulse before the burst",
         {"lin", "ch1", "19200", "10: AA", "wakeup"},
         Lin(19200, 1),
         Join({{{code::kLinWakeUp, 0}}, enhanced})},
        {"inverted polarity", {"lin", "ch1", "9600", "10: AA", "polarity=inverted"}, Lin(9600, 1, true, 0, true), enhanced},
        {"a data length of 1 takes the second byte as the checksum",
         {"lin", "ch1", "19200", "3C: 01 02"},
         Lin(19200, 1, true, 1),
         Join({opening, {{code::kIdentifier, 0x3C}, {code::kData, 0x01}, {code::kLinChecksumError, 0x02}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stream's version and the registers' version are set apart, which is how a version 2
        // frame can be read as version 1.
        EXPECT_EQ(Rows(OneBurst(c.words, c.registers)), c.rows);
    }
}

// A window that ends before the frame is known to end keeps its last byte back: it may be the
// checksum.
TEST(LinDecoderTest, AFrameCutByTheWindowKeepsItsLastByteBack)
{
    const BusStream stream = Stream({"lin", "ch1", "19200", "3C: 01 02"});
    const double bit = stream.BitNs();
    // Break and delimiter, sync, identifier, two data bytes, half the checksum.
    const auto count = static_cast<int64_t>((15 + 14 + 4 * 10 + 5) * bit / kTsNs);
    // 01 is reported because another byte follows it. 02 arrived whole, yet nothing after it is
    // complete, so it has to be missing from the rows.
    EXPECT_EQ(Rows(Parse(Decode(stream, Lin(19200, 1), -15 * bit, count))),
              (RowList{{code::kLinBreak, 0}, {code::kLinSync, 0x55}, {code::kIdentifier, 0x3C}, {code::kData, 0x01}}));
}

TEST(LinDecoderTest, FieldsLieWhereTheBitsWere)
{
    const std::vector<Record> records = OneBurst({"lin", "ch1", "19200", "10: AA"}, Lin(19200, 1));
    // An exact count is needed, since the loop below takes every record after the break to be a
    // 10-bit byte.
    ASSERT_EQ(records.size(), 5u);
    // The bit time in samples, about 5208.33, is kept as a fraction so the expected places do not
    // drift over the frame.
    const double bit = 1e9 / 19200 / kTsNs;
    // Break 13 bits and delimiter, then bytes of 10 bits back to back.
    EXPECT_NEAR(records[0].start, 15 * bit, 1);
    EXPECT_NEAR(records[0].end - records[0].start, 14 * bit, 1);
    for (size_t byte = 1; byte < records.size(); ++byte) {
        // The start may be 2 samples off because both this record's start and the break's end are
        // rounded to whole samples.
        EXPECT_NEAR(records[byte].start, records[0].end + 10 * bit * static_cast<double>(byte - 1), 2);
        EXPECT_NEAR(records[byte].end - records[byte].start, 10 * bit, 1);
    }
}

TEST(CanLinStreamTest, RefusesBadWordsAndKeepsTheStream)
{
    BusStream stream = Stream({"can", "ch1", "500000", "123#AABB"});
    // The printed line stands in for the whole stream: each refusal below must leave it unchanged.
    const std::string kept = BusStreamLine(stream);
    EXPECT_EQ(kept, "can ch1 500000 \"123#AABB\" line=l");
    // Each entry breaks one rule. 800 is above the 11-bit limit 7FF, R16 is above the largest
    // length code 15, LIN's 40 is above the 6-bit limit 3F, and nak=2 or bad_sync=2 names a second
    // frame where there is one. Others give an option that belongs to the other bus.
    const std::vector<std::vector<std::string>> refused = {
        {"can", "ch1", "500000", "1234#AA"},
        {"can", "ch1", "500000", "800#AA"},
        {"can", "ch1", "500000", "123#AABBCCDDEEFF001122"},
        {"can", "ch1", "500000", "123#AAB"},
        {"can", "ch1", "500000", "123#R16"},
        {"can", "ch1", "500000", "123AABB"},
        {"can", "ch1", "500000", "123#AA", "nak=2"},
        {"can", "ch1", "500000", "123#AA", "line=x"},
        {"can", "ch1", "500000", "123#AA", "high=5"},
        {"can", "ch1", "500000", "123#AA", "wakeup"},
        {"lin", "ch1", "19200", "40: 01"},
        {"lin", "ch1", "19200", "10:"},
        {"lin", "ch1", "19200", "10: 01 02 03 04 05 06 07 08 09"},
        {"lin", "ch1", "19200", "10 01"},
        {"lin", "ch1", "19200", "10: 01", "version=3"},
        {"lin", "ch1", "19200", "10: 01", "bad_sync=2"},
        {"lin", "ch1", "19200", "10: 01", "polarity=up"},
        {"lin", "ch1", "19200", "10: 01", "nak=1"},
    };
    for (const std::vector<std::string>& words : refused) {
        SCOPED_TRACE(words[3] + (words.size() > 4 ? " " + words[4] : ""));
        // The same stream is passed each time, so a parser that wrote to it before finding the
        // fault would be caught by the next check.
        EXPECT_NE(ParseBusStream(words, stream), "");
        EXPECT_EQ(BusStreamLine(stream), kept);
    }
    // Every word given comes back, so board.json keeps what simctl set.
    const std::vector<std::string> lin = {"lin", "ext", "19200", "3C: 01 02;", "10: AA", "version=1", "polarity=inverted",
                                          "wakeup", "bad_checksum=2", "bad_parity=1", "bad_sync=2", "period=0.1"};
    // The frame list is split over two words here and must come back as one quoted text.
    ASSERT_EQ(ParseBusStream(lin, stream), "");
    const std::string line = BusStreamLine(stream);
    // The levels low=0 and high=3.3 were not given and appear as defaults. The options are printed
    // in a fixed order, not in the order they were typed.
    EXPECT_EQ(line, "lin ext 19200 \"3C: 01 02; 10: AA\" low=0 high=3.3 version=1 polarity=inverted wakeup period=0.1 "
                    "bad_checksum=2 bad_parity=1 bad_sync=2");
    BusStream read;
    // A fresh stream is read from the JSON, so nothing left over from the parsed one can hide a
    // lost option.
    ASSERT_EQ(ReadBusStream(BusStreamJson(stream), read), "");
    EXPECT_EQ(BusStreamLine(read), line);
}

}  // namespace
