/*
 * Runs each file command in a fresh scratch directory and compares the whole directory tree before
 * and after. Each table row lists the entries to make, the status to expect and the exact changes
 * to the tree. The test applies those changes to a snapshot, so an entry removed or created beyond
 * the list fails the row too.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/command_runner.h"
#include "platform/file_commands.h"
#include "support/scratch_working_directory.h"

namespace {

struct Case {
    std::string_view command;
    std::vector<std::string_view> before;  // entries made first, see MakeEntry
    // Holds nullopt when the text is not a known file command, in which case the tree must stay
    // untouched.
    std::optional<int> status;
    // Folders are written with a trailing slash, and each one needs its own entry beside the files
    // in it.
    std::set<std::string> removed;  // entries that must be gone afterwards; all others stay
    std::set<std::string> created;
};

// With no match, plain rm fails with ExitStatus(1) while "rm -rf" gives 0. Both patterns skip
// names that start with a dot. "rm -rf" removes a link itself and leaves the link's target in
// place. An absolute folder such as /udisk/Storage/Decode is made under simroot, and mkdir fails
// where a plain file named Data blocks the way.
const Case kCases[] = {
    {"rm Data/Storage/Set/*.dat",
     {"Data/Storage/Set/a.dat", "Data/Storage/Set/b.dat", "Data/Storage/Set/a.txt", "Data/Storage/Set/.old.dat",
      "Data/Storage/Set/folder.dat/", "Data/Storage/Wave/x.dat", "simroot/Data/Storage/Set/r.dat"},
     0,
     {"Data/Storage/Set/a.dat", "Data/Storage/Set/b.dat"},
     {}},
    // A link is not a regular file, and its target lies outside the folder.
    {"rm Data/Storage/Set/*.dat",
     {"outside.dat", "Data/Storage/Set/link.dat -> ../../../outside.dat", "Data/Storage/Set/c.dat"},
     0,
     {"Data/Storage/Set/c.dat"},
     {}},
    {"rm Data/Storage/Set/*.dat", {"Data/Storage/Set/a.txt"}, ExitStatus(1), {}, {}},
    {"rm Data/Storage/Set/*.dat", {}, ExitStatus(1), {}, {}},
    {"rm Data/Storage/Wave/*.wav",
     {"Data/Storage/Wave/w.wav", "Data/Storage/Wave/w.wav.bak", "Data/Storage/Wave/.wav", "Data/Storage/Set/s.wav"},
     0,
     {"Data/Storage/Wave/w.wav"},
     {}},
    {"rm -rf ./Data/Storage/*",
     {"Data/Storage/Set/a.dat", "Data/Storage/Wave/deep/x.wav", "Data/Storage/top.bin", "Data/Storage/.hidden",
      "Data/keep.txt", "outside/kept.txt", "Data/Storage/link -> ../../outside"},
     0,
     {"Data/Storage/Set/", "Data/Storage/Set/a.dat", "Data/Storage/Wave/", "Data/Storage/Wave/deep/",
      "Data/Storage/Wave/deep/x.wav", "Data/Storage/top.bin", "Data/Storage/link"},
     {}},
    {"rm -rf ./Data/Storage/*", {"Data/Storage/"}, 0, {}, {}},
    {"rm -rf ./Data/Storage/*", {}, 0, {}, {}},
    {"mkdir -p Data/Scpi", {}, 0, {}, {"Data/", "Data/Scpi/"}},
    {"mkdir -p Data/Web", {"Data/Web/"}, 0, {}, {}},
    {"mkdir -p /udisk/Storage/Decode",
     {},
     0,
     {},
     {"simroot/", "simroot/udisk/", "simroot/udisk/Storage/", "simroot/udisk/Storage/Decode/"}},
    {"mkdir -p Data/Scpi", {"Data"}, ExitStatus(1), {}, {}},
    // Anything but the exact texts is not a file command.
    {"rm Data/Storage/Set/*.wav", {"Data/Storage/Set/a.wav"}, std::nullopt, {}, {}},
    {"rm Data/Storage/Set/*.dat; touch x", {"Data/Storage/Set/a.dat"}, std::nullopt, {}, {}},
    {"rm -rf ./Data/Storage", {"Data/Storage/Set/a.dat"}, std::nullopt, {}, {}},
    {"mkdir -p Data/Scpi ", {}, std::nullopt, {}, {}},
    {"mkdir -p /etc/extra", {}, std::nullopt, {}, {}},
    {"", {}, std::nullopt, {}, {}},
};

TEST(FileCommandsTest, DoesExactlyWhatTheCommandSaysInsideTheWorkingDirectoryAndRoot)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "command \"" << c.command << "\"");
        ScratchWorkingDirectory scratch;
        for (const std::string_view entry : c.before)
            MakeEntry(entry);
        // The snapshot is taken after the setup and not built from the list, because making
        // "Data/Storage/Set/a.dat" also makes its parent folders.
        std::set<std::string> expected = TreeOf(scratch.Path());
        // erase must report one hit; otherwise a misspelt name in the table would let the row pass
        // without testing the removal.
        for (const std::string& entry : c.removed)
            EXPECT_EQ(expected.erase(entry), 1u) << entry << " was never made";
        expected.insert(c.created.begin(), c.created.end());

        // The host may have a /udisk of its own, so the test only requires that the command does
        // not change whether it exists.
        const bool hostHadUdisk = std::filesystem::exists("/udisk");

        EXPECT_EQ(RunFileCommand(c.command, BoardKind::Simulated, scratch.Root()), c.status);
        EXPECT_EQ(TreeOf(scratch.Path()), expected);
        EXPECT_EQ(std::filesystem::exists("/udisk"), hostHadUdisk);
    }
}

}  // namespace
