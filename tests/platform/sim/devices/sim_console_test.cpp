/*
 * Writes more than kConsoleLogMaxBytes to the path that replaces /dev/null on the simulated board,
 * then checks that console.log and console.log.1 together hold every byte. The writer has its own
 * descriptor, so the data reaches SimConsole only through that path.
 */
#include "platform/sim/devices/sim_console.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/board_path.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(SimConsole, WhatTheFirmwareDiscardsIsKeptUpToTheLimit)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "run");
    fs::create_directories(dir.Path() / "sim");
    // What a crashed run left where the console goes.
    const fs::path console = BoardPathFor(BoardKind::Simulated, dir.Path(), "/dev/null");
    fs::create_symlink("/nowhere", console);
    SimConsole board(dir.Path());
    std::string error;
    ASSERT_TRUE(board.Start(error)) << error;

    // As start-up sends standard output there: a writer of its own, appending.
    UniqueFd firmware(::open(console.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    ASSERT_TRUE(firmware.IsOpen());
    const std::string line = "###### INSTR_ERR ########\n";
    // The division gives the whole lines that fit; 1000 more, at 26 bytes each, push the total
    // past the limit and force a rollover.
    const size_t lines = kConsoleLogMaxBytes / line.size() + 1000;
    for (size_t i = 0; i < lines; ++i)
        ASSERT_EQ(::write(firmware.Get(), line.data(), line.size()), static_cast<ssize_t>(line.size()));
    // Sizes are compared only after the stop, when no more output is being moved.
    board.Stop();

    const fs::path log = dir.Path() / "sim" / "console.log";
    const fs::path older = dir.Path() / "sim" / "console.log.1";
    ASSERT_TRUE(fs::exists(older));
    EXPECT_LE(fs::file_size(older), kConsoleLogMaxBytes);
    EXPECT_LE(fs::file_size(log), kConsoleLogMaxBytes);
    EXPECT_EQ(fs::file_size(older) + fs::file_size(log), lines * line.size()) << "nothing lost";
}

}  // namespace
