/*
 * Tests how PromptMessages loads prompt texts from UTF-16 files and tracks the prompt being shown.
 * A load replaces the texts of the rows its file reaches, other rows show the built-in English of
 * kPromptTable, and a failed load changes nothing. Show then makes an id current and GetCurrent
 * fills a view with its id, icon and text, returning the second it was shown or -1 when there is
 * none. Most tests read texts through the fixture's TextOf, which makes both calls; a manual clock
 * sets the time.
 */
#include "framework/prompts/prompt_messages.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"
#include "support/message_entries.h"
#include "support/temp_dir.h"

namespace {

const std::filesystem::path kMessageDir = SCOPE_MESSAGE_DIR;

// A prompt text as the drawer shows it: up to NUL, CR or LF.
std::u16string Shown(const char16_t* text)
{
    std::u16string shown;
    for (; *text != u'\0' && *text != u'\r' && *text != u'\n'; ++text)
        shown += *text;
    return shown;
}

// Widens the built-in text one char to one unit, which is right for ASCII text only.
std::u16string English(int id)
{
    const std::string_view text = kPromptTable[static_cast<size_t>(id)].text;
    return {text.begin(), text.end()};
}

// A message file holding these code units after its byte-order mark.
void WriteUnits(const std::filesystem::path& file, std::u16string_view units)
{
    // FF FE marks little-endian units, so the low byte goes first below: U+2300 is written as 00
    // 23.
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Entry n reads "T" and the letter n % 26, so neighbouring entries differ: 0 is "TA" and 176 is
// "TU", as 176 % 26 = 20.
std::u16string Entries(size_t count)
{
    std::u16string units;
    for (size_t n = 0; n < count; ++n)
        units += u"#T" + std::u16string(1, static_cast<char16_t>(u'A' + n % 26)) + u"\r\n";
    return units;
}

class PromptMessagesTest : public ::testing::Test {
protected:
    // The text GetCurrent gives for `id` once it is shown.
    std::u16string TextOf(int id)
    {
        // Show returns the id it accepted, and it stays current after TextOf returns.
        EXPECT_EQ(prompts_.Show(id), id);
        PromptView view{};
        EXPECT_GE(prompts_.GetCurrent(view), 0);
        EXPECT_EQ(view.id, id);
        // A missing text becomes "(null)", so the comparison fails readably instead of reading
        // through a null pointer.
        return view.text != nullptr ? Shown(view.text) : u"(null)";
    }

    std::string File(const char* name) const { return (dir_.Path() / name).string(); }

    // Starts at 5 s, in milliseconds. Members are built in the order declared, so the clock has to
    // stand before prompts_, which is given it.
    ManualClock clock_{5'000};
    PromptMessages prompts_{clock_};
    TempDir dir_;
};

TEST_F(PromptMessagesTest, EachGeneratedFileFillsEveryRow)
{
    struct Case {
        const char* file;
        std::u16string keyboardLocked;  // prompt 81
    };
    const Case cases[] = {
        {"MessageEnglish.txt", u"The keyboard is locked."},
        {"MessageChinese.txt", u"键盘已锁定。"},
        {"MessageGerman.txt", u"Die Tastatur ist gesperrt."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.file);
        const std::filesystem::path file = kMessageDir / test.file;
        ASSERT_EQ(prompts_.LoadTexts(file.c_str()), 0);
        // Reads the same file apart from PromptMessages, to have something to compare each row
        // with.
        const std::vector<std::u16string> entries = MessageEntries(file);
        ASSERT_EQ(entries.size(), static_cast<size_t>(kPromptCount));
        for (int id = 0; id < kPromptCount; ++id)
            ASSERT_EQ(TextOf(id), Shown(entries[static_cast<size_t>(id)].c_str())) << "prompt " << id;

        // A fixed text per language catches a mistake that both readers of the file would share.
        EXPECT_EQ(TextOf(81), test.keyboardLocked);
        PromptView view{};
        // Prompt 81 is still current from TextOf, so this is its icon.
        prompts_.GetCurrent(view);
        EXPECT_EQ(view.icon, kPromptIconWarning);
    }
}

TEST_F(PromptMessagesTest, WithoutAMessageFileTheEnglishTextShows)
{
    const std::string missing = File("MessageGerman.txt");
    testing::internal::CaptureStdout();
    EXPECT_EQ(prompts_.LoadTexts(missing.c_str()), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Open " + missing + " failed!\n");
    // A null path fails like a missing file, and the rows keep their English texts.
    EXPECT_EQ(prompts_.LoadTexts(nullptr), -1);
    for (const int id : {0, 81, 103, 176})
        EXPECT_EQ(TextOf(id), English(id));
}

TEST_F(PromptMessagesTest, AFailedLoadKeepsThePreviousTexts)
{
    struct Case {
        const char* failure;
        // Run just before its load, so that each failing file is made in the test's own directory.
        std::function<std::string(const TempDir&)> makePath;
        std::string console;  // a pattern of the console line
    };
    UniqueFd socket;  // stat sees it, open refuses it
    const Case cases[] = {
        {"missing", [](const TempDir& dir) { return (dir.Path() / "none.txt").string(); }, "Open .*/none.txt failed!\n"},
        {"cannot open",
         [&socket](const TempDir& dir) {
             const std::string path = (dir.Path() / "socket").string();
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             // copy adds no NUL; the zeroed address and the byte held back keep the path
             // terminated.
             path.copy(address.sun_path, sizeof address.sun_path - 1);
             socket = UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
             // Binding is what creates the socket file at this path.
             EXPECT_EQ(::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             return path;
         },
         "Open /.*/socket failed!\n"},
        {"no room for the mark",
         [](const TempDir& dir) {
             const std::string path = (dir.Path() / "short.txt").string();
             // One byte is less than the two of the byte-order mark.
             std::ofstream(path, std::ios::binary) << "#";
             return path;
         },
         "Read .*/short.txt File Error! [0-9]+ \n"},
    };
    // Loaded first, so each failure below has German texts to keep, distinct from the English
    // fallback.
    ASSERT_EQ(prompts_.LoadTexts((kMessageDir / "MessageGerman.txt").c_str()), 0);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.failure);
        const std::string path = test.makePath(dir_);
        testing::internal::CaptureStdout();
        EXPECT_EQ(prompts_.LoadTexts(path.c_str()), -1);
        const std::string console = testing::internal::GetCapturedStdout();
        // regex_match needs the pattern to cover the whole output, so an extra console line fails
        // too.
        EXPECT_TRUE(std::regex_match(console, std::regex(test.console))) << console;
        EXPECT_EQ(TextOf(81), u"Die Tastatur ist gesperrt.");
    }
}

// Rows a shorter file does not reach must not keep texts of the file it replaced (under
// AddressSanitizer a stale pointer would read freed memory).
TEST_F(PromptMessagesTest, ReloadingAShorterFileLeavesNoRowOnTheOldOne)
{
    ASSERT_EQ(prompts_.LoadTexts((kMessageDir / "MessageChinese.txt").c_str()), 0);
    // Two entries reach rows 0 and 1; the rows after them must fall back to English, not stay
    // Chinese.
    WriteUnits(File("short.txt"), u"#Eins\r\n#Zwei\r\n");
    ASSERT_EQ(prompts_.LoadTexts(File("short.txt").c_str()), 0);
    EXPECT_EQ(TextOf(0), u"Eins");
    EXPECT_EQ(TextOf(1), u"Zwei");
    for (const int id : {2, 81, 176})
        EXPECT_EQ(TextOf(id), English(id));
}

TEST_F(PromptMessagesTest, EntriesPastTheLastRowAreIgnored)
{
    // Entries 0 to 179 are three more than the table's 177 rows. Were the extra ones written over
    // the last row, it would not read "TU".
    WriteUnits(File("long.txt"), Entries(180));
    ASSERT_EQ(prompts_.LoadTexts(File("long.txt").c_str()), 0);
    EXPECT_EQ(TextOf(0), u"TA");
    EXPECT_EQ(TextOf(176), u"TU");  // entry 176; 177..179 are dropped
}

// 0x2300 and 0x4E23 each carry a '#' byte; only a whole '#' unit starts an entry.
TEST_F(PromptMessagesTest, OnlyAWholeHashUnitStartsAnEntry)
{
    // On disk the two units are 00 23 and 23 4E, so a search by bytes would find a false '#' in
    // either half of a unit.
    WriteUnits(File("bytes.txt"), u"#A\u2300B\r\n#\u4E23C\r\n");
    ASSERT_EQ(prompts_.LoadTexts(File("bytes.txt").c_str()), 0);
    EXPECT_EQ(TextOf(0), u"A\u2300B");
    EXPECT_EQ(TextOf(1), u"\u4E23C");
    // Still English, so no third entry was counted.
    EXPECT_EQ(TextOf(2), English(2));
}

TEST_F(PromptMessagesTest, IdsOutsideTheTableChangeNothing)
{
    ASSERT_EQ(prompts_.Show(12), 12);
    // The clock now stands at 8 s, yet GetCurrent must keep giving 5, the second of the accepted
    // Show: a refused id must not restart the time.
    clock_.Advance(3'000);
    // -1 and 177 lie just outside the table; 65535 would turn into -1 if it were cut to 16 signed
    // bits.
    for (const int id : {-1, 177, 1000, 65535}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(prompts_.Show(id), -1);
        EXPECT_EQ(prompts_.GetId(), 12);
        PromptView view{};
        EXPECT_EQ(prompts_.GetCurrent(view), 5);
        EXPECT_EQ(view.id, 12);
        EXPECT_EQ(view.icon, kPromptIconError);
    }
}

TEST_F(PromptMessagesTest, TimeIsTheMonotonicSecondOfTheLastShow)
{
    PromptView view{};
    EXPECT_EQ(prompts_.GetId(), -1);
    EXPECT_EQ(prompts_.GetCurrent(view), -1);

    // 5000 + 1999 = 6999 ms, which counts as second 6: the fraction is dropped, not rounded.
    clock_.Advance(1'999);  // 6.999 s
    EXPECT_EQ(prompts_.Show(10), 10);
    clock_.Advance(4'000);
    // The clock is at 10.999 s, but the time given is that of the Show, not of this call.
    EXPECT_EQ(prompts_.GetCurrent(view), 6);
    EXPECT_EQ(view.icon, kPromptIconInfo);

    EXPECT_EQ(prompts_.Show(10), 10);  // showing it again restarts its time
    EXPECT_EQ(prompts_.GetCurrent(view), 10);

    prompts_.Clear();
    EXPECT_EQ(prompts_.GetId(), -1);
    EXPECT_EQ(prompts_.GetCurrent(view), -1);
}

// The main loop, the SCPI worker and other threads show prompts while the composition reads.
TEST_F(PromptMessagesTest, ShowFromSeveralThreadsWhileTheCompositionReads)
{
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    for (int thread = 0; thread < 4; ++thread) {
        writers.emplace_back([this, thread] {
            for (int n = 0; n < 2'000; ++n) {
                // The four threads show ids 0..39, 40..79, 80..119 and 120..159, hence the
                // reader's bound of 160.
                prompts_.Show(thread * 40 + n % 40);
                if (n % 500 == 0)
                    prompts_.Clear();
            }
        });
    }
    std::thread reader([this, &done] {
        while (!done) {
            PromptView view{};
            // Nothing is shown before the first Show or just after a Clear, so there is no view to
            // check.
            if (prompts_.GetCurrent(view) < 0)
                continue;
            ASSERT_TRUE(view.id >= 0 && view.id < 160);
            // Icon and text must belong to the id in the same view; a view mixing two Shows would
            // fail here. No file was loaded, so the texts are the English ones.
            ASSERT_EQ(view.icon, kPromptTable[static_cast<size_t>(view.id)].icon);
            ASSERT_EQ(Shown(view.text), English(view.id));
        }
    });
    for (std::thread& writer : writers)
        writer.join();
    // Set only after the writers have ended, so the reader keeps checking for as long as they run.
    done = true;
    reader.join();
}

}  // namespace
