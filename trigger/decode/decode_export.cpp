/*
 * Formats decoded events as text lines for the CSV file and for the reply. Both run the same way:
 * BusLine starts the header, then TimeField and DataField write each event, with a flag choosing
 * between the file's and the reply's notation. Reply lines also carry the event type as a third
 * field, and BuildDecodeDataText strings header and lines together up to a byte limit.
 */
#include "trigger/decode/decode_export.h"

#include <array>
#include <bit>
#include <cinttypes>
#include <cstdio>

#include "trigger/page/trigger_items.h"

namespace {

// Indexed by the code itself, so the order is fixed. Entry 0 is empty, which callers read as
// having no name.
constexpr std::array<std::string_view, 32> kControlNames{
    "",    "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",
};
constexpr uint32_t kDelete = 127;
// Indexed by the distance from trigger_type::kFirstBus, so the order has to follow the trigger
// types.
constexpr std::array<std::string_view, 5> kBusNames{"RS232", "I2C", "SPI", "CAN", "LIN"};

constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kMillisecond = 1'000'000;
constexpr int64_t kMicrosecond = 1000;

std::string_view BusName(int busType)
{
    const int index = busType - trigger_type::kFirstBus;
    return index >= 0 && index < static_cast<int>(kBusNames.size()) ? kBusNames[static_cast<size_t>(index)] : "";
}

template <typename... Args>
std::string Format(const char* format, Args... args)
{
    std::array<char, 96> text{};
    std::snprintf(text.data(), text.size(), format, args...);
    return text.data();
}

// The start time with its unit; nanoseconds as a float in the file, whole in the reply.
std::string TimeField(int64_t ns, bool reply)
{
    // Strict limits: exactly 1000 ns stays in nanoseconds, as "1000ns" in the reply and "1000.0ns"
    // in the file.
    if (ns > kSecond)
        return Format("%3.1fs", static_cast<double>(ns) / 1e9);
    if (ns > kMillisecond)
        return Format("%3.1fms", static_cast<double>(ns) / 1e6);
    if (ns > kMicrosecond)
        return Format("%3.1fus", static_cast<double>(ns) / 1e3);
    if (reply)
        return Format("%" PRId64 "ns", ns);
    return Format("%3.1fns", static_cast<double>(static_cast<float>(ns)));
}

std::string BinaryField(uint32_t value, int digits)
{
    // The digit count is a minimum, so no set bit is lost: with 8 digits, 5 gives 00000101 and
    // 0x1FF gives nine ones.
    const int width = std::max(digits, static_cast<int>(std::bit_width(value)));
    std::string text(static_cast<size_t>(width), '0');
    // Stops at bit 31, since shifting further is undefined; wider fields keep their leading zeros.
    for (int i = 0; i < width && i < 32; ++i)
        if ((value >> i & 1u) != 0)
            text[static_cast<size_t>(width - 1 - i)] = '1';
    return text;
}

// A field that would split or open a quoted CSV field is quoted itself.
std::string AsciiField(uint32_t value)
{
    // Only the low 16 bits count, read as signed: 0x10041 gives A, while 0x8000 turns negative and
    // gives the star.
    const auto code = static_cast<int16_t>(value & 0xFFFFu);
    if (code < 0 || code > static_cast<int16_t>(kDelete))
        return "*";
    if (code == 0)
        return "";
    if (code == static_cast<int16_t>(kDelete) || code < static_cast<int16_t>(kControlNames.size()))
        return std::string(AsciiControlName(static_cast<uint32_t>(code)));
    if (code == ',')
        return "\",\"";
    // Inside a quoted CSV field a quote is doubled, so a single one is written as four.
    if (code == '"')
        return "\"\"\"\"";
    return std::string(1, static_cast<char>(code));
}

std::string DataField(const DecodeEventRow& row, const DecodeTextSettings& settings, bool reply)
{
    switch (settings.base) {
    case decode_base::kHex:
        if (reply)
            return Format("%X", row.value);
        // The file takes the low 16 bits with their sign extended, so 0x41 gives 0x41 and 0x8001
        // gives 0xffff8001; the reply prints the whole value.
        return Format(" 0x%x", static_cast<unsigned>(static_cast<int>(static_cast<int16_t>(row.value & 0xFFFFu))));
    case decode_base::kDecimal:
        return Format("%d", static_cast<int32_t>(row.value));
    case decode_base::kBinary:
        return BinaryField(row.value, settings.binaryDigits);
    default:
        return AsciiField(row.value);
    }
}

std::string BusLine(std::string_view prefix, int busType)
{
    const std::string_view name = BusName(busType);
    return name.empty() ? std::string() : std::string(prefix) + std::string(name) + "\n";
}

}  // namespace

std::string_view AsciiControlName(uint32_t code)
{
    // Lies outside the 32-entry table and therefore needs its own test.
    if (code == kDelete)
        return "DEL";
    return code < kControlNames.size() ? kControlNames[code] : "";
}

std::string DecodeCsvHeader(int busType) { return BusLine("Decode:", busType) + "time,data\n"; }

std::string DecodeCsvLine(const DecodeEventRow& row, const DecodeTextSettings& settings)
{
    return TimeField(row.start, false) + "," + DataField(row, settings, false) + "\n";
}

std::string DecodeReplyHeader(int busType) { return BusLine("", busType) + "TIME,DATA,CHECK\n"; }

std::string DecodeReplyLine(const DecodeEventRow& row, const DecodeTextSettings& settings)
{
    return TimeField(row.start, true) + "," + DataField(row, settings, true) + "," + std::to_string(row.type) + "\n";
}

std::string BuildDecodeDataText(std::span<const DecodeEventRow> rows, const DecodeTextSettings& settings,
                                size_t limit)
{
    // The header is written without a check, so a limit below its length still returns the header.
    std::string text = DecodeReplyHeader(settings.busType);
    for (const DecodeEventRow& row : rows) {
        const std::string line = DecodeReplyLine(row, settings);
        // Stops at the first line that does not fit instead of trying shorter ones later, so the
        // text holds an unbroken run from the first event. A line that ends exactly at the limit
        // is kept.
        if (text.size() + line.size() > limit)
            break;
        text += line;
    }
    return text;
}
