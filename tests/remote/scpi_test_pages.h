#pragma once
// Command tables of three test pages and what their handlers saw. Test-only: these tables
// are never linked into scopeapp.

#include <mutex>
#include <string>
#include <vector>

#include "framework/scpi/scpi_command_row.h"

extern const ScpiCommandRow kTestSystemTable[];
extern const ScpiCommandRow kTestCh1Table[];
extern const ScpiCommandRow kTestCh2Table[];

// Guarded by its mutex: written by the SCPI worker, read by the tests.
struct TestPageLog {
    std::mutex mutex;
    std::vector<std::string> setters;  // parameters of SETter, in arrival order
    std::vector<std::string> loadedBlocks;
};
TestPageLog& PageLog();

// "BLOCk? n" answers with the first n bytes (at most this many) of TestBlockData.
inline constexpr size_t kTestBlockMax = 0x200000;
// Byte i is i * 7 mod 256.
std::string TestBlockData(size_t bytes);
