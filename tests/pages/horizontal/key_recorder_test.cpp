// Key recording and replay against a front panel on a pseudo-terminal and a manual clock.

#include "pages/horizontal/key_recorder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "core/panel/front_panel.h"
#include "platform/board_path.h"
#include "platform/clock.h"
#include "support/pty_ports.h"
#include "support/temp_dir.h"

namespace {

// Runs a KeyRecorder against a real FrontPanel whose serial port is a pseudo-terminal, with time
// moved by hand. When recording, Press sends a byte through the terminal and waits until the panel
// has read it, and the next Pass puts the key in the file. When replaying, Pass injects a key into
// the panel and Injected takes it out through the same ReadKeyFrame call. RecordBytes, WriteFile
// and ReadFile handle the file directly, so the format is checked apart from the recorder's own
// reading and writing.
struct Key {
    uint16_t code;
    uint16_t step;
    friend bool operator==(const Key&, const Key&) = default;
};

// Four bytes a record: code, then step, each low byte first. {75, 4} becomes 4B 00 04 00.
std::vector<uint8_t> RecordBytes(std::initializer_list<Key> keys)
{
    std::vector<uint8_t> bytes;
    for (const Key& key : keys)
        bytes.insert(bytes.end(), {static_cast<uint8_t>(key.code & 0xFF), static_cast<uint8_t>(key.code >> 8),
                                   static_cast<uint8_t>(key.step & 0xFF), static_cast<uint8_t>(key.step >> 8)});
    return bytes;
}

class KeyRecorderTest : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running when the pseudo-terminal could not
    // be opened.
    void SetUp() override { ASSERT_EQ(ports_.Error(), ""); }

    std::filesystem::path Folder() const { return dir_.Path() / "Data" / "KeyRec"; }

    void WriteFile(int number, const std::vector<uint8_t>& bytes)
    {
        std::filesystem::create_directories(Folder());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the recorder can read the file at once.
        std::ofstream(recorder_.FileOf(number), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A file that can't be opened gives an empty vector too, so an empty result alone does not
    // prove that the file exists.
    std::vector<uint8_t> ReadFile(int number) const
    {
        std::ifstream in(recorder_.FileOf(number), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // A key pressed on the panel, read by the program as the main loop does.
    void Press(uint8_t code)
    {
        ASSERT_TRUE(ports_.Send("ttymxc1", std::string(1, static_cast<char>(code))));
        std::array<uint8_t, 50> frame{};
        uint16_t step = 0;
        // The byte arrives through the terminal at its own pace, so this wait uses real time;
        // clock_ stays where it is. On a timeout Press returns without a failure, and the test's
        // later checks on the file or the replay show the lost key.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (panel_.ReadKeyFrame(frame, step) < 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // The key a pass injected, as the next panel read hands it out.
    std::optional<Key> Injected()
    {
        std::array<uint8_t, 50> frame{};
        uint16_t step = 0;
        // Only a return of 1 with a step other than 0xFFFF counts as an injected key; other reads
        // mean that the pass injected nothing.
        if (panel_.ReadKeyFrame(frame, step) != 1 || step == 0xFFFF)
            return std::nullopt;
        return Key{frame[0], step};
    }

    // Passes every 10 ms up to `ms` from now: each key injected with the time it came at.
    std::vector<std::pair<int64_t, Key>> ReplayFor(int64_t ms)
    {
        std::vector<std::pair<int64_t, Key>> keys;
        // The clock advances after the pass and the read, so a key from the first pass is listed
        // at 0. On return the clock has moved on by the replayed time, which later calls start
        // from.
        for (int64_t t = 0; t < ms; t += 10) {
            recorder_.Pass(false);
            if (const std::optional<Key> key = Injected())
                keys.push_back({t, *key});
            clock_.Advance(10);
        }
        return keys;
    }

    // Members are built in this order and depend on it: the ports and the panel's path lookup use
    // dir_, and the recorder is given the panel, the clock and a folder below dir_.
    TempDir dir_;
    PtyPorts ports_{dir_.Path(), {"ttymxc1"}};
    ManualClock clock_{1000};
    FrontPanel panel_{clock_, [this](std::string_view path) {
                          return BoardPathFor(BoardKind::Simulated, dir_.Path(), path);
                      }};
    KeyRecorder recorder_{panel_, clock_, Folder()};
};

TEST_F(KeyRecorderTest, ReplayInjectsOneRecordEvery100msWithItsStepThenTheEndCode)
{
    WriteFile(3, RecordBytes({{70, 1}, {75, 4}, {41, 2}}));
    ASSERT_TRUE(recorder_.StartReplay(3));
    const std::vector<std::pair<int64_t, Key>> expected{
        {0, {70, 1}}, {100, {75, 4}}, {200, {41, 2}}, {300, {255, 1}}, {400, {70, 1}}, {500, {75, 4}},
    };
    // The last pass is at 540 ms, so the second round is cut off before its third record, due at
    // 600.
    EXPECT_EQ(ReplayFor(550), expected);
}

TEST_F(KeyRecorderTest, AnEmptyFileReplaysOnlyTheEndCode)
{
    WriteFile(0, {});
    ASSERT_TRUE(recorder_.StartReplay(0));
    const std::vector<std::pair<int64_t, Key>> expected{{0, {255, 1}}, {100, {255, 1}}, {200, {255, 1}}};
    EXPECT_EQ(ReplayFor(250), expected);
}

TEST_F(KeyRecorderTest, ATornLastRecordEndsTheRound)
{
    std::vector<uint8_t> bytes = RecordBytes({{70, 1}});
    // Five bytes in all: one whole record and the first byte of another. That byte is never
    // injected as key 41; the end code takes its slot at 100 ms and the file starts over at 200.
    bytes.push_back(41);
    WriteFile(1, bytes);
    ASSERT_TRUE(recorder_.StartReplay(1));
    const std::vector<std::pair<int64_t, Key>> expected{{0, {70, 1}}, {100, {255, 1}}, {200, {70, 1}}};
    EXPECT_EQ(ReplayFor(250), expected);
}

TEST_F(KeyRecorderTest, RecordingWritesTheTakenKeysButNotExcludedOnesAndReplacesAnOlderFile)
{
    // Five records, 20 bytes, are longer than the two that will be recorded, so leftovers of the
    // old file would show in the final comparison.
    WriteFile(7, RecordBytes({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}));
    ASSERT_TRUE(recorder_.StartRecording(7));
    EXPECT_TRUE(ReadFile(7).empty()) << "a new recording starts an empty file";
    recorder_.Pass(false);  // no key since the last pass
    Press(41);
    recorder_.Pass(false);
    recorder_.Pass(false);  // the key is taken once
    Press(53);
    recorder_.Pass(true);  // a key of the recording page itself
    clock_.Advance(300);
    Press(41);
    recorder_.Pass(false);
    // The file is read while the recording is still on, so a key has to be on disk once its Pass
    // returns. The 300 ms pause leaves no trace: both records carry step 1.
    EXPECT_EQ(ReadFile(7), RecordBytes({{41, 1}, {41, 1}}));
}

TEST_F(KeyRecorderTest, TheStoppedRecordingClosesAfter1200msWhilePassesGoOn)
{
    ASSERT_TRUE(recorder_.StartRecording(2));
    recorder_.StopRecording();
    EXPECT_EQ(recorder_.GetMode(), KeyRecorder::Mode::kOff);
    EXPECT_TRUE(recorder_.NeedsPasses());
    // Time alone closes nothing; a Pass has to notice it. At 1199 ms the recorder still asks for
    // passes, at 1200 it no longer does.
    clock_.Advance(1199);
    recorder_.Pass(false);
    EXPECT_TRUE(recorder_.NeedsPasses());
    clock_.Advance(1);
    recorder_.Pass(false);
    EXPECT_FALSE(recorder_.NeedsPasses());
}

TEST_F(KeyRecorderTest, StartingReplayEndsTheRecordingWithItsKeysInTheFile)
{
    ASSERT_TRUE(recorder_.StartRecording(4));
    Press(41);
    recorder_.Pass(false);
    ASSERT_TRUE(recorder_.StartReplay(4));
    EXPECT_EQ(recorder_.GetMode(), KeyRecorder::Mode::kReplaying);
    // One pass at time 0 is enough to show that the key recorded just before can already be read
    // back from the file.
    EXPECT_EQ(ReplayFor(10), (std::vector<std::pair<int64_t, Key>>{{0, {41, 1}}}));
    ASSERT_TRUE(recorder_.StartRecording(5));
    EXPECT_EQ(recorder_.GetMode(), KeyRecorder::Mode::kRecording);
    EXPECT_FALSE(Injected()) << "the replay ended with the new recording";
}

TEST_F(KeyRecorderTest, AFileThatIsNotThereOrAnOutOfRangeNumberIsRefused)
{
    EXPECT_FALSE(recorder_.StartReplay(9));
    // -1 and 256 lie directly outside the range 0 to 255. The refused calls must also leave the
    // mode off, with no passes wanted.
    EXPECT_FALSE(recorder_.StartRecording(-1));
    EXPECT_FALSE(recorder_.StartRecording(256));
    EXPECT_EQ(recorder_.GetMode(), KeyRecorder::Mode::kOff);
    EXPECT_FALSE(recorder_.NeedsPasses());
}

TEST(StepFileNumber, StopsAtItsEnds)
{
    struct Case {
        int number;
        int steps;
        int expected;
    };
    // 254 + 5 would be 259 and is held at 255, while 5 - 5 reaches 0 exactly.
    for (const Case& c : {Case{0, -1, 1}, Case{254, 5, 255}, Case{10, 3, 13}, Case{255, 1, 255}, Case{5, -5, 0}})
        EXPECT_EQ(StepFileNumber(c.number, c.steps), c.expected) << c.number << " + " << c.steps;
}

}  // namespace
