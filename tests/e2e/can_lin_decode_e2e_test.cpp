// CAN and LIN decoded end to end: the type and bit rate chosen through the trigger menus, the
// simulated board's stream decoded by its FPGA model, scopeapp's SBUS:DATA? rows and screen,
// and sigrok-cli reading the lines the model dumped as the independent reference.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/decode_rows_client.h"
#include "e2e/scopeapp_fixture.h"
#include "e2e/settings_block_client.h"
#include "e2e/shared_scopeapp_test.h"
#include "support/screen_pixels.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kKeySettle = 300ms;
constexpr auto kApplySettle = 800ms;
constexpr auto kRowsDeadline = 30s;
constexpr auto kScreenDeadline = 10s;
constexpr int kBlockWaitMs = 2000;
constexpr int kSettingsWaitMs = 15000;
constexpr int kTypes = 17;
constexpr int kCanType = 15;
constexpr int kLinType = 16;
constexpr std::string_view kTriggerTag = "TASK-TRIGGER\r\n";
constexpr std::string_view kSystemTag = "TASK-SYSTEM\r\n";
constexpr size_t kDecodeKindByte = 3313;
constexpr int kTriggerTypeRegister = 84;
constexpr int kBusKindRegister = 294;
constexpr size_t kItemBytes = 8;  // one value of the trigger block
constexpr size_t kCanBaudItem = 323;
constexpr size_t kCanBaud500k = 16;
constexpr size_t kLinBaudItem = 357;
constexpr size_t kLinBaud19200 = 5;
// Event types of the rows.
constexpr int kData = 1;
constexpr int kExtendedId = 5;
constexpr int kIdentifier = 6;
constexpr int kLength = 7;
constexpr int kCrc = 9;
constexpr int kCanAcknowledge = 13;
constexpr int kEndOfFrame = 14;
constexpr int kChecksum = 18;
constexpr int kChecksumError = 19;
constexpr uint32_t kHeaderColour = 0x00CCCC;
constexpr uint32_t kBarColour = 0x686666;
constexpr uint32_t kFaultColour = 0xE81439;
constexpr int kHeaderRow = 111;
constexpr int kFirstEntryRow = 134;
constexpr int kEntryRows = 22;
constexpr int kTextRows = 18;  // a table row, a bus line segment
constexpr uint32_t kEditorTextColour = 0xE6E6E6;
constexpr uint32_t kEditorCursorColour = 0x11A2F5;
constexpr int kEditorFirstRow = 135;  // the first line of bits and digits
constexpr size_t kCanWhenItem = 319;
constexpr int kCanWhenOptions = 11;
constexpr int kWhenIdAndData = 7;

struct Frame {
    uint32_t id = 0;
    uint32_t length = 0;  // CAN: the length code; LIN: the checksum
    std::vector<uint32_t> data;
    friend bool operator==(const Frame&, const Frame&) = default;
};

// The whole frames of the rows: an identifier opens one, the end of frame (CAN) or the
// checksum (LIN) closes it.
std::vector<Frame> FramesOf(const std::vector<DecodeRow>& rows)
{
    std::vector<Frame> frames;
    std::optional<Frame> open;
    for (const DecodeRow& row : rows) {
        if (row.type == kIdentifier || row.type == kExtendedId)
            open = Frame{row.value, 0, {}};
        else if (!open)
            continue;
        else if (row.type == kLength)
            open->length = row.value;
        else if (row.type == kData)
            open->data.push_back(row.value);
        if (open && (row.type == kEndOfFrame || row.type == kChecksum || row.type == kChecksumError)) {
            if (row.type != kEndOfFrame)
                open->length = row.value;
            frames.push_back(*open);
            open.reset();
        }
    }
    return frames;
}

uint32_t HexAfter(const std::string& line, const std::string& marker)
{
    const size_t at = line.find(marker);
    return at == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(line.substr(at + marker.size()), nullptr, 16));
}

// "can-1: Identifier: 291 (0x123)", "Full Identifier: ... (0x1abcde0)", "Remote transmission
// request: remote frame", "Data length code: 2", "Data byte 0: 0xaa"; a remote frame's bytes,
// which sigrok lists, are dropped.
std::vector<Frame> SigrokCanFrames(const std::vector<std::string>& lines)
{
    std::vector<Frame> frames;
    bool remote = false;
    for (const std::string& line : lines) {
        if (line.find(": Identifier: ") != std::string::npos) {
            frames.push_back({HexAfter(line, "(0x"), 0, {}});
            remote = false;
        } else if (frames.empty()) {
            continue;
        } else if (line.find("Full Identifier: ") != std::string::npos) {
            frames.back().id = HexAfter(line, "(0x");
        } else if (line.find("remote frame") != std::string::npos) {
            remote = true;
        } else if (line.find("Data length code: ") != std::string::npos) {
            frames.back().length = static_cast<uint32_t>(std::stoul(line.substr(line.rfind(' ') + 1)));
        } else if (line.find("Data byte ") != std::string::npos && !remote) {
            frames.back().data.push_back(HexAfter(line, ": 0x"));
        }
    }
    return frames;
}

// "lin-1: ID: 3C Parity: 0 (ok)", "Data: 0x01", "Checksum: 0xFC".
std::vector<Frame> SigrokLinFrames(const std::vector<std::string>& lines)
{
    std::vector<Frame> frames;
    for (const std::string& line : lines) {
        if (line.find(": ID: ") != std::string::npos)
            frames.push_back({HexAfter(line, ": ID: "), 0, {}});
        else if (frames.empty())
            continue;
        else if (line.find("Data: 0x") != std::string::npos)
            frames.back().data.push_back(HexAfter(line, "Data: 0x"));
        else if (line.find("Checksum: 0x") != std::string::npos)
            frames.back().length = HexAfter(line, "Checksum: 0x");
    }
    return frames;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Each channel within a few steps: text is drawn smoothed.
bool Near(uint32_t pixel, uint32_t colour)
{
    constexpr int kSteps = 8;
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)) > kSteps)
            return false;
    return true;
}

// Pixels of about `colour` in the rows [from, from + rows) and the columns [left, right).
size_t PixelsInBox(const RgbImage& screen, int from, int rows, uint32_t colour, uint32_t left, uint32_t right)
{
    size_t count = 0;
    for (int row = from; row < from + rows; ++row)
        for (uint32_t col = left; col < std::min(right, screen.width); ++col)
            count += Near(screen.Pixel(static_cast<uint32_t>(row), col), colour) ? 1 : 0;
    return count;
}

size_t PixelsInBand(const RgbImage& screen, int from, int rows, uint32_t colour)
{
    return PixelsInBox(screen, from, rows, colour, 0, screen.width);
}

class CanLinDecodeE2eTest : public SharedScopeAppTest<CanLinDecodeE2eTest> {
public:
    static void Prepare(ScopeAppInstance& scope)
    {
        scope.WriteBoardJson(R"("fpga": {"log_writes": true}, "scpi_start_delay_ms": 500)");
    }

protected:
    static void Press(const std::string& key, std::chrono::milliseconds settle = kKeySettle) { Send(key, settle); }

    static void Bus(const std::vector<std::string>& words)
    {
        std::vector<std::string> command = {"bus"};
        command.insert(command.end(), words.begin(), words.end());
        const ChildResult result = scope_->Simctl(command);
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }

    // The time base `steps` knob steps left of the 1 µs/div it starts at.
    static void TimeBaseSteps(int steps)
    {
        for (; timeBaseSteps_ < steps; ++timeBaseSteps_)
            Press("KEY:TBKNLeft");
    }

    // The trigger menu, Type on F1, the knob left to `type`, chosen.
    static void ChooseType(int type)
    {
        Send("RUN");
        Press("KEY:TMENu");
        Press("KEY:F1");
        for (int step = 0; step < (type - type_ + kTypes) % kTypes; ++step)
            Press("KEY:FKNLeft");
        Press("KEY:FKNob", kApplySettle);
        type_ = type;
    }

    // One list item's value, read from the trigger block of SYSTem:SETup?.
    static int TriggerItem(size_t item)
    {
        const std::string payload = ReadSettingsPayload(*client_, kSettingsWaitMs);
        const size_t tag = payload.find(kTriggerTag);
        return tag == std::string::npos ? -1 : static_cast<uint8_t>(payload[tag + kTriggerTag.size() + item * kItemBytes]);
    }

    // One list item of the trigger block set through SYSTem:SETup.
    static void SetTriggerItem(size_t item, uint8_t value)
    {
        std::string payload = ReadSettingsPayload(*client_, kSettingsWaitMs);
        const size_t tag = payload.find(kTriggerTag);
        ASSERT_NE(tag, std::string::npos);
        payload[tag + kTriggerTag.size() + item * kItemBytes] = static_cast<char>(value);
        ASSERT_TRUE(SendSettingsPayload(*client_, payload));
        std::this_thread::sleep_for(2s);
    }

    // The rows of the held frame once `holds` accepts their frames.
    static std::vector<DecodeRow> RowsHolding(const std::string& bus, const std::function<bool(const std::vector<Frame>&)>& holds)
    {
        std::vector<DecodeRow> rows;
        const auto deadline = std::chrono::steady_clock::now() + kRowsDeadline;
        while (std::chrono::steady_clock::now() < deadline) {
            rows = ParseDecodeRows(DecodeDataBlock(*client_, kBlockWaitMs), bus);
            if (holds(FramesOf(rows)))
                break;
            std::this_thread::sleep_for(200ms);
        }
        return rows;
    }

    // The rows of the held frame once one of them passes `wanted`.
    static std::vector<DecodeRow> RowsUntil(const std::string& bus, const std::function<bool(const DecodeRow&)>& wanted)
    {
        std::vector<DecodeRow> rows;
        const auto deadline = std::chrono::steady_clock::now() + kRowsDeadline;
        do {
            std::this_thread::sleep_for(200ms);
            rows = ParseDecodeRows(DecodeDataBlock(*client_, kBlockWaitMs), bus);
        } while (std::ranges::none_of(rows, wanted) && std::chrono::steady_clock::now() < deadline);
        return rows;
    }

    // The screen once `shows` holds for it, or the last one dumped by the deadline: the table is
    // drawn a moment after its rows are parsed.
    // A new stream while running; once its rows come, the frame held: its rows.
    static std::vector<DecodeRow> HeldRowsOfNewStream(const std::string& bus, const std::vector<std::string>& stream,
                                                      const std::function<bool(const DecodeRow&)>& wanted)
    {
        Send("RUN");
        Bus(stream);
        RowsUntil(bus, wanted);
        Send("STOP");
        return RowsUntil(bus, wanted);
    }

    static RgbImage ScreenShowing(const std::function<bool(const RgbImage&)>& shows)
    {
        RgbImage screen;
        const auto deadline = std::chrono::steady_clock::now() + kScreenDeadline;
        do {
            screen = DumpScreen(scope_->Root(), scope_->WorkDir() / "screen.png");
            if (screen.error.empty() && shows(screen))
                break;
            std::this_thread::sleep_for(200ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return screen;
    }

    inline static int timeBaseSteps_ = 0;
    inline static int type_ = 0;
};

// A 2 ms period puts the window's start, 700 µs before the triggering frame, in the quiet
// line before its burst, where sigrok too needs to start; at 1 ms/div LIN needs 30 ms.
constexpr const char* kCanFrames = "123#AABB; 01ABCDE0#01; 7FF#R2";
constexpr const char* kCanPeriod = "period=0.002";
constexpr const char* kLinFrames = "3C: 01 02; 10: AA";
constexpr const char* kLinPeriod = "period=0.03";

const std::vector<Frame> kCanBurst = {{0x123, 2, {0xAA, 0xBB}}, {0x1ABCDE0, 1, {0x01}}, {0x7FF, 2, {}}};

TEST_F(CanLinDecodeE2eTest, CanFramesAreTheOnesSigrokReads)
{
    Bus({"can", "ch1", "500000", kCanFrames, "line=l", kCanPeriod});
    TimeBaseSteps(6);
    ChooseType(kCanType);
    SetTriggerItem(kCanBaudItem, kCanBaud500k);
    Send("SBUS:DISPlay ON");
    Send("SBUS:EVENt ON", kApplySettle);
    // The decoded bus is CAN, and the CAN programmer ran last.
    const std::string settings = ReadSettingsPayload(*client_, kSettingsWaitMs);
    const size_t system = settings.find(kSystemTag);
    ASSERT_NE(system, std::string::npos);
    EXPECT_EQ(static_cast<int>(settings[system + kSystemTag.size() + kDecodeKindByte]), 3);
    EXPECT_EQ(LastFpgaWrite(scope_->Root(), kTriggerTypeRegister), kCanType);
    EXPECT_EQ(LastFpgaWrite(scope_->Root(), kBusKindRegister), 3);
    Send("STOP");
    const auto holdsBurst = [](const std::vector<Frame>& frames) { return Contains(frames, kCanBurst); };
    const std::vector<DecodeRow> rows = RowsHolding("CAN", holdsBurst);
    const std::vector<Frame> frames = FramesOf(rows);
    ASSERT_TRUE(Contains(frames, kCanBurst));
    std::vector<int> types;
    for (const DecodeRow& row : rows)
        types.push_back(row.type);
    // The rows start with the burst's first frame, its fields in order.
    const std::vector<int> first = {kIdentifier, kLength, kData, kData, kCrc, kCanAcknowledge, kEndOfFrame, kExtendedId};
    ASSERT_GE(types.size(), first.size());
    EXPECT_EQ(std::vector<int>(types.begin(), types.begin() + static_cast<long>(first.size())), first);

    const std::vector<std::string> sigrok =
        SigrokOnBusVcd(*scope_, {"-P", "can:can_rx=CH1:nominal_bitrate=500000", "-A", "can=id:full-id:dlc:data:rtr"});
    const std::vector<Frame> reference = SigrokCanFrames(sigrok);
    EXPECT_TRUE(Contains(reference, kCanBurst)) << Joined(sigrok);
    EXPECT_TRUE(Contains(reference, frames));

    // The second frame not acknowledged: its acknowledge in the rows and the table's second entry.
    const auto notAcknowledged = [](const DecodeRow& row) { return row.type == kCanAcknowledge && row.value == 1; };
    const std::vector<DecodeRow> nak =
        HeldRowsOfNewStream("CAN", {"can", "ch1", "500000", kCanFrames, "line=l", kCanPeriod, "nak=2"}, notAcknowledged);
    std::vector<uint32_t> acknowledges;
    for (const DecodeRow& row : nak)
        if (row.type == kCanAcknowledge)
            acknowledges.push_back(row.value);
    EXPECT_EQ(acknowledges, (std::vector<uint32_t>{0, 1, 0}));
    const auto secondMarked = [](const RgbImage& shown) {
        return PixelsInBand(shown, kFirstEntryRow, kTextRows, kFaultColour) == 0 &&
               PixelsInBand(shown, kFirstEntryRow + kEntryRows, kTextRows, kFaultColour) > 0;
    };
    const RgbImage nakScreen = ScreenShowing(secondMarked);
    ASSERT_EQ(nakScreen.error, "");
    EXPECT_TRUE(secondMarked(nakScreen));

    // The table's header and its bar on the first entry; a frame not acknowledged is marked.
    const auto tableShown = [](const RgbImage& shown) {
        return PixelsInBand(shown, kHeaderRow, kTextRows, kHeaderColour) > 0 &&
               PixelsInBand(shown, kFirstEntryRow, kTextRows, kBarColour) > 0;
    };
    const RgbImage screen = ScreenShowing(tableShown);
    ASSERT_EQ(screen.error, "");
    EXPECT_TRUE(tableShown(screen));
}

TEST_F(CanLinDecodeE2eTest, LinFramesAreTheOnesSigrokReads)
{
    Bus({"lin", "ch1", "19200", kLinFrames, "version=2", kLinPeriod});
    TimeBaseSteps(9);
    ChooseType(kLinType);
    SetTriggerItem(kLinBaudItem, kLinBaud19200);
    Send("SBUS:DISPlay ON");
    Send("SBUS:EVENt ON", kApplySettle);
    Send("STOP");
    const std::vector<Frame> burst = {{0x3C, 0xFC, {0x01, 0x02}}, {0x10, 0x05, {0xAA}}};
    const std::vector<Frame> frames =
        FramesOf(RowsHolding("LIN", [&burst](const std::vector<Frame>& held) { return Contains(held, burst); }));
    EXPECT_EQ(frames, burst);
    // sigrok reports a frame at the break that follows it: the last one may be missing.
    const std::vector<std::string> sigrok =
        SigrokOnBusVcd(*scope_, {"-P", "uart:rx=CH1:baudrate=19200,lin", "-A", "lin"});
    const std::vector<Frame> reference = SigrokLinFrames(sigrok);
    EXPECT_TRUE(Contains(reference, std::vector<Frame>(frames.begin(), frames.end() - 1))) << Joined(sigrok);

    // A broken checksum on the second frame: flagged in the rows and in the table's second entry.
    const std::vector<DecodeRow> rows =
        HeldRowsOfNewStream("LIN", {"lin", "ch1", "19200", kLinFrames, "version=2", "bad_checksum=2", kLinPeriod},
                            [](const DecodeRow& row) { return row.type == kChecksumError; });
    EXPECT_TRUE(std::ranges::any_of(rows, [](const DecodeRow& row) { return row.type == kChecksumError && row.value == 0xFA; }));
    const auto secondMarked = [](const RgbImage& shown) {
        return PixelsInBand(shown, kFirstEntryRow + kEntryRows, kTextRows, kFaultColour) > 0;
    };
    const RgbImage screen = ScreenShowing(secondMarked);
    ASSERT_EQ(screen.error, "");
    EXPECT_TRUE(secondMarked(screen));
}

// A stream on EXT, which no decoder reads, still shows in the dump, as wire EXT.
TEST_F(CanLinDecodeE2eTest, AStreamOnExtIsDumpedAsWireExt)
{
    TimeBaseSteps(9);
    ChooseType(kLinType);
    Send("SBUS:DISPlay ON");
    Bus({"lin", "ext", "19200", "10: AA"});
    const std::filesystem::path vcd = scope_->WorkDir() / "ext.vcd";
    std::string dump;
    const auto deadline = std::chrono::steady_clock::now() + kRowsDeadline;
    while (dump.find(" EXT $end") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(200ms);
        if (scope_->Simctl({"fpga", "vcd", vcd.string()}).exitCode == 0)
            dump = ReadWholeFile(vcd);
    }
    EXPECT_NE(dump.find("$var wire 1 # EXT $end"), std::string::npos) << dump.substr(0, 300);
    EXPECT_EQ(dump.find(" CH1 $end"), std::string::npos);
}

// With the knob list editing "ID", the panel's PAUSE opens the identifier editor: a standard
// identifier's 3 digits and 11 bits, the first digit under the cursor. F3, CommonSet on this
// page, closes it: no key of the Common page would reach it.
TEST_F(CanLinDecodeE2eTest, PauseOnTheIdentifierOpensItsEditorAndF3ClosesIt)
{
    ChooseType(kCanType);
    const int when = TriggerItem(kCanWhenItem);
    ASSERT_GE(when, 0);
    Press("KEY:F2");  // ParaSet: the knob walks Source, Source_type, When, Format, ID, ...
    Press("KEY:FKNRight");
    Press("KEY:FKNRight");
    Press("KEY:FKNob");
    for (int step = 0; step < (kWhenIdAndData - when + kCanWhenOptions) % kCanWhenOptions; ++step)
        Press("KEY:FKNLeft");  // the knob turned left runs the options forward
    Press("KEY:FKNob", kApplySettle);
    ASSERT_EQ(TriggerItem(kCanWhenItem), kWhenIdAndData);
    Press("KEY:FKNRight");
    Press("KEY:FKNRight");
    Press("KEY:FKNob");
    const ChildResult pause = scope_->Simctl({"panel", "press", "PAUSE"});
    ASSERT_EQ(pause.exitCode, 0) << pause.err;

    // Digits from column 524 every 14; bits from 65 every 13, 8 more after each digit's bits.
    const auto editorShown = [](const RgbImage& shown) {
        const bool thirdDigit = PixelsInBox(shown, kEditorFirstRow, kTextRows, kEditorTextColour, 552, 564) > 0;
        const bool fourthDigit = PixelsInBox(shown, kEditorFirstRow, kTextRows, kEditorTextColour, 566, 640) > 0;
        const bool lastBit = PixelsInBox(shown, kEditorFirstRow, kTextRows, kEditorTextColour, 211, 221) > 0;
        const bool twelfthBit = PixelsInBox(shown, kEditorFirstRow, kTextRows, kEditorTextColour, 224, 300) > 0;
        const bool cursor = PixelsInBox(shown, kEditorFirstRow - 1, kTextRows, kEditorCursorColour, 520, 538) > 0;
        return thirdDigit && !fourthDigit && lastBit && !twelfthBit && cursor;
    };
    const RgbImage open = ScreenShowing(editorShown);
    ASSERT_EQ(open.error, "");
    EXPECT_TRUE(editorShown(open));

    Press("KEY:F3");
    const auto editorGone = [](const RgbImage& shown) {
        return PixelsInBox(shown, kEditorFirstRow - 1, kTextRows, kEditorCursorColour, 520, 538) == 0;
    };
    const RgbImage closed = ScreenShowing(editorGone);
    ASSERT_EQ(closed.error, "");
    EXPECT_TRUE(editorGone(closed));
}

}  // namespace
