// The decode CSV file from the Trigger page: refused without rows, written whole through its
// temporary, and a failed write leaves nothing and says so.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/state/sys_run_state.h"
#include "platform/board_path.h"
#include "trigger/page/trigger_page_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int16_t kSavedPrompt = 10;
constexpr int16_t kFailedPrompt = 11;
constexpr int16_t kNoDataPrompt = 140;

class DecodeSaveTest : public TriggerPageTest {
protected:
    DecodeSaveTest()
    {
        fs::remove_all(Folder());
        fs::create_directories(BoardPath("/udisk"));
        rig_.state.SetUDiskPresent(1);
    }
    static fs::path Folder() { return BoardPath("/udisk/Storage/Decode"); }
    int16_t Prompt() { return rig_.prompts.GetId(); }
};

TEST_F(DecodeSaveTest, NoRowsShowTheEmptyPromptAndCreateNothing)
{
    EXPECT_EQ(Locked([&] { return Page().SaveDecodeCsv(); }), -1);
    EXPECT_EQ(Prompt(), kNoDataPrompt);
    EXPECT_FALSE(fs::exists(Folder()));
}

TEST_F(DecodeSaveTest, TheFileIsWrittenWholeOrNotAtAll)
{
    fs::create_directories(Folder());
    EXPECT_EQ(Locked([&] { return Page().DecodeCsvExport(); }), 0);
    EXPECT_EQ(Prompt(), kSavedPrompt);
    std::ifstream file(Folder() / "Decode.csv");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "Decode:RS232\ntime,data\n");

    // A folder that cannot take the file: a plain file in its place.
    fs::remove_all(Folder());
    std::ofstream(Folder()) << "x";
    EXPECT_EQ(Locked([&] { return Page().DecodeCsvExport(); }), -1);
    EXPECT_EQ(Prompt(), kFailedPrompt);
    fs::remove(Folder());
    EXPECT_TRUE(fs::is_empty(BoardPath("/udisk/Storage")));
}

}  // namespace
