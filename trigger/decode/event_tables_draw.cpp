// The event tables of the decoded bus: eleven rows of the shown list around the selected
// entry, the entry numbers, the highlight bar and the scroll mark.

#include <array>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <span>
#include <string>

#include "framework/draw/keo_draw.h"
#include "trigger/decode/bus_labels.h"
#include "trigger/page/trigger_page.h"

namespace {

namespace type = trigger_type;

constexpr int kLayer = 1;
constexpr int kTableFont = 4;
constexpr int kTitleRow = 88;
constexpr int kPanelRow = 83;
constexpr int kHeaderRow = 111;
constexpr int kFirstRow = 134;
constexpr int kRowHeight = 22;
// The highlight bar starts three pixels above the text row, so that the text sits inside it.
constexpr int kBarRowOffset = -3;
constexpr uint32_t kHeaderColour = 0x00CCCC;
constexpr uint32_t kNumberColour = 0xFFCC00;
constexpr uint32_t kValueColour = 0xFFFFFF;
constexpr uint32_t kErrorColour = 0xE81439;
constexpr uint32_t kBarColour = 0x686666;
constexpr uint32_t kScrollMarkPicture = 184;
constexpr int kScrollMarkRow = 127;
constexpr int kScrollTravel = 138;

// Places the header only. The cells below use their own column numbers in the row callbacks, some
// a few pixels to the right (the CAN "ACK" header is at 573, its value at 578), so moving a column
// means changing both.
struct TableColumn {
    const char* header;
    int headerColumn;
};

// The pixel positions that differ between the tables; the rows are shared constants. The bar width
// is worked out from the picture's column and width, so these must change together.
struct TableLayout {
    const char* title;
    int titleColumn;
    uint32_t picture;
    int pictureColumn;
    int pictureWidth;
    int numberColumn;
    int scrollColumn;
};

// The title is null because this layout serves several buses and its callers pass the title
// themselves. DrawTableFrame draws its title argument, not this field.
constexpr TableLayout kNarrowTable{nullptr, 228, 187, 225, 350, 228, 563};
constexpr TableLayout kCanTable{"Bus: CAN", 88, 191, 85, 560, 88, 633};
constexpr TableLayout kLinTable{"Bus: LIN", 88, 191, 85, 560, 88, 563};

// Writes no leading zeros, so 0x05 gives "5" and zero gives "0". Eight digits and the terminator
// fit the buffer.
std::string Hex(uint32_t value)
{
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%X", value);
    return text.data();
}

// A value as the generic table writes it: the low 16 bits as a signed number in hex or
// decimal, binary digits, or the ASCII label.
std::string TableValue(uint32_t value, const DecodeTextSettings& settings)
{
    std::array<char, 16> text{};
    // Bits above the low 16 are lost for hex and decimal only; the binary and ASCII forms get the
    // full value. With 0xFFFE the decimal text is "-2" and the hex text "0xFFFE".
    const auto low = static_cast<int16_t>(value & 0xFFFFu);
    // Going back through uint16_t stops the sign extension that would otherwise print 0xFFFFFFFE.
    if (settings.base == decode_base::kHex)
        std::snprintf(text.data(), text.size(), "0x%X", static_cast<unsigned>(static_cast<uint16_t>(low)));
    else if (settings.base == decode_base::kDecimal)
        std::snprintf(text.data(), text.size(), "%d", low);
    else if (settings.base == decode_base::kBinary)
        return BinaryDigits(value, settings.binaryDigits);
    else
        return AsciiLabel(value);
    return text.data();
}

// The frame every table shares, the scroll position kept inside its `count` entries; `row`
// writes entry `entry` at screen row `y`.
void DrawTableFrame(keo_draw& drawer, const TableLayout& layout, const char* title, std::span<const TableColumn> columns,
                    int count, int32_t& scroll, const std::function<void(int entry, int y)>& row)
{
    // The panel picture comes first because everything else is drawn over it on the same layer.
    drawer.DrawPicture(kPanelRow, layout.pictureColumn, layout.picture, kLayer);
    drawer.SelectFont(kTableFont);
    drawer.DrawText(kTitleRow, layout.titleColumn, title, kValueColour, kLayer);
    for (const TableColumn& column : columns)
        drawer.DrawText(kHeaderRow, column.headerColumn, column.header, kHeaderColour, kLayer);
    // The reference leads to the scroll position shared by all the tables, so the clamped value is
    // kept. After a switch from a long list to one of 5 entries, a scroll of 9 becomes 4; an empty
    // list sets it to 0.
    scroll = count > 0 ? std::clamp(scroll, 0, count - 1) : 0;
    const EventTableWindow window = EventTableWindowOf(count, scroll);
    for (int r = 0; r < window.rows; ++r) {
        const int y = kFirstRow + r * kRowHeight;
        // The bar is filled before the number and the cells, or it would cover them. In the narrow
        // table it starts at 228 - 3 = 225 and is 350 - 6 - (228 - 225) = 341 pixels wide.
        if (r == window.bar)
            drawer.FillRect(y + kBarRowOffset, layout.numberColumn - 3, layout.pictureWidth - 6 - (layout.numberColumn - layout.pictureColumn),
                            kRowHeight, kBarColour, kLayer);
        const int entry = window.first + r;
        // Entries count from 0 inside the code and from 1 on the screen.
        drawer.DrawText(y, layout.numberColumn, std::to_string(entry + 1).c_str(), kNumberColour, kLayer);
        row(entry, y);
    }
    // The mark appears only when the list is longer than the window. With 100 entries and the last
    // selected it sits at 127 + 99 * 138 / 100 = 263; as scroll stays below count, the full travel
    // is never reached. Multiplying before dividing keeps the integer result from collapsing to 0.
    if (count > kEventTableRows)
        drawer.DrawPicture(kScrollMarkRow + scroll * kScrollTravel / count, layout.scrollColumn, kScrollMarkPicture, kLayer);
}

}  // namespace

// Draws straight from the event rows, without a frame list. A bus that is neither RS232 nor SPI
// gets the bare title "Bus:".
void TaskForTrigger::DrawEventTable(int busType)
{
    static constexpr std::array<TableColumn, 2> kColumns{{{"TIME", 268}, {"DATA", 368}}};
    const char* title = busType == type::kRs232 ? "Bus:RS232" : busType == type::kSpi ? "Bus:SPI" : "Bus:";
    const auto& events = decodeTables_->events;
    const DecodeTextSettings settings = DecodeTextSettingsNow();
    keo_draw& drawer = services_.drawer;
    // The count is capped at the array's size because the callback indexes the rows unchecked.
    // Capturing by reference works since DrawTableFrame runs the callback before it returns.
    DrawTableFrame(drawer, kNarrowTable, title, kColumns, std::min<int>(events.count, static_cast<int>(events.rows.size())), decodeTables_->scroll, [&](int entry, int y) {
        const DecodeEventRow& event = events.rows[static_cast<size_t>(entry)];
        drawer.DrawText(y, 268, EventTableTime(event.start).c_str(), kValueColour, kLayer);
        drawer.DrawText(y, 368, TableValue(event.value, settings).c_str(), kValueColour, kLayer);
    });
}

void TaskForTrigger::DrawI2cEventTable()
{
    static constexpr std::array<TableColumn, 3> kColumns{{{"TIME", 268}, {"DATA", 368}, {"ASK", 478}}};
    const auto& list = decodeTables_->i2c;
    DecodeTextSettings settings = DecodeTextSettingsNow();
    // Fixes the binary form at 8 digits for this table, whatever width the settings carried.
    settings.binaryDigits = 8;
    keo_draw& drawer = services_.drawer;
    DrawTableFrame(drawer, kNarrowTable, "Bus:I2C", kColumns, std::clamp<int>(list.count, 0, static_cast<int>(list.rows.size())), decodeTables_->scroll, [&](int entry, int y) {
        const I2cByteRow& byte = list.rows[static_cast<size_t>(entry)];
        drawer.DrawText(y, 268, EventTableTime(byte.start).c_str(), kValueColour, kLayer);
        drawer.DrawText(y, 368, TableValue(byte.value, settings).c_str(), kValueColour, kLayer);
        // 0 and 1 are the two real answers; kNoAcknowledge (0xFF) fails the test and leaves the
        // cell blank.
        if (byte.acknowledge <= 1)
            drawer.DrawText(y, 488, byte.acknowledge == 0 ? "NASK" : "ASK", kValueColour, kLayer);
    });
}

void TaskForTrigger::DrawCanEventTable()
{
    static constexpr std::array<TableColumn, 6> kColumns{
        {{"TIME", 113}, {"ID", 183}, {"DLC", 293}, {"DATA", 333}, {"CRC", 523}, {"ACK", 573}}};
    // Indexed by the frame's kind, so the order must follow the can_frame_kind values. The first
    // text is empty because data frames do not reach the lookup.
    static constexpr std::array<const char*, 4> kKindTexts{"", "ERROR FRAME", "OVER FRAME", "BIT ERROR"};
    const auto& list = decodeTables_->can;
    keo_draw& drawer = services_.drawer;
    DrawTableFrame(drawer, kCanTable, kCanTable.title, kColumns, std::clamp<int>(list.count, 0, static_cast<int>(list.rows.size())), decodeTables_->scroll, [&](int entry, int y) {
        const CanFrameRow& frame = list.rows[static_cast<size_t>(entry)];
        drawer.DrawText(y, 113, EventTableTime(frame.start).c_str(), kValueColour, kLayer);
        // A frame of another kind shows only its time and its kind in the error colour. The return
        // leaves the callback for this entry, not the whole table.
        if (frame.kind != can_frame_kind::kData) {
            // The cap keeps a kind above 3 inside the array; it reads as the last text.
            drawer.DrawText(y, 183, kKindTexts[std::min<size_t>(frame.kind, kKindTexts.size() - 1)], kErrorColour, kLayer);
            return;
        }
        drawer.DrawText(y, 183, Hex(frame.identifier).c_str(), kValueColour, kLayer);
        drawer.DrawText(y, 298, Hex(frame.lengthCode).c_str(), kValueColour, kLayer);
        std::string data;
        // The bound protects the fixed data array should the count exceed it. Bytes have no
        // leading zero here: 0x05 and 0xA0 give "5  A0  ".
        for (size_t i = 0; i < std::min<size_t>(frame.dataCount, kFrameDataBytes); ++i)
            data += Hex(frame.data[i]) + "  ";
        drawer.DrawText(y, 338, frame.dataCount == 0 ? "REMOTE FRAME" : data.c_str(), kValueColour, kLayer);
        drawer.DrawText(y, 528, Hex(frame.crc).c_str(), kValueColour, kLayer);
        // A 1 is the bad case here and is drawn in the error colour, the reverse of the I2C table,
        // where 1 reads "ASK".
        drawer.DrawText(y, 578, Hex(frame.acknowledge).c_str(), frame.acknowledge == 1 ? kErrorColour : kValueColour, kLayer);
    });
}

void TaskForTrigger::DrawLinEventTable()
{
    static constexpr std::array<TableColumn, 5> kColumns{
        {{"TIME", 128}, {"ID", 198}, {"DATA", 248}, {"CheckSum", 458}, {"Sync", 558}}};
    const auto& list = decodeTables_->lin;
    keo_draw& drawer = services_.drawer;
    DrawTableFrame(drawer, kLinTable, kLinTable.title, kColumns, std::clamp<int>(list.count, 0, static_cast<int>(list.rows.size())), decodeTables_->scroll, [&](int entry, int y) {
        const LinFrameRow& frame = list.rows[static_cast<size_t>(entry)];
        drawer.DrawText(y, 128, EventTableTime(frame.start).c_str(), kValueColour, kLayer);
        drawer.DrawText(y, 198, Hex(frame.identifier).c_str(), kValueColour, kLayer);
        std::string data;
        for (size_t i = 0; i < std::min<size_t>(frame.dataCount, kFrameDataBytes); ++i) {
            // Each byte takes two digits, two spaces and the terminator, 5 of the 8 characters.
            // Unlike the CAN table the digits are padded, so 0x05 gives "05  ".
            std::array<char, 8> byte{};
            std::snprintf(byte.data(), byte.size(), "%02X  ", frame.data[i]);
            data += byte.data();
        }
        drawer.DrawText(y, 248, data.c_str(), kValueColour, kLayer);
        // The error flag changes only the colour; the received checksum is still shown. The sync
        // value below is treated the same way.
        drawer.DrawText(y, 478, Hex(frame.checksum).c_str(), frame.checksumError == 1 ? kErrorColour : kValueColour, kLayer);
        drawer.DrawText(y, 568, Hex(frame.syncValue).c_str(), frame.syncError == 1 ? kErrorColour : kValueColour, kLayer);
    });
}
