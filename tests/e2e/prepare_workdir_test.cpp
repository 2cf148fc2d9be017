#include <gtest/gtest.h>

#include <fstream>

#include "e2e/scopeapp_fixture.h"

namespace {

namespace fs = std::filesystem;

ChildResult Prepare(const fs::path& workDir)
{
    return RunToEnd({"/bin/bash", PREPARE_WORKDIR_PATH, workDir.string()}, workDir,
                    {"SCOPE_BUILD_DIR=" SCOPE_BUILD_PATH});
}

TEST(PrepareWorkdir, SettingsImageIsMadeOnceAndSurvivesAnotherPrepare)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    const fs::path image = scope.WorkDir() / "Data" / "i2c.dat";
    EXPECT_EQ(ReadWholeFile(image), std::string(65536, '\0'));

    std::string settings(65536, '\0');
    settings[0x75 * 8] = 7;
    std::ofstream(image, std::ios::binary) << settings;
    const ChildResult again = Prepare(scope.WorkDir());
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(ReadWholeFile(image), settings);
    EXPECT_FALSE(fs::exists(scope.WorkDir() / ".i2c.dat.kept"));

    // A prepare cut short after putting the image aside hands it back the next time.
    fs::rename(image, scope.WorkDir() / ".i2c.dat.kept");
    fs::remove_all(scope.WorkDir() / "Data");
    const ChildResult resumed = Prepare(scope.WorkDir());
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(ReadWholeFile(image), settings);
}

TEST(PrepareWorkdir, PutsTheShutdownScreenOnTheBoard)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    const std::string logo = ReadWholeFile(scope.Root() / "home/user/Logo/Logo.bmp");
    EXPECT_EQ(logo.size(), 1'152'054u);
    EXPECT_TRUE(logo == ReadWholeFile(fs::path(SCOPE_BUILD_PATH) / "Logo/Logo.bmp"));
}

}  // namespace
