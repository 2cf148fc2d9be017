/*
 * Checks the index SysTools::FindBytes gives for the first whole occurrence of a text, or -1 when
 * there is none. One table drives the test, and each row's own length, not the size of its buffer,
 * sets how many bytes are searched.
 */
#include "framework/menu/sys_tools.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace {

struct FindCase {
    const char* what;
    std::string_view buffer;
    size_t length;  // bytes searched
    std::string_view text;
    std::ptrdiff_t index;
};

TEST(SysToolsFindBytes, FindsTheFirstWholeOccurrenceInsideTheSearchedBytes)
{
    using namespace std::string_view_literals;
    const FindCase cases[] = {
        {"at index 0", "TASK-CH1\r\n", 10, "TASK-CH1", 0},
        {"its first letter just before it", "TTASK-CH1", 9, "TASK-CH1", 1},
        {"the first of two", "..TASK-CH2..TASK-CH2", 20, "TASK-CH2", 2},
        {"past a zero byte", "\0\0TASK-CH1"sv, 10, "TASK-CH1", 2},
        {"absent", "TASK-CH2 TASK-CH", 16, "TASK-CH1", -1},
        {"running past the searched bytes", "xxTASK-CH1", 9, "TASK-CH1", -1},
        {"nothing searched", "TASK-CH1", 0, "TASK-CH1", -1},
        {"longer than the buffer", "TASK", 4, "TASK-CH1", -1},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The length 9 cuts "xxTASK-CH1" before its final '1', so the match begun at index 2 stays
        // incomplete and gives -1.
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(c.buffer.data()), c.length);
        EXPECT_EQ(SysTools::FindBytes(bytes, c.text), c.index);
    }
}

}  // namespace
