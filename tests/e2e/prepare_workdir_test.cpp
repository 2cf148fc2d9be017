/*
 * Runs the script that prepares a working directory and compares the files on disk before and
 * after it. Most tests pair a scratch directory with a tiny build folder made on the spot, which
 * keeps them quick and lets them break the manifest. The later ones use ScopeAppInstance and the
 * real build, since they need the full set of generated files or a running program. Three groups
 * of files are told apart: generated ones are replaced, seeded ones are made only when absent, and
 * the user's stay untouched.
 */
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "support/scratch_working_directory.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The script starts in the parent folder because workDir itself may not exist yet.
ChildResult Prepare(const fs::path& workDir, const fs::path& buildDir = SCOPE_BUILD_PATH)
{
    return RunToEnd({"/bin/bash", PREPARE_WORKDIR_PATH, workDir.string()}, workDir.parent_path(),
                    {"SCOPE_BUILD_DIR=" + buildDir.string()});
}

void WriteFile(const fs::path& file, const std::string& bytes)
{
    // Parent folders are made as needed and an existing file is overwritten. The stream is a
    // temporary, so the bytes are written out and the file closed before the function returns.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Every byte value, so a copy that changes line ends or stops at a zero shows.
std::string AllBytes(char first)
{
    std::string bytes;
    // The cast wraps past 255, so `first` only rotates the sequence: AllBytes(1) starts at 1 and
    // ends with 0. Files planted with different starts therefore differ, and a mix-up between them
    // shows.
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<char>(first + value));
    return bytes;
}

// The entries are paths relative to the build's Data folder, one a line.
std::vector<std::string> ManifestOf(const fs::path& buildDir)
{
    std::vector<std::string> files;
    std::ifstream manifest(buildDir / "Data.manifest");
    for (std::string line; std::getline(manifest, line);)
        files.push_back(line);
    return files;
}

// A build folder of two generated files, without compiling anything.
class SmallBuild {
public:
    SmallBuild()
    {
        WriteFile(Dir() / "Data/Menu/Language.txt", "generated list");
        WriteFile(Dir() / "Data/HarmonyFont/10px.dat", AllBytes(0));
        // Only these two files are listed as generated. The logo and Data/Information lie in the
        // build too but are left out of the manifest.
        WriteManifest("Menu/Language.txt\nHarmonyFont/10px.dat\n");
        WriteFile(Dir() / "Logo/Logo.bmp", "logo");
        WriteFile(Dir() / "Data/Information", "[FACTORY] VELKO\n");
    }
    const fs::path& Dir() const { return dir_.Path(); }
    void WriteManifest(const std::string& text) const { WriteFile(Dir() / "Data.manifest", text); }

private:
    TempDir dir_;
};

TEST(PrepareWorkdir, RefreshesWhatTheBuildGeneratesSeedsOnceAndLeavesTheUsersFilesAlone)
{
    const SmallBuild build;
    const TempDir scratch;
    const fs::path workDir = scratch.Path() / "work";
    const fs::path outside = scratch.Path() / "outside.dat";
    WriteFile(outside, "not the instrument's");

    // `after` is compared once the script has run; a row with equal `before` and `after` states
    // that the file must be left alone.
    struct Case {
        const char* path;
        const char* before;  // nullptr: absent
        std::string after;
    };
    const Case cases[] = {
        // generated
        {"Data/Menu/Language.txt", "edited", "generated list"},
        {"Data/HarmonyFont/10px.dat", nullptr, AllBytes(0)},
        // seeded
        {"Data/i2c.dat", "settings", "settings"},
        // the user's, also beside generated files
        {"Data/Storage/Set/keep.dat", "setup", "setup"},
        {"Data/KeyRec/KeyRec-3", "keys", "keys"},
        {"Data/Web/note", "web", "web"},
        {"Data/Information", "[MODEL] X1\n", "[MODEL] X1\n"},
        {"SN.txt", "[SERIAL] 42\n", "[SERIAL] 42\n"},
        {"Data/Menu/mine.txt", "mine", "mine"},
    };
    for (const Case& c : cases)
        if (c.before)
            WriteFile(workDir / c.path, c.before);
    fs::create_directories(workDir / "Data/Scpi");
    // The inode number is kept because ftok builds the queue's key from it. A folder deleted and
    // made again under the same name could give another key.
    struct stat queueFolder {};
    ASSERT_EQ(::stat((workDir / "Data/Scpi").c_str(), &queueFolder), 0);

    const ChildResult prepared = Prepare(workDir, build.Dir());
    ASSERT_EQ(prepared.exitCode, 0) << prepared.err;
    for (const Case& c : cases)
        EXPECT_EQ(ReadWholeFile(workDir / c.path), c.after) << c.path;
    struct stat queueFolderAfter {};
    ASSERT_EQ(::stat((workDir / "Data/Scpi").c_str(), &queueFolderAfter), 0);
    EXPECT_EQ(queueFolderAfter.st_ino, queueFolder.st_ino) << "the queue's key comes from this folder";
    // The script's temporary names contain ".prepare", and none may remain after a successful run.
    for (const std::string& entry : TreeOf(workDir / "Data"))
        EXPECT_EQ(entry.find(".prepare"), std::string::npos) << "a temporary left behind: " << entry;

    // A generated file replaced by a link is put back as a file; the link's target is not
    // written through.
    fs::remove(workDir / "Data/Menu/Language.txt");
    fs::create_symlink(outside, workDir / "Data/Menu/Language.txt");
    const ChildResult again = Prepare(workDir, build.Dir());
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_FALSE(fs::is_symlink(workDir / "Data/Menu/Language.txt"));
    EXPECT_EQ(ReadWholeFile(workDir / "Data/Menu/Language.txt"), "generated list");
    // Writing through the link would have changed this file outside the working directory.
    EXPECT_EQ(ReadWholeFile(outside), "not the instrument's");
}

TEST(PrepareWorkdir, SeedsTheSampleFactoryInformationAndASerialOnlyWhenAbsent)
{
    const SmallBuild build;
    const TempDir scratch;
    const fs::path workDir = scratch.Path() / "work";
    // The first run finds an empty place and seeds both files; the second, after the edits, must
    // keep them.
    ASSERT_EQ(Prepare(workDir, build.Dir()).exitCode, 0);
    EXPECT_EQ(ReadWholeFile(workDir / "Data/Information"), "[FACTORY] VELKO\n");
    EXPECT_EQ(ReadWholeFile(workDir / "SN.txt"), "[SERIAL] SIM0000001\n");

    WriteFile(workDir / "Data/Information", "[FACTORY] EDITED\n");
    WriteFile(workDir / "SN.txt", "[SERIAL] MINE\n");
    ASSERT_EQ(Prepare(workDir, build.Dir()).exitCode, 0);
    EXPECT_EQ(ReadWholeFile(workDir / "Data/Information"), "[FACTORY] EDITED\n");
    EXPECT_EQ(ReadWholeFile(workDir / "SN.txt"), "[SERIAL] MINE\n");
}

TEST(PrepareWorkdir, AManifestEntryOutsideDataIsRefused)
{
    // The entries climb out at the start, name an absolute path, climb out from within a folder,
    // and name the parent itself.
    for (const char* entry : {"../escaped", "/tmp/escaped", "Menu/../../escaped", ".."}) {
        SCOPED_TRACE(entry);
        const SmallBuild build;
        build.WriteManifest(std::string(entry) + "\n");
        // "../escaped" seen from the build's Data folder is this file. Since it exists, the
        // refusal must come from the entry itself and not from a missing source.
        WriteFile(build.Dir() / "escaped", "x");
        const TempDir scratch;
        const ChildResult prepared = Prepare(scratch.Path() / "work", build.Dir());
        EXPECT_EQ(prepared.exitCode, 1);
        EXPECT_NE(prepared.err.find("bad entry '" + std::string(entry) + "'"), std::string::npos) << prepared.err;
        // The whole scratch folder is checked, so even an empty working directory would fail the
        // test.
        EXPECT_EQ(TreeOf(scratch.Path()), std::set<std::string>{}) << "nothing written";
    }
}

TEST(PrepareWorkdir, ABuildWithoutItsManifestIsRefused)
{
    const SmallBuild build;
    // The generated files are still in place, so only the missing manifest can cause the refusal.
    fs::remove(build.Dir() / "Data.manifest");
    const TempDir scratch;
    const ChildResult prepared = Prepare(scratch.Path() / "work", build.Dir());
    EXPECT_EQ(prepared.exitCode, 1);
    EXPECT_NE(prepared.err.find("Data.manifest is missing; run scripts/build first"), std::string::npos)
        << prepared.err;
}

TEST(PrepareWorkdir, SettingsImageIsMadeOnceAndSurvivesAnotherPrepare)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    const fs::path image = scope.WorkDir() / "Data" / "i2c.dat";
    EXPECT_EQ(ReadWholeFile(image), std::string(65536, '\0'));

    std::string settings(65536, '\0');
    // One byte other than zero, at offset 0x75 * 8 = 936, is enough to tell this image from a
    // newly made blank one of the same size.
    settings[0x75 * 8] = 7;
    std::ofstream(image, std::ios::binary) << settings;
    const ChildResult again = Prepare(scope.WorkDir());
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(ReadWholeFile(image), settings);
}

TEST(PrepareWorkdir, PutsTheShutdownScreenOnTheBoard)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    const std::string logo = ReadWholeFile(scope.Root() / "home/user/Logo/Logo.bmp");
    EXPECT_EQ(logo.size(), 1'152'054u);
    // Comparing inside EXPECT_TRUE keeps more than a megabyte of bytes out of a failure message.
    EXPECT_TRUE(logo == ReadWholeFile(fs::path(SCOPE_BUILD_PATH) / "Logo/Logo.bmp"));
}

// Counts the simulated board's log entries for the deletion of saved setups, which serves as the
// mark of a first start.
size_t FirstStartDeletions(const ScopeAppInstance& scope)
{
    const std::string log = ReadWholeFile(scope.Root() / "sim" / "commands.log");
    size_t count = 0;
    for (size_t at = log.find("\trm Data/Storage/Set/*.dat"); at != std::string::npos;
         at = log.find("\trm Data/Storage/Set/*.dat", at + 1))
        ++count;
    return count;
}

// Start-up has decided on the first start once SCPI answers: its transports start last.
void StartAndWaitForScpi(ScopeAppInstance& scope)
{
    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    ScpiTcpClient client = scope.ConnectScpi();
    ASSERT_TRUE(client.Connected());
    // The client is local, so its connection closes when this helper returns.
    EXPECT_EQ(client.Ask("TEST:MODe?\n", 5), "OFF\r\n");
}

TEST(PrepareWorkdir, ARestartKeepsTheUsersFilesAndIsNoFirstStart)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    StartAndWaitForScpi(scope);
    ASSERT_EQ(FirstStartDeletions(scope), 1u) << "a blank EEPROM makes the first start";

    const std::vector<std::pair<std::string, std::string>> planted = {
        {"Data/Storage/Set/keep.dat", AllBytes(0)},
        {"Data/Storage/Wave/keep.wav", AllBytes(1)},
        {"Data/Storage/Ref/nested/ref.dat", AllBytes(2)},
        {"Data/KeyRec/KeyRec-7", AllBytes(3)},
        {"Data/Web/page.html", AllBytes(4)},
    };
    for (const auto& [path, bytes] : planted)
        WriteFile(scope.WorkDir() / path, bytes);
    // The key depends on the folder's identity and the letter 'S', so it is taken now and compared
    // after the second preparation and start.
    const key_t queueKey = ::ftok((scope.WorkDir() / "Data/Scpi").c_str(), 'S');
    ASSERT_NE(queueKey, -1);
    // The program must have ended before the script works on its directory again.
    EXPECT_EQ(scope.Stop(), 0);

    const ChildResult prepared = Prepare(scope.WorkDir());
    ASSERT_EQ(prepared.exitCode, 0) << prepared.err;
    StartAndWaitForScpi(scope);

    for (const auto& [path, bytes] : planted)
        EXPECT_EQ(ReadWholeFile(scope.WorkDir() / path), bytes) << path;
    const std::vector<std::string> generated = ManifestOf(SCOPE_BUILD_PATH);
    // An empty or unread manifest would let the loop below pass without comparing a file.
    EXPECT_GT(generated.size(), 100u);
    for (const std::string& file : generated)
        EXPECT_TRUE(ReadWholeFile(scope.WorkDir() / "Data" / file) ==
                    ReadWholeFile(fs::path(SCOPE_BUILD_PATH) / "Data" / file))
            << file;
    // The log still holds the entry from the first start, so the count stays at 1 unless the
    // restart adds another.
    EXPECT_EQ(FirstStartDeletions(scope), 1u) << "the restart was taken for a first start";
    EXPECT_EQ(::ftok((scope.WorkDir() / "Data/Scpi").c_str(), 'S'), queueKey);
}

}  // namespace
