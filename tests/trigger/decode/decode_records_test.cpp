// The decoder's record stream into the event table and the frame lists.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/decode_record_layout.h"
#include "trigger/decode/decode_records.h"
#include "trigger/page/trigger_items.h"

namespace {

namespace code = decode_record::code;
namespace event = decode_event;
namespace type = trigger_type;

// Feeds hand-built decoder records through the parser and checks the tables it fills: one event
// list for every bus, plus frame lists for LIN, CAN and I2C. Stream turns Record values into the
// byte form, a two-byte header followed by 16-byte records of four big-endian words, and the
// fixture passes it on with a bus type and sample rate. The tables outlive a single parse, so a
// test can run several and see what each replaces and what it leaves alone.
struct Record {
    uint8_t code;
    int32_t start;
    uint32_t value;
    int32_t end;
    // Only the low 24 bits reach the stream. A test sets another value to make a record the parser
    // must reject.
    uint32_t sync = decode_record::kSync;
};

void PutBe32(std::vector<uint8_t>& out, uint32_t v)
{
    // The highest byte goes first, whatever the byte order of the machine running the test.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

std::vector<uint8_t> Stream(const std::vector<Record>& records)
{
    std::vector<uint8_t> out{0xAA, 0x55};
    for (const Record& r : records) {
        // The sync fills the upper three bytes of the first word and the code the lowest one.
        PutBe32(out, r.sync << 8 | r.code);
        PutBe32(out, static_cast<uint32_t>(r.start));
        PutBe32(out, r.value);
        PutBe32(out, static_cast<uint32_t>(r.end));
    }
    return out;
}

// Owns one set of tables per test. Parse calls within a test share it, so an expected count also
// proves that the previous rows were dropped or kept as intended.
class DecodeRecordsTest : public ::testing::Test {
protected:
    // At the default rate of 1e9 one sample lasts 1 ns, so a record's start and end reappear
    // unchanged as row times.
    void ParseBytes(const std::vector<uint8_t>& stream, int busType = type::kSpi, double rate = 1e9)
    {
        ParseDecodeRecords(stream, busType, rate, *tables_);
    }
    void Parse(const std::vector<Record>& records, int busType = type::kSpi, double rate = 1e9)
    {
        ParseBytes(Stream(records), busType, rate);
    }
    // at() guards against the size of the row storage and not against the count, so a row past the
    // count may hold old content. Check the count first.
    const DecodeEventRow& Row(size_t i) const { return tables_->events.rows.at(i); }

    std::unique_ptr<DecodeTables> tables_ = MakeDecodeTables();
};

TEST_F(DecodeRecordsTest, OnlyValidWholeRecordsBecomeRows)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        int32_t rows;
    };
    std::vector<uint8_t> cutShort = Stream({{code::kData, 1, 2, 3}, {code::kData, 4, 5, 6}});
    // Two records make 2 + 32 = 34 bytes; without the last 6 the second has only 10 of its 16.
    cutShort.resize(cutShort.size() - 6);
    std::vector<uint8_t> tail17 = Stream({{code::kData, 1, 2, 3}});
    // The tail holds one whole record's length of 0xAA, which fails on its sync, and one spare
    // byte that must not be read as the start of another.
    tail17.insert(tail17.end(), 17, 0xAA);
    const std::vector<Case> cases{
        {"one record", Stream({{code::kData, 1, 2, 3}}), 1},
        {"a wrong sync", Stream({{code::kData, 1, 2, 3, 0xAAA55B}}), 0},
        {"a wrong sync between good ones",
         Stream({{code::kData, 1, 2, 3}, {code::kData, 1, 2, 3, 0x123456}, {code::kData, 4, 5, 6}}), 2},
        {"header alone", {0xAA, 0x55}, 0},
        {"a last record cut short", cutShort, 1},
        {"a 17-byte tail", tail17, 1},
    };
    for (const Case& c : cases) {
        ParseBytes(c.stream);
        EXPECT_EQ(tables_->events.count, c.rows) << c.name;
    }
    // A rejected record leaves no gap: the next good one takes row 0.
    ParseBytes(Stream({{code::kData, 1, 2, 3, 0x123456}, {code::kData, 4, 5, 6}}));
    EXPECT_EQ(Row(0).start, 4);
}

TEST_F(DecodeRecordsTest, RawCodesMapToEventTypes)
{
    // The last two codes are unknown to the decoder's list and count as plain data rather than
    // being dropped.
    const std::vector<std::pair<uint8_t, uint8_t>> cases{
        {code::kParityError, event::kFlagged},   {code::kFramingError, event::kFlagged},
        {code::kData, event::kData},             {code::kAcknowledge, event::kAcknowledge},
        {code::kAddressWrite, event::kAddressWrite}, {code::kAddressRead, event::kAddressRead},
        {code::kCanExtendedId, event::kExtendedId},  {code::kIdentifier, event::kIdentifier},
        {code::kCanLength, event::kLength},      {code::kCanCrc, event::kCrc},
        {code::kCanAcknowledge, event::kCanAcknowledge}, {code::kLinChecksumError, event::kChecksumError},
        {code::kLinSyncError, event::kSyncError}, {code::kLinFlaggedId, event::kFlaggedIdentifier},
        {0x55, event::kData},                    {0xFF, event::kData},
    };
    for (const auto& [raw, mapped] : cases)
        EXPECT_EQ(DecodeEventType(raw), mapped) << int{raw};
}

TEST_F(DecodeRecordsTest, TimesAreNanosecondsOfTheSampleRateAndRs232KeepsTheLowByte)
{
    struct Case {
        int busType;
        double rate;
        int32_t start;
        int64_t startNs;
        uint32_t value;
    };
    // Time is samples x 1e9 / rate: 5 samples at 2.5e8 give 20 ns. At 1e-12 the result, 2e30,
    // exceeds 64 bits and must stop at INT64_MAX, since converting such a double to an integer is
    // undefined. At a rate of 1.0 the same sample gives 2e18, which still fits. Starts before the
    // trigger are negative and keep their sign.
    const std::vector<Case> cases{
        {type::kSpi, 1e9, 5, 5, 0x1234},
        {type::kSpi, 2.5e8, 5, 20, 0x1234},
        {type::kI2c, 2.5e8, -3, -12, 0x1234},
        {type::kSpi, 3e8, 1, 3, 0x1234},  // 3.33 ns truncated
        {type::kSpi, 1e-12, 2'000'000'000, INT64_MAX, 0x1234},
        {type::kSpi, 1.0, 2'000'000'000, 2'000'000'000'000'000'000, 0x1234},
        {type::kSpi, 25e6, INT32_MIN, int64_t{INT32_MIN} * 40, 0x1234},
        {type::kRs232, 1e9, 7, 7, 0x34},
    };
    for (const Case& c : cases) {
        Parse({{code::kData, c.start, 0x1234, c.start}}, c.busType, c.rate);
        ASSERT_EQ(tables_->events.count, 1);
        EXPECT_EQ(Row(0).start, c.startNs) << c.rate;
        EXPECT_EQ(Row(0).end, c.startNs) << c.rate;
        EXPECT_EQ(Row(0).value, c.value) << c.busType;
    }
}

TEST_F(DecodeRecordsTest, ASampleRateThatGivesNoTimeKeepsTheTables)
{
    Parse({{code::kData, 1, 0x41, 2}});
    // NaN needs its own case because it fails every ordered comparison, so a test for rate <= 0
    // alone would let it through. The earlier row, 0x41, must survive all three rates.
    for (const double rate : {0.0, -1.0, std::nan("")}) {
        Parse({{code::kData, 1, 0x42, 2}, {code::kData, 3, 0x43, 4}}, type::kSpi, rate);
        EXPECT_EQ(tables_->events.count, 1) << rate;
        EXPECT_EQ(Row(0).value, 0x41u) << rate;
    }
}

TEST_F(DecodeRecordsTest, LinFramesCollectTheirFieldsAndFlags)
{
    // A sync record opens no frame; its value and error flag wait for the identifier that follows.
    // The first frame therefore starts at 10, the identifier's time, and not at 0. In the second,
    // the sync error, the flagged identifier and the checksum error still build one frame, with
    // both error flags set.
    Parse({{code::kLinSync, 0, 0x55, 1},
           {code::kIdentifier, 10, 0x3C, 11},
           {code::kData, 12, 0x01, 13},
           {code::kData, 14, 0x02, 15},
           {code::kLinChecksum, 16, 0xC0, 17},
           {code::kLinSyncError, 20, 0x54, 21},
           {code::kLinFlaggedId, 22, 0x11, 23},
           {code::kLinChecksumError, 24, 0x99, 25}},
          type::kLin);
    ASSERT_EQ(tables_->lin.count, 2);
    const LinFrameRow& first = tables_->lin.rows[0];
    EXPECT_EQ(first.identifier, 0x3C);
    EXPECT_EQ(first.start, 10);
    EXPECT_EQ(first.dataCount, 2);
    EXPECT_EQ(first.data[0], 0x01);
    EXPECT_EQ(first.data[1], 0x02);
    EXPECT_EQ(first.checksum, 0xC0);
    EXPECT_EQ(first.checksumError, 0);
    EXPECT_EQ(first.syncValue, 0x55);
    EXPECT_EQ(first.syncError, 0);
    const LinFrameRow& second = tables_->lin.rows[1];
    EXPECT_EQ(second.identifier, 0x11);
    EXPECT_EQ(second.dataCount, 0);
    EXPECT_EQ(second.checksumError, 1);
    EXPECT_EQ(second.syncError, 1);
}

TEST_F(DecodeRecordsTest, LinFramesStayInsideTheirRoom)
{
    // Nine data bytes for a frame with room for eight: 0 to 7 are kept and the ninth is dropped.
    std::vector<Record> records{{code::kIdentifier, 0, 0x01, 1}};
    for (uint32_t i = 0; i < 9; ++i)
        records.push_back({code::kData, 2, i, 3});
    // A frame without its checksum ends where the next identifier starts.
    records.push_back({code::kIdentifier, 4, 0x02, 5});
    // Must land in the second frame; if the first were still open, the byte would be lost to its
    // full data.
    records.push_back({code::kData, 6, 0xEE, 7});
    for (int frame = 0; frame < 300; ++frame) {
        records.push_back({code::kIdentifier, 10, 0x03, 11});
        records.push_back({code::kLinChecksum, 12, 0, 13});
    }
    Parse(records, type::kLin);
    // Two frames without a checksum and 300 with one make 302, and the list stops at 256.
    ASSERT_EQ(tables_->lin.count, 256);
    EXPECT_EQ(tables_->lin.rows[0].dataCount, 8);
    EXPECT_EQ(tables_->lin.rows[0].data[7], 7);
    EXPECT_EQ(tables_->lin.rows[1].identifier, 0x02);
    EXPECT_EQ(tables_->lin.rows[1].dataCount, 1);
    EXPECT_EQ(tables_->lin.rows[2].identifier, 0x03);
}

TEST_F(DecodeRecordsTest, CanFramesOfEveryKind)
{
    // Twelve records give five rows. Error, overload and bit error records each make a row of
    // their own, while length, data, CRC and acknowledge fill the open frame and the end-of-frame
    // record adds none.
    Parse({{code::kCanErrorFrame, 0, 0, 1},
           {code::kIdentifier, 10, 0x123, 11},
           {code::kCanLength, 12, 2, 13},
           {code::kData, 14, 0xAA, 15},
           {code::kData, 16, 0xBB, 17},
           {code::kCanCrc, 18, 0x1ABCD, 19},
           {code::kCanAcknowledge, 20, 1, 21},
           {code::kCanEndOfFrame, 22, 0x7F, 23},
           // No acknowledge: closed by the next start.
           {code::kCanExtendedId, 30, 0x1FFFFFFF, 31},
           {code::kData, 32, 0x01, 33},
           {code::kCanOverload, 40, 0, 41},
           {code::kCanBitError, 50, 0, 51}},
          type::kCan);
    ASSERT_EQ(tables_->can.count, 5);
    const auto& rows = tables_->can.rows;
    EXPECT_EQ(rows[0].kind, can_frame_kind::kError);
    EXPECT_EQ(rows[1].kind, can_frame_kind::kData);
    EXPECT_EQ(rows[1].identifier, 0x123u);
    EXPECT_EQ(rows[1].lengthCode, 2);
    EXPECT_EQ(rows[1].dataCount, 2);
    EXPECT_EQ(rows[1].data[1], 0xBB);
    // The CRC field keeps 16 bits, so 0x1ABCD is stored as 0xABCD.
    EXPECT_EQ(rows[1].crc, 0xABCD);
    EXPECT_EQ(rows[1].acknowledge, 1);
    EXPECT_EQ(rows[2].identifier, 0x1FFFFFFFu);
    EXPECT_EQ(rows[2].dataCount, 1);
    EXPECT_EQ(rows[3].kind, can_frame_kind::kOverload);
    EXPECT_EQ(rows[3].start, 40);
    EXPECT_EQ(rows[4].kind, can_frame_kind::kBitError);
}

TEST_F(DecodeRecordsTest, CanFramesWithoutAcknowledgeStopAtTheListsEnd)
{
    std::vector<Record> records;
    // With no acknowledge, each identifier has to close the frame before it. This also covers the
    // full list: frames 256 to 299 must neither write past the end nor overwrite row 255, which
    // keeps its own identifier. Ten data bytes a frame again exceed the room for eight.
    for (int frame = 0; frame < 300; ++frame) {
        records.push_back({code::kIdentifier, frame, static_cast<uint32_t>(frame), frame});
        for (uint32_t i = 0; i < 10; ++i)
            records.push_back({code::kData, frame, i, frame});
    }
    Parse(records, type::kCan);
    ASSERT_EQ(tables_->can.count, 256);
    EXPECT_EQ(tables_->can.rows[255].identifier, 255u);
    EXPECT_EQ(tables_->can.rows[255].dataCount, 8);
}

TEST_F(DecodeRecordsTest, I2cEntriesTakeTheAcknowledgeThatFollows)
{
    // Six records make four entries, because an acknowledge is folded into the entry before it.
    // Byte 0x11 is followed directly by a parity error, so it keeps kNoAcknowledge, which a reader
    // can tell from a received 0. The parity error record becomes an entry itself.
    Parse({{code::kAddressWrite, 0, 0x50, 1},
           {code::kAcknowledge, 2, 1, 3},
           {code::kData, 4, 0x10, 5},
           {code::kAcknowledge, 6, 0, 7},
           {code::kData, 8, 0x11, 9},
           {code::kParityError, 10, 0x12, 11}},
          type::kI2c);
    ASSERT_EQ(tables_->i2c.count, 4);
    const auto& rows = tables_->i2c.rows;
    EXPECT_EQ(rows[0].value, 0x50u);
    EXPECT_EQ(rows[0].acknowledge, 1);
    EXPECT_EQ(rows[1].value, 0x10u);
    EXPECT_EQ(rows[1].acknowledge, 0);
    EXPECT_EQ(rows[2].acknowledge, kNoAcknowledge);
    EXPECT_EQ(rows[3].start, 10);
}

TEST_F(DecodeRecordsTest, AParseOfAnotherBusLeavesTheFrameListsAlone)
{
    Parse({{code::kIdentifier, 0, 1, 1}, {code::kLinChecksum, 2, 0, 3}}, type::kLin);
    // An RS232 parse rewrites the event rows but has no frame list of its own, so the LIN frame
    // from the previous parse stays. Code reading a frame list must therefore go by the bus type
    // and not by a count above zero.
    Parse({{code::kData, 0, 1, 1}}, type::kRs232);
    EXPECT_EQ(tables_->lin.count, 1);
    EXPECT_EQ(tables_->events.count, 1);
}

}  // namespace
