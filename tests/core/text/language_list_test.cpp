/*
 * Checks a loader that turns lines of the form "[LANGUAGE]name,family" into a fixed block of
 * bytes, and the lookups that read the block by index. The fixture writes a text to a temporary
 * file, a test loads it into the shared block, and the stored entries are then read back as name
 * and family pairs. The remaining tests cover the limits on count and text length, files that
 * cannot be read, and lookups with bad indexes or small buffers.
 */
#include "core/text/language_list.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/unique_fd.h"
#include "support/temp_dir.h"

namespace {

struct Language {
    std::string name;
    std::string family;

    friend bool operator==(const Language&, const Language&) = default;
};

// GoogleTest uses this to print entries when a comparison fails; without it the message would show
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Language& language)
{
    return out << "{\"" << language.name << "\", \"" << language.family << "\"}";
}

// Binding a Unix socket creates an entry at the path, which is what the error test needs. A path
// that is too long, or a failed call, gives a closed descriptor, so the caller has to check
// IsOpen.
UniqueFd BoundSocket(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as the field is refused too, because one byte must stay free for the ending
    // null, which the zeroed address supplies.
    if (path.size() >= sizeof(address.sun_path))
        return {};
    path.copy(address.sun_path, path.size());
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.IsOpen() && ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        fd.Reset();
    return fd;
}

class LanguageListTest : public ::testing::Test {
protected:
    // The same file is used again on every call and emptied first, so a load sees only the latest
    // text. The stream is closed before the path is returned.
    std::string Write(const std::string& text)
    {
        const std::string path = (dir_.Path() / "Language.txt").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }

    // The stored list as read back through the lookups.
    std::vector<Language> Stored() const
    {
        std::vector<Language> languages;
        for (int i = 0; i < LanguageCount(list_); ++i) {
            std::array<char, kLanguageTextBytes> name{};
            // The result counts the ending null, so "English" gives 8.
            const int copied = GetLanguageName(list_, i, name);
            EXPECT_EQ(copied, static_cast<int>(std::string(name.data()).size() + 1));
            // The family is read straight from the block: entry i starts i * kLanguageTextBytes
            // into the family area. It is taken as a C string, so the loader must have ended it
            // with a null.
            const char* family = reinterpret_cast<const char*>(list_.data() + kLanguageFamiliesOffset +
                                                               static_cast<size_t>(i) * kLanguageTextBytes);
            languages.push_back({name.data(), family});
        }
        return languages;
    }

    TempDir dir_;
    std::array<uint8_t, kLanguageListBytes> list_{};
};

TEST_F(LanguageListTest, LinesGiveNamesAndFamilies)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<Language> expected;
    };
    // The keyword starts an entry, the first comma ends the name and the line end closes the
    // family. Blanks are dropped only before the name. A line without a comma still counts, with
    // an empty family, and does not run on into the next line.
    const Case cases[] = {
        {"two languages among other lines",
         "; languages\r\n[LANGUAGE]English,Western\r\nother\r\n[LANGUAGE]Chinese,Chinese\r\n",
         {{"English", "Western"}, {"Chinese", "Chinese"}}},
        {"blanks before the name are skipped", "[LANGUAGE]    German,Western\r\n", {{"German", "Western"}}},
        {"the family keeps its blanks", "[LANGUAGE]French,  Western \r\n", {{"French", "  Western "}}},
        {"a comma right after the keyword gives an empty name", "[LANGUAGE],Western\r\n", {{"", "Western"}}},
        {"a line without a comma ends its own name",
         "[LANGUAGE]Polish\r\n[LANGUAGE]Italian,Western\r\n", {{"Polish", ""}, {"Italian", "Western"}}},
        {"the end of the text ends a line", "[LANGUAGE]Spanish,Western", {{"Spanish", "Western"}}},
        {"line feeds alone end lines too", "[LANGUAGE]English,Western\n[LANGUAGE]German,Western\n",
         {{"English", "Western"}, {"German", "Western"}}},
        {"long texts are cut to 19 characters", "[LANGUAGE]ABCDEFGHIJKLMNOPQRSTUVWXYZ,abcdefghijklmnopqrstuvwxyz\r\n",
         {{"ABCDEFGHIJKLMNOPQRS", "abcdefghijklmnopqrs"}}},
        {"no keyword gives no languages", "English,Western\r\n", {}},
        {"an empty file gives no languages", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Filling the block with junk makes sure that the loader sets the count and the text
        // endings itself and does not lean on a zeroed block.
        list_.fill(0xAA);
        ASSERT_EQ(LoadLanguageList(list_, Write(c.text).c_str()), 0);
        EXPECT_EQ(Stored(), c.expected);
    }
}

TEST_F(LanguageListTest, AtMostTwentyLanguagesAreKept)
{
    std::string text;
    for (int i = 0; i < 25; ++i)
        text += "[LANGUAGE]Lang" + std::to_string(i) + ",Western\r\n";
    // More lines than fit is not an error: the load returns 0, keeps Lang0 to Lang19 in file order
    // and drops the last five.
    ASSERT_EQ(LoadLanguageList(list_, Write(text).c_str()), 0);

    const std::vector<Language> stored = Stored();
    ASSERT_EQ(stored.size(), 20u);
    EXPECT_EQ(stored.front(), (Language{"Lang0", "Western"}));
    EXPECT_EQ(stored.back(), (Language{"Lang19", "Western"}));
}

TEST_F(LanguageListTest, FileErrorsLeaveTheListAndSaySo)
{
    ASSERT_EQ(LoadLanguageList(list_, Write("[LANGUAGE]English,Western\r\n").c_str()), 0);
    // The copy holds a real entry, so a failed load that clears or partly overwrites the block
    // shows as a difference.
    const auto loaded = list_;

    // A socket has a size but cannot be opened; a folder opens but cannot be read.
    const std::string missing = (dir_.Path() / "none.txt").string();
    const std::string socketPath = (dir_.Path() / "Language.sock").string();
    const UniqueFd socketFd = BoundSocket(socketPath);
    ASSERT_TRUE(socketFd.IsOpen());
    const std::string folder = (dir_.Path() / "Menu").string();
    std::filesystem::create_directory(folder);

    struct Case {
        const char* path;
        std::string message;
    };
    // The message depends on the step that fails. A missing file and a file that cannot be opened
    // both say "Open", but the second has an extra slash before the path; a failed read has its
    // own text, and a null path prints nothing.
    const Case cases[] = {
        {nullptr, ""},
        {missing.c_str(), "Open " + missing + " failed!\n"},
        {socketPath.c_str(), "Open /" + socketPath + " failed!\n"},
        {folder.c_str(), "Read " + folder + " File Error!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "null");
        testing::internal::CaptureStdout();
        EXPECT_EQ(LoadLanguageList(list_, c.path), -1);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(list_, loaded);
    }
}

// The block is zeroed and nothing was loaded before, so after the failed load it has to count as
// an empty list.
TEST_F(LanguageListTest, NoFileMeansNoLanguages)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadLanguageList(list_, (dir_.Path() / "Data/Menu/Language.txt").c_str()), -1);
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(LanguageCount(list_), 0);
}

TEST_F(LanguageListTest, LookupsRefuseIndexesPastTheListAndShortBuffers)
{
    ASSERT_EQ(LoadLanguageList(list_, Write("[LANGUAGE]English,Western\r\n[LANGUAGE]Chinese,Chinese\r\n").c_str()), 0);

    std::array<char, kLanguageTextBytes> name{};
    EXPECT_EQ(GetLanguageName(list_, 20, name), -1);
    EXPECT_EQ(GetLanguageName(list_, -1, name), -1);
    EXPECT_EQ(GetLanguageName(list_, 0, {}), -1);
    // "English" has 7 characters and needs 8 bytes with its ending null. A buffer one byte short
    // is refused rather than given a cut name.
    std::array<char, 7> tooShort{};
    EXPECT_EQ(GetLanguageName(list_, 0, tooShort), -1);
    std::array<char, 8> justRight{};
    EXPECT_EQ(GetLanguageName(list_, 0, justRight), 8);
    EXPECT_STREQ(justRight.data(), "English");

    struct Case {
        int index;
        int result;
        const char* name;
    };
    // The result is 0 for the family "Western" and 1 for another one. Index 19 is inside the block
    // but unused: its empty family counts as not Western and its name is empty. Indexes 20 and -1
    // lie outside and give -1.
    const Case cases[] = {
        {0, 0, "English"}, {1, 1, "Chinese"}, {19, 1, ""}, {20, -1, nullptr}, {-1, -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(IsLanguageNonWestern(list_, c.index), c.result);
        // With the buffer full of 'x', the expected name can only come from this call, even for
        // the empty name at index 19.
        name.fill('x');
        EXPECT_EQ(IsLanguageNonWestern(list_, c.index, name), c.result);
        if (c.name) {
            EXPECT_STREQ(name.data(), c.name);
        }
    }
}

}  // namespace
