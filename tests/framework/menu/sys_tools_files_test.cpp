// Directory listings and exact file reads of the toolbox.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "framework/menu/sys_tools.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Tests file listing by extension and whole-buffer file reads against real files in a temporary
// folder. Small helpers create the files and turn the fixed-size name list into strings, so that
// results can be compared as vectors. The listing tests pin the order, the length and count limits
// and the failure results, partly by listing the same folder in several ways. The read test pins
// what the buffer holds after success and after failure.
void Touch(const fs::path& path, std::string_view content = {})
{
    // The stream is a temporary, so the file is flushed and closed by the end of this statement.
    std::ofstream(path, std::ios::binary) << content;
}

// Reads the first count entries; whatever lies in the slots after them is ignored.
std::vector<std::string> Names(const FileNameList& list)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < list.count; ++i)
        names.emplace_back(list.names[i].data());
    return names;
}

class ListFilesTest : public ::testing::Test {
protected:
    std::string Folder() const { return dir_.Path().string(); }

    TempDir dir_;
    // The list has room for a thousand names of up to 99 characters, so it lives on the heap.
    std::unique_ptr<FileNameList> list_ = std::make_unique<FileNameList>();
};

TEST_F(ListFilesTest, ListsMatchingNamesSortedByBytes)
{
    // Extensions match by case and include the dot, so "c.BMP" and "bmp" drop out while ".bmp"
    // alone matches. The names b.bmp and B.bmp are two files only on a case-sensitive file system.
    for (const char* name : {"b.bmp", "a.bmp", "B.bmp", "c.BMP", "x.png", "bmp", ".bmp"})
        Touch(dir_.Path() / name);
    fs::create_directory(dir_.Path() / "dir.bmp");
    fs::create_directory(dir_.Path() / "System Volume Information.png");

    EXPECT_EQ(SysTools::ListFilesByExt(Folder().c_str(), ".bmp", *list_, 1), 5);
    // Byte order puts '.' (0x2E) before 'B' (0x42) before 'a' (0x61). The single-extension form
    // takes the folder dir.bmp too.
    EXPECT_EQ(Names(*list_), (std::vector<std::string>{".bmp", "B.bmp", "a.bmp", "b.bmp", "dir.bmp"}));

    // The plural form skips folders and the system folder.
    const std::array<std::string_view, 2> extensions{".bmp", ".png"};
    EXPECT_EQ(SysTools::ListFilesByExts(Folder().c_str(), extensions, *list_, 1), 5);
    EXPECT_EQ(Names(*list_), (std::vector<std::string>{".bmp", "B.bmp", "a.bmp", "b.bmp", "x.png"}));
}

TEST_F(ListFilesTest, NamesOfAHundredCharactersOrMoreAreSkipped)
{
    Touch(dir_.Path() / (std::string(95, 'n') + ".bmp"));  // 99 characters
    // 96 + 4 makes 100 characters, one too many: the name is left out whole, not cut short.
    Touch(dir_.Path() / (std::string(96, 'n') + ".bmp"));
    EXPECT_EQ(SysTools::ListFilesByExt(Folder().c_str(), ".bmp", *list_, 0), 1);
    EXPECT_EQ(Names(*list_)[0].size(), 99u);
}

TEST_F(ListFilesTest, MoreThanAThousandNamesGiveTheFirstThousandUnsorted)
{
    std::set<std::string> created;
    for (int i = 0; i < 1200; ++i) {
        const std::string name = std::string("w").append(std::to_string(i)).append(".csv");
        Touch(dir_.Path() / name);
        created.insert(name);
    }
    const std::array<std::string_view, 1> csv{".csv"};
    ASSERT_EQ(SysTools::ListFilesByExts(Folder().c_str(), csv, *list_, 0), 1000);
    const std::vector<std::string> unsorted = Names(*list_);

    // Asked to sort, it still gives the listing's own order.
    EXPECT_EQ(SysTools::ListFilesByExts(Folder().c_str(), csv, *list_, 1), 1000);
    EXPECT_EQ(Names(*list_), unsorted);
    EXPECT_EQ(SysTools::ListFilesByExt(Folder().c_str(), ".csv", *list_, 1), 1000);
    EXPECT_EQ(Names(*list_), unsorted);
    // A set of 1000 proves there are no repeats among the names returned.
    EXPECT_EQ(std::set<std::string>(unsorted.begin(), unsorted.end()).size(), 1000u);
    for (const std::string& name : unsorted)
        EXPECT_TRUE(created.contains(name)) << name;
}

TEST_F(ListFilesTest, BadArgumentsGiveMinusOne)
{
    const std::array<std::string_view, 1> csv{".csv"};
    EXPECT_EQ(SysTools::ListFilesByExt(nullptr, ".bmp", *list_, 0), -1);
    EXPECT_EQ(SysTools::ListFilesByExt(Folder().c_str(), nullptr, *list_, 0), -1);
    EXPECT_EQ(SysTools::ListFilesByExts(nullptr, csv, *list_, 0), -1);
    // A folder that does not exist counts as an error, not as an empty listing.
    EXPECT_EQ(SysTools::ListFilesByExts((Folder() + "/none").c_str(), csv, *list_, 0), -1);
    EXPECT_EQ(list_->count, 0u);
}

TEST(SysToolsFiles, ReadFileExactReadsAllOrClearsTheBuffer)
{
    TempDir dir;
    const std::string path = (dir.Path() / "f.bin").string();
    Touch(path, "abcdef");
    EXPECT_EQ(SysTools::FileSize(path.c_str()), 6);
    EXPECT_EQ(SysTools::FileSize((dir.Path() / "none").c_str()), -1);
    EXPECT_EQ(SysTools::FileSize(nullptr), -1);

    std::array<uint8_t, 6> exact{};
    EXPECT_EQ(SysTools::ReadFileExact(path.c_str(), exact), 6);
    EXPECT_EQ(exact[5], 'f');

    std::array<uint8_t, 4> shorter{};
    // The buffer's size sets how much is read: four bytes of a six-byte file is a success.
    EXPECT_EQ(SysTools::ReadFileExact(path.c_str(), shorter), 4);
    EXPECT_EQ(shorter[3], 'd');

    std::array<uint8_t, 8> longer;
    // The filler proves the clearing: six bytes can't fill eight, so the read fails and the buffer
    // must be all zeros, with no part of "abcdef" left in it.
    longer.fill(0xEE);
    EXPECT_EQ(SysTools::ReadFileExact(path.c_str(), longer), -1);
    EXPECT_EQ(longer, (std::array<uint8_t, 8>{}));
    longer.fill(0xEE);
    EXPECT_EQ(SysTools::ReadFileExact((dir.Path() / "none").c_str(), longer), -1);
    EXPECT_EQ(longer, (std::array<uint8_t, 8>{}));
    EXPECT_EQ(SysTools::ReadFileExact(nullptr, longer), -1);
}

}  // namespace
