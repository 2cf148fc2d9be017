// The SYSTEM commands of scopeapp over its SCPI TCP port, on a first start with a known
// identity. One instance serves the whole suite: the cases run in order, each leaving the
// instrument as it found it.

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "e2e/settings_block_client.h"
#include "e2e/shared_scopeapp_test.h"
#include "support/channel_scale_cases.h"

namespace {

using namespace std::chrono_literals;

// Waited after each posted command and panel press. The main loop applies them later, so a query
// sent at once could still read the old state.
constexpr auto kKeyPostSettle = 300ms;
constexpr int kSettleMs = 2000;
// For replies that may have to wait behind slow work: the whole settings block, and queries sent
// while an auto-set runs.
constexpr int kLongJobMs = 15000;
constexpr size_t kKeyCount = 52;
constexpr size_t kSystemBlockBytes = 21399;
// Counted from the start of the payload, so the tag that opens the first record is included.
constexpr size_t kRecord0TimeDivOffset = 5033;

// Keeps zero bytes, which many raw replies contain; a string made from a plain literal would end
// at the first one.
std::string Raw(std::initializer_list<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string Hex(std::string_view bytes)
{
    std::string text;
    char digits[4];
    for (const char byte : bytes) {
        // Without the cast a byte such as 0xB1 could be sign-extended where char is signed, and
        // the four-character buffer would then hold only "FFF".
        std::snprintf(digits, sizeof(digits), "%02X ", static_cast<uint8_t>(byte));
        text += digits;
    }
    return text;
}

// Every place `tag` starts in `text`.
std::vector<size_t> Occurrences(std::string_view text, std::string_view tag)
{
    std::vector<size_t> places;
    for (size_t at = text.find(tag); at != std::string_view::npos; at = text.find(tag, at + 1))
        places.push_back(at);
    return places;
}

// A decimal number that is the whole of `text`.
std::optional<long> ParseWhole(std::string_view text)
{
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12x" stops before its end and an empty text or a number too large for long gives an error,
    // so none of them passes as a value.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// One field more than there are commas: "a,,b" gives three fields with an empty one in the middle,
// and an empty line gives one empty field.
std::vector<std::string> SplitFields(std::string_view line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t comma = line.find(','); comma != std::string_view::npos; comma = line.find(',', start)) {
        fields.emplace_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    fields.emplace_back(line.substr(start));
    return fields;
}

// A first start of a configured board: the identity files, a blank EEPROM, board.json as the
// fixture writes it.
void PrepareFirstStart(const ScopeAppInstance& scope)
{
    std::filesystem::create_directories(scope.WorkDir() / "Data");
    // An ofstream creates no directories, so Data has to exist by now. The temporary stream closes
    // its file at the end of the statement.
    std::ofstream(scope.WorkDir() / "Data" / "Information", std::ios::binary) << "[MODEL] ABC123\n[SOFTWARE] 1.2.3\n";
    std::ofstream(scope.WorkDir() / "SN.txt", std::ios::binary) << "[SERIAL] ABC123456\n";
}

// The cases talk to the shared instance through client_ and scope_. Replies do not say which query
// they answer, so each reader has to take its reply whole before the next question; bytes left
// behind would be taken for the next answer.
class SystemScpiE2eTest : public SharedScopeAppTest<SystemScpiE2eTest> {
public:
    static void Prepare(ScopeAppInstance& scope) { PrepareFirstStart(scope); }

protected:
    // A setter: nothing comes back.
    static void Send(std::string_view command) { ASSERT_TRUE(client_->Send(std::string(command) + "\n")) << command; }
    // A command that posts a key: the main loop takes it in its next passes.
    static void Post(std::string_view command)
    {
        Send(command);
        std::this_thread::sleep_for(kKeyPostSettle);
    }
    // Goes through the simulated front panel and not over SCPI, so panel locks apply to it. The
    // lock case relies on that difference from the KEY: commands.
    static void Press(const char* key)
    {
        const ChildResult press = scope_->Simctl({"panel", "press", key});
        EXPECT_EQ(press.exitCode, 0) << press.err;
        std::this_thread::sleep_for(kKeyPostSettle);
    }
    static void Simctl(const std::vector<std::string>& words)
    {
        const ChildResult result = scope_->Simctl(words);
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }

    // The reply, as long as `expected` or cut short by the time; what follows a wrong reply is
    // taken along, so the next question starts clean.
    static std::string Ask(std::string_view query, std::string_view expected, int timeoutMs = kSettleMs)
    {
        // Raw replies have no terminator, so the expected length is what ends the read.
        std::string reply = client_->Ask(std::string(query) + "\n", expected.size(), timeoutMs);
        // If "0\r\n" is expected and "10\r\n" comes, the first read ends after "10\r"; the extra
        // read takes the "\n" that would otherwise open the next reply.
        if (reply != expected)
            reply += client_->ReadFor(200);
        return reply;
    }
    static void Expect(std::string_view query, std::string_view expected, int timeoutMs = kSettleMs)
    {
        const std::string reply = Ask(query, expected, timeoutMs);
        EXPECT_EQ(reply, expected) << query << ": " << Hex(reply);
    }
    // Asks again until the reply is `expected` or `withinMs` passed.
    static void ExpectWithin(std::string_view query, std::string_view expected, int withinMs)
    {
        // The limit is looked at only between questions. There is at least one question, and the
        // last may run past the limit by its own timeout.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
        std::string reply;
        do {
            reply = Ask(query, expected);
            if (reply == expected)
                return;
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        // Reached only when time ran out with a wrong reply, so it reports the failure with the
        // last reply seen.
        EXPECT_EQ(reply, expected) << query << " within " << withinMs << " ms: " << Hex(reply);
    }
    // A text reply up to its CR LF.
    static std::string AskLine(std::string_view query, int timeoutMs = kSettleMs)
    {
        if (!client_->Send(std::string(query) + "\n"))
            return {};
        std::string reply;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // Reads byte by byte so that nothing after the CR LF is taken. On a timeout the partial
        // text is returned, which is why callers check for the ending before they cut it off.
        while (!reply.ends_with("\r\n") && std::chrono::steady_clock::now() < deadline)
            reply += client_->Read(1, timeoutMs);
        return reply;
    }
    static std::string SettingsPayload() { return ReadSettingsPayload(*client_, kLongJobMs); }
    // Returns -1 for a payload too short to hold the value, which then fails the callers'
    // comparison with 12.
    static int16_t Record0TimeDiv()
    {
        const std::string payload = SettingsPayload();
        if (payload.size() < kRecord0TimeDivOffset + 2)
            return -1;
        // Low byte first: 0x0C, 0x00 gives 12. The casts keep a byte of 0x80 or more from being
        // sign-extended over the other half.
        return static_cast<int16_t>(static_cast<uint8_t>(payload[kRecord0TimeDivOffset]) |
                                    static_cast<uint8_t>(payload[kRecord0TimeDivOffset + 1]) << 8);
    }

};

// The model and version come from the Information file and the serial number from SN.txt, as
// PrepareFirstStart wrote them.
TEST_F(SystemScpiE2eTest, IdentityAndStatusQueries)
{
    Expect("*IDN?", "VELKO Technologies,ABC123,ABC123456,1.2.3\r\n");
    Expect("*OPC?", "1\r\n");
    Expect("SYSTem:ERRor?", "0,\"No error\"\r\n");
}

TEST_F(SystemScpiE2eTest, ScreenRecordIsTheRawLayout)
{
    Expect("SCN?", Raw({0x20, 0x03, 0xE0, 0x01, 0x0E, 0x00, 0x08, 0x00, 0x32, 0x00, 0x32, 0x00, 0x21, 0x00, 0x1E, 0x00,
                        0xB1, 0x01, 0xDA, 0x02}));
}

// Has to run before any case that changes a setting. Later cases put back these same values: CH1
// position 127, time base position 350 and a running acquisition.
TEST_F(SystemScpiE2eTest, FirstStartShowsTheFactoryDefaults)
{
    struct Case {
        const char* query;
        std::string reply;
    };
    const Case cases[] = {
        {"CHANnel1:SCALe?", "1.000000e+00\r\n"},
        {"CHANnel1:OFFSet?", "0.000000e+00\r\n"},
        {"CHANnel1:POSition?", Raw({0x7F, 0x00})},
        {"TIMebase1:POSition?", Raw({0x5E, 0x01})},
        {"CHSEL?", "0\r\n"},
        {"KEY:RS:LED?", "1\r\n"},
        {"KEY:ASTAtus:LED?", "1\r\n"},
    };
    for (const Case& c : cases)
        Expect(c.query, c.reply);
    const std::string leds = AskLine("KEY:LED?");
    // Fifteen characters and CR LF. The first fourteen are fixed here; the fifteenth is left open.
    ASSERT_EQ(leds.size(), 17u) << leds;
    EXPECT_EQ(leds.substr(0, 14), "10010000000100");
    EXPECT_TRUE(leds.ends_with("\r\n"));
}

TEST_F(SystemScpiE2eTest, StopHoldsTheAcquisitionAndRunRestartsIt)
{
    Simctl({"fpga", "log", "on"});
    Post("STOP");
    Expect("PROC?", Raw({0, 0, 0, 0}));
    Expect("KEY:RS:LED?", "2\r\n");
    const std::string writes = ReadWholeFile(scope_->Root() / "sim" / "fpga-writes.log");
    // The leading tab keeps the match from starting inside a longer register number, and the
    // newline from accepting a longer value.
    EXPECT_NE(writes.find("\t128\t0x0001\n"), std::string::npos) << writes.substr(0, 2000);
    Simctl({"fpga", "log", "off"});

    Post("RUN");
    Expect("KEY:RS:LED?", "1\r\n");
    std::string process;
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    do {
        // The running value is not known beforehand, so zeros are asked for and any other reply is
        // what the loop waits for. The size check keeps a reply cut short by the timeout from
        // counting as one.
        process = Ask("PROC?", Raw({0, 0, 0, 0}));
        if (process.size() == 4 && process != Raw({0, 0, 0, 0}))
            break;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(process.size(), 4u) << Hex(process);
    EXPECT_NE(process, Raw({0, 0, 0, 0}));
}

// The commands run in table order on one instance. The last has to leave the scale at 1, because
// the settings case later saves the current scale and expects 1 back.
TEST_F(SystemScpiE2eTest, ScaleTakesValuesKeywordsAndSteps)
{
    for (const ChannelScaleCase& c : kChannelScaleCases) {
        Post(c.command);
        Expect("CHANnel1:SCALe?", c.scale);
    }
}

// At scale 1 an offset of 1 moves the position by 25, from 127 to 152 (0x98).
TEST_F(SystemScpiE2eTest, OffsetMovesThePosition)
{
    Post("CHANnel1:OFFSet 1");
    Expect("CHANnel1:OFFSet?", "1.000000e+00\r\n");
    Expect("CHANnel1:POSition?", Raw({0x98, 0x00}));
    Post("CHANnel1:OFFSet 0");
    Expect("CHANnel1:POSition?", Raw({0x7F, 0x00}));
}

// Five quick turns move the position by 15, from 127 to 112 (0x70), so later turns count for more
// than one. After a second's pause a single turn moves it by one again, to 111 (0x6F).
TEST_F(SystemScpiE2eTest, PositionKnobSpeedsUpAndStartsAgainAfterAPause)
{
    Post("STOP");
    for (int turn = 0; turn < 5; ++turn) {
        Send("KEY:VPKNLeft");
        std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(kKeyPostSettle);
    Expect("CHANnel1:POSition?", Raw({0x70, 0x00}));
    std::this_thread::sleep_for(1s);
    Post("KEY:VPKNLeft");
    Expect("CHANnel1:POSition?", Raw({0x6F, 0x00}));
    Post("CHANnel1:POSition 127");
    Expect("CHANnel1:POSition?", Raw({0x7F, 0x00}));
    Post("RUN");
    Expect("KEY:RS:LED?", "1\r\n");
}

// The limits are 228 (0xE4) and 28 (0x1C). The last case is inside them and puts the default back.
TEST_F(SystemScpiE2eTest, PositionIsClampedToTheScreen)
{
    struct Case {
        const char* command;
        std::string position;
    };
    const Case cases[] = {
        {"CHANnel1:POSition 400", Raw({0xE4, 0x00})},
        {"CHANnel1:POSition -100", Raw({0x1C, 0x00})},
        {"CHANnel1:POSition 127", Raw({0x7F, 0x00})},
    };
    for (const Case& c : cases) {
        Post(c.command);
        Expect("CHANnel1:POSition?", c.position);
    }
}

// The level is held as a whole position: 0.5 becomes 13 steps of 0.04, so it reads back as 0.52.
TEST_F(SystemScpiE2eTest, TriggerPositionAndLevel)
{
    const std::string before = AskLine("TRIGger:POSition?");
    struct Case {
        const char* command;
        const char* query;
        const char* reply;
    };
    const Case cases[] = {
        {"TRIGger:POSition 150", "TRIGger:POSition?", "100\r\n"},
        {"TRIGger:POSition -150", "TRIGger:POSition?", "-100\r\n"},
        {"TRIGger:LEVel 0.5", "TRIGger:LEVel?", "5.200000e-01\r\n"},
        {"TRIGger:LEVel 0.5", "TRIGger:POSition?", "13\r\n"},
    };
    for (const Case& c : cases) {
        Post(c.command);
        Expect(c.query, c.reply);
    }
    // Checked before the cut below, where size() - 2 would wrap around on an empty reply.
    ASSERT_TRUE(before.ends_with("\r\n")) << before;
    Post("TRIGger:POSition " + before.substr(0, before.size() - 2));
    Expect("TRIGger:POSition?", before);
}

TEST_F(SystemScpiE2eTest, BadSuffixesAndNumbersAreRefused)
{
    // Refused queries send nothing: the next reply is the operation-complete one.
    Send("CHANnel0:POSition?");
    Send("TIMebase99:POSition?");
    // An answer to either refused query would arrive ahead of this one and make the comparison
    // fail.
    Expect("*OPC?", "1\r\n");

    const char* const watched[] = {"CHANnel1:POSition?", "CHANnel2:POSition?", "TIMebase1:POSition?",
                                   "TIMebase2:POSition?"};
    std::vector<std::string> positions;
    // These replies are two raw bytes without CR LF, so they are read by count and not with
    // AskLine.
    for (const char* query : watched)
        positions.push_back(client_->Ask(std::string(query) + "\n", 2));
    const std::string level = AskLine("TRIGger:LEVel?");
    const std::string trigger = AskLine("TRIGger:POSition?");
    for (const char* command : {"CHANnel99:POSition 100", "TRIGger:LEVel nan", "TRIGger:POSition abc"})
        Post(command);
    for (size_t i = 0; i < std::size(watched); ++i)
        Expect(watched[i], positions[i]);
    EXPECT_EQ(AskLine("TRIGger:LEVel?"), level);
    EXPECT_EQ(AskLine("TRIGger:POSition?"), trigger);

    // A finite number that is too large is limited, not refused: the level ends at 5 and the
    // offset at 8.
    Post("TRIGger:LEVel 1e300");
    Expect("TRIGger:LEVel?", "5.000000e+00\r\n");
    Post("CHANnel1:OFFSet 1e300");
    Expect("CHANnel1:OFFSet?", "8.000000e+00\r\n");
    Expect("*IDN?", "VELKO Technologies,ABC123,ABC123456,1.2.3\r\n");

    Post("CHANnel1:OFFSet 0");
    Expect("CHANnel1:POSition?", Raw({0x7F, 0x00}));
    ASSERT_TRUE(trigger.ends_with("\r\n")) << trigger;
    Post("TRIGger:POSition " + trigger.substr(0, trigger.size() - 2));
    Expect("TRIGger:POSition?", trigger);
}

TEST_F(SystemScpiE2eTest, TimebasePositionIsSetAndRead)
{
    Post("TIMebase1:POSition 450");
    Expect("TIMebase1:POSition?", Raw({0xC2, 0x01}));
    Post("TIMebase1:POSition 350");
    Expect("TIMebase1:POSition?", Raw({0x5E, 0x01}));
}

TEST_F(SystemScpiE2eTest, LocksHoldThePanelButNotRemoteKeys)
{
    const std::string allLocked = std::string(kKeyCount, '1') + "\r\n";
    const std::string noneLocked = std::string(kKeyCount, '0') + "\r\n";
    // Run/Stop is the fifth digit: four zeros, a one and 47 zeros make up the 52.
    const std::string runStopLocked = "00001" + std::string(kKeyCount - 5, '0') + "\r\n";

    Send("SYSTem:LOCK ON");
    Expect("SYSTem:LOCK?", "1\r\n");
    Expect("KEY:LOCK?", allLocked);
    // The locked panel key must change nothing, so the LED query still gives 1. The remote KEY:RS
    // below does toggle it, and is sent twice to end with the acquisition running.
    Press("RUNSTOP");
    Expect("KEY:RS:LED?", "1\r\n");
    Post("KEY:RS");
    Expect("KEY:RS:LED?", "2\r\n");
    Post("KEY:RS");
    Expect("KEY:RS:LED?", "1\r\n");
    Send("SYSTem:LOCK OFF");
    Expect("KEY:LOCK?", noneLocked);

    Send("KEY:RS:LOCK ON");
    Expect("KEY:RS:LOCK?", "1\r\n");
    Expect("KEY:LOCK?", runStopLocked);
    Press("RUNSTOP");
    Expect("KEY:RS:LED?", "1\r\n");
    Send("KEY:RS:LOCK OFF");
    Expect("KEY:RS:LOCK?", "0\r\n");
    Press("RUNSTOP");
    Expect("KEY:RS:LED?", "2\r\n");
    Press("RUNSTOP");
    Expect("KEY:RS:LED?", "1\r\n");

    // A lost link frees a panel that a network client locked.
    Send("SYSTem:LOCK ON");
    Expect("SYSTem:LOCK?", "1\r\n");
    Simctl({"link", "eth0", "down"});
    // The SCPI connection keeps answering while eth0 is down, so the release can be polled over
    // it; it may take a moment after the link drops.
    ExpectWithin("SYSTem:LOCK?", "0\r\n", 3000);
    Simctl({"link", "eth0", "up"});
    Send("SYSTem:LOCK OFF");
    Expect("KEY:LOCK?", noneLocked);
}

// The space inside the quotes is dropped. The number stays AB12 afterwards, so a case that expects
// ABC123456 has to run before this one.
TEST_F(SystemScpiE2eTest, SerialNumberIsWrittenAndAnswered)
{
    Send("FACTory:MIS:SN \"AB 12\"");
    Expect("FACTory:MIS:SN?", "AB12\r\n");
    EXPECT_EQ(ReadWholeFile(scope_->WorkDir() / "SN.txt"), "[SERIAL] AB12\n");
    Expect("*IDN?", "VELKO Technologies,ABC123,AB12,1.2.3\r\n");

    // One number lacks its quotes and the other has 30 characters. Both the answer and the file
    // must keep the old number.
    const std::string refused[] = {"FACTory:MIS:SN AB34", "FACTory:MIS:SN \"" + std::string(30, 'S') + "\""};
    for (const std::string& command : refused) {
        Send(command);
        Expect("FACTory:MIS:SN?", "AB12\r\n");
        EXPECT_EQ(ReadWholeFile(scope_->WorkDir() / "SN.txt"), "[SERIAL] AB12\n") << command;
    }

    const std::string info = AskLine("SYSTem:INFO?");
    ASSERT_TRUE(info.ends_with("\r\n")) << info;
    const std::vector<std::string> fields = SplitFields(std::string_view(info).substr(0, info.size() - 2));
    ASSERT_EQ(fields.size(), 13u) << info;
    EXPECT_EQ(fields[1], "1.2.3");
    EXPECT_EQ(fields[8], "ABC123");
    EXPECT_EQ(fields[9], "EN");
    EXPECT_EQ(fields[10], "AB12");
}

TEST_F(SystemScpiE2eTest, SettingsTravelAsOneBlockAndComeBack)
{
    const std::string saved = SettingsPayload();
    ASSERT_TRUE(saved.starts_with("TASK-SYSTEM\r\n")) << Hex(saved.substr(0, 16));
    const std::vector<size_t> tags = Occurrences(saved, "TASK-SYSTEM");
    ASSERT_EQ(tags.size(), 3u);
    for (size_t i = 1; i < tags.size(); ++i)
        EXPECT_GE(tags[i] - tags[i - 1], kSystemBlockBytes) << "tag " << i;

    // Moves both settings away from the saved ones; otherwise the load below would prove nothing.
    Post("CHANnel1:SCALe 5");
    Post("CHANnel1:POSition 177");
    Expect("CHANnel1:SCALe?", "5.000000e+00\r\n");
    char header[8];
    // "#5" says that five length digits follow, so a payload of 64197 bytes would give "#564197".
    // With the terminator that fills the eight bytes exactly, and the payload has to stay below
    // 100000 bytes.
    std::snprintf(header, sizeof(header), "#5%05zu", saved.size());
    ASSERT_TRUE(client_->Send("SYSTem:SETup\r\n" + std::string(header) + saved));
    std::this_thread::sleep_for(kKeyPostSettle);
    ExpectWithin("CHANnel1:SCALe?", "1.000000e+00\r\n", kSettleMs);
    ExpectWithin("CHANnel1:POSition?", Raw({0x7F, 0x00}), kSettleMs);

    // A block shorter than a whole record is refused.
    Post("CHANnel1:POSition 177");
    // The 13 bytes of tag and CR LF and 87 more make the announced 100, so the header is correct
    // and only the record is too short.
    ASSERT_TRUE(client_->Send("SYSTem:SETup\r\n#3100TASK-SYSTEM\r\n" + std::string(87, '\x01')));
    std::this_thread::sleep_for(kKeyPostSettle);
    Expect("CHANnel1:SCALe?", "1.000000e+00\r\n");
    // 0xB1 is the 177 set just before, so the refused block changed nothing.
    Expect("CHANnel1:POSition?", Raw({0xB1, 0x00}));
    Post("CHANnel1:POSition 127");
    Expect("CHANnel1:POSition?", Raw({0x7F, 0x00}));
}

TEST_F(SystemScpiE2eTest, LevelAutoSetFindsTheSquareAndKeepsTheTimebase)
{
    Post("TRIGger:LEVel:ASETup");
    // The main loop runs the auto-set when it takes the key; a query may come first.
    std::string level;
    // Far from 37, so the loop asks at least once. A reply that is no number gives the same value
    // and is asked for again.
    int code = -1000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLongJobMs);
    while (std::abs(code - 37) > 1 && std::chrono::steady_clock::now() < deadline) {
        level = AskLine("TRIGger:POSition?", kLongJobMs);
        ASSERT_TRUE(level.ends_with("\r\n")) << Hex(level);
        code = ParseWhole(std::string_view(level).substr(0, level.size() - 2)).value_or(-1000);
    }
    EXPECT_NEAR(code, 37, 1) << level;
    EXPECT_EQ(Record0TimeDiv(), 12);

    // Without frames the auto-set gives up and puts the time base back.
    Simctl({"fpga", "fault", "no_frames"});
    Send("TRIGger:LEVel:ASETup");
    // No reply tells when the auto-set gives up, so a fixed time is waited before the time base is
    // read.
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(Record0TimeDiv(), 12);
    Simctl({"fpga", "fault", "clear"});
    Expect("*OPC?", "1\r\n", kLongJobMs);
}

}  // namespace
