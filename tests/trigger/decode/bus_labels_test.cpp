// The bus line's segment colours and labels, the table times and the table window.

#include <gtest/gtest.h>

#include <vector>

#include "trigger/decode/bus_labels.h"
#include "trigger/decode/decode_export.h"
#include "trigger/decode/decode_tables.h"

namespace {

namespace ev = decode_event;
namespace base = decode_base;

// Checks the pure functions behind the bus line and the event table: a decoded event's type, cell
// width, number base and value select its label and font, and its type and value select its
// colour. Further tests cover the unit of the table's times and which entries the table shows for
// a scroll position. Each test runs literal inputs against literal results, so a changed width
// limit or colour shows up here.
struct LabelCase {
    uint8_t type;
    int width;
    int base;
    uint32_t value;
    const char* text;
    int font;
};

TEST(BusLabels, LabelsFollowTypeWidthAndBase)
{
    // Labels shorten as the cell narrows. The same extended identifier has its long name at width
    // 211, the short one at 120 and the bare number at 119. Types differ at the narrow end: a
    // number may stay although it is too wide, shrink to an "x" in the small font, or vanish, as
    // the error frame does at 30.
    const std::vector<LabelCase> cases{
        {ev::kExtendedId, 120, base::kHex, 0x1ABCDE, "E_ID:0x1ABCDE", kBusLabelFont},
        {ev::kExtendedId, 211, base::kHex, 0x1ABCDE, "E_identifier:0x1ABCDE", kBusLabelFont},
        {ev::kExtendedId, 119, base::kHex, 0x1ABCDE, "0x1ABCDE", kBusLabelFont},
        {ev::kIdentifier, 110, base::kHex, 0x123, "ID:0x123", kBusLabelFont},
        {ev::kIdentifier, 170, base::kDecimal, 291, "identifier:291", kBusLabelFont},
        {ev::kIdentifier, 20, base::kHex, 0x123, "0x123", kBusLabelFont},  // wider than its cell, kept
        {ev::kLength, 90, base::kHex, 2, "DLC:0x2", kBusLabelFont},
        {ev::kCrc, 120, base::kBinary, 5, "CRC:00000101", kBusLabelFont},
        {ev::kChecksum, 180, base::kHex, 0xFC, "Checksum:0xFC", kBusLabelFont},
        {ev::kAddressRead, 200, base::kBinary, 0x50, "01010000", kBusLabelFont},
        {ev::kAddressWrite, 200, base::kHex, 0x50, "A[W]:0x50", kBusLabelFont},
        {ev::kAddressWrite, 30, base::kHex, 0x50, "x", kBusLabelSmallFont},
        {ev::kData, 60, base::kAscii, 0x41, "A", kBusLabelFont},
        {ev::kData, 60, base::kAscii, 0x0D, "CR", kBusLabelFont},
        {ev::kData, 60, base::kAscii, 0x90, "*", kBusLabelFont},
        {ev::kData, 20, base::kHex, 0xABCD, "x", kBusLabelSmallFont},
        {ev::kAcknowledge, 20, base::kHex, 0, "N", kBusLabelFont},
        {ev::kAcknowledge, 60, base::kHex, 1, "ASK", kBusLabelFont},
        {ev::kErrorFrame, 100, base::kHex, 0, "Error Frame", kBusLabelFont},
        {ev::kErrorFrame, 31, base::kHex, 0, "E/F", kBusLabelFont},
        {ev::kErrorFrame, 30, base::kHex, 0, "", kBusLabelFont},
        {ev::kCanAcknowledge, 41, base::kHex, 0, "ACK", kBusLabelFont},
        {ev::kCanAcknowledge, 40, base::kHex, 0, "", kBusLabelFont},
        {ev::kBreak, 36, base::kHex, 0, "B", kBusLabelFont},
    };
    for (const LabelCase& c : cases) {
        // The 8 is the binary digit count: value 5 in binary comes out padded as 00000101.
        const BusLabel label = LabelBusEvent(c.type, c.width, c.base, 8, c.value);
        EXPECT_EQ(label.text, c.text) << int(c.type) << " at " << c.width;
        EXPECT_EQ(label.font, c.font) << int(c.type) << " at " << c.width;
        EXPECT_EQ(label.rowOffset, c.font == kBusLabelSmallFont ? -5 : 0);
    }
}

TEST(BusLabels, ColoursByTypeAndTheAcknowledgeTakesThePreviousOne)
{
    struct Case {
        uint8_t type;
        uint32_t value;
        uint32_t colour;
    };
    // The third argument, 0x123456, stands for the previous segment's colour. Only the CAN
    // acknowledge with value 0 returns it, and the unlisted type 99 falls back to white.
    for (const Case& c : {Case{ev::kFlagged, 0, 0xE81439}, Case{ev::kData, 0, 0xFFFFFF}, Case{ev::kAcknowledge, 1, 0xE81439},
                          Case{ev::kAcknowledge, 0, 0xDC66E6}, Case{ev::kIdentifier, 0, 0xE4E864},
                          Case{ev::kLength, 0, 0xDC66E6}, Case{ev::kFrameData, 0, 0x0066CC},
                          Case{ev::kCanAcknowledge, 1, 0xE81439}, Case{ev::kCanAcknowledge, 0, 0x123456},
                          Case{ev::kBreak, 0, 0x8820DE}, Case{ev::kChecksumError, 0, 0xA50000}, Case{99, 0, 0xFFFFFF}})
        EXPECT_EQ(BusEventColour(c.type, c.value, 0x123456), c.colour) << int(c.type);
}

TEST(BusLabels, TableTimesChangeUnitAboveEachThousand)
{
    EXPECT_EQ(EventTableTime(999), "999ns");
    // 1001 ns is 1.001 us, shown with one decimal; plain nanoseconds have none.
    EXPECT_EQ(EventTableTime(1001), "1.0us");
    EXPECT_EQ(EventTableTime(2'500'000), "2.5ms");
    EXPECT_EQ(EventTableTime(1'500'000'000), "1.5s");
}

TEST(BusLabels, TheTableWindowFollowsTheScrollPositionInsideItsEntries)
{
    struct Case {
        int count;
        int scroll;
        int first;
        int rows;
        // Row of the selection bar counted from the window's first row, or -1 when the table is
        // empty.
        int bar;
    };
    // The window holds at most 11 rows and the position is first held to the last entry. For 256
    // entries, 639,999 becomes 255; the bar sits on row 10, so the window starts at 255 - 10 =
    // 245. Position 3 needs no shift, so the window starts at 0 and the bar is on row 3.
    for (const Case& c : {Case{25, 15, 5, 11, 10}, Case{25, 3, 0, 11, 3}, Case{3, 2, 0, 3, 2},
                          // a position left over from a longer table stays inside this one
                          Case{256, 639'999, 245, 11, 10}, Case{3, 20, 0, 3, 2}, Case{0, 5, 0, 0, -1}}) {
        const EventTableWindow window = EventTableWindowOf(c.count, c.scroll);
        EXPECT_EQ(window.first, c.first) << c.count << "/" << c.scroll;
        EXPECT_EQ(window.rows, c.rows) << c.count << "/" << c.scroll;
        EXPECT_EQ(window.bar, c.bar) << c.count << "/" << c.scroll;
        // A window reaching past the count would show rows that do not belong to the current
        // table.
        EXPECT_LE(window.first + window.rows, c.count);
    }
}

}  // namespace
