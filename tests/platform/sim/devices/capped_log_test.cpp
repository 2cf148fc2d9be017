/*
 * Checks that CappedLog keeps its file within a byte limit by moving full contents to a single
 * older file with ".1" added to the name. Open must succeed before Append, and bytes already in
 * the file count towards the limit. The first test compares file sizes after chosen writes, the
 * second checks which text survives many short lines.
 */
#include "platform/sim/devices/capped_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kLimit = 100;

std::string Contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CappedLog, KeepsTheLimitAndRotatesOnce)
{
    struct Case {
        const char* name;
        size_t leftByEarlierRun;
        std::vector<size_t> writes;
        size_t expectedCurrent;
        size_t expectedOlder;  // 0: no older file
    };
    // Exactly 100 bytes still fit, as 60 + 40 shows. In 60, 30, 20 the last write would make 110,
    // so the 90 bytes move to the older file and 20 start a new one. A single write of 250 is cut
    // into 100, 100 and 50; the first 100 are lost when the second rotation replaces the older
    // file.
    const Case cases[] = {
        {"under the limit", 0, {60, 40}, 100, 0},
        {"the write that does not fit starts a new file", 0, {60, 30, 20}, 20, 90},
        {"an earlier run's bytes count", 80, {30}, 30, 80},
        {"a second rotation replaces the older file", 0, {70, 70, 70}, 70, 70},
        {"a write longer than the limit is split", 0, {250}, 50, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.Path() / "console.log";
        // With nothing left over, this still creates an empty file, so the log always opens an
        // existing one here.
        std::ofstream(file) << std::string(c.leftByEarlierRun, 'e');
        CappedLog log(file, kLimit);
        std::string error;
        ASSERT_TRUE(log.Open(error)) << error;
        for (const size_t size : c.writes)
            log.Append(std::string(size, 'w'));
        EXPECT_EQ(fs::file_size(file), c.expectedCurrent);
        const fs::path older = dir.Path() / "console.log.1";
        EXPECT_EQ(fs::exists(older) ? fs::file_size(older) : 0, c.expectedOlder);
    }
}

TEST(CappedLog, LinesStayWholeAndTheNewestAreKept)
{
    TempDir dir;
    const fs::path file = dir.Path() / "console.log";
    CappedLog log(file, kLimit);
    std::string error;
    ASSERT_TRUE(log.Open(error)) << error;
    std::string written;
    for (int i = 0; i < 50; ++i) {
        const std::string line = "INSTR_ERR " + std::to_string(i) + "\n";
        log.Append(line);
        written += line;
    }
    // The older file comes first, so the two together must form an unbroken tail of everything
    // written.
    const std::string kept = Contents(dir.Path() / "console.log.1") + Contents(file);
    EXPECT_TRUE(written.ends_with(kept)) << kept;
    EXPECT_GT(kept.size(), kLimit);
    EXPECT_TRUE(Contents(file).starts_with("INSTR_ERR "));
    EXPECT_TRUE(Contents(dir.Path() / "console.log.1").starts_with("INSTR_ERR "));
}

}  // namespace
