/*
 * Answers the framebuffer calls from plain fields and memory, so a test can set up a screen, let
 * the drawer use it and read back pixels, pans and vsync waits. The queries copy out `fixed` and
 * `variable`, and an accepted PutVariableInfo replaces `variable`. Map has to run before Pixel,
 * which reads the mapped bytes using the current page height and line length.
 */
#pragma once
// A framebuffer in memory that keeps what the drawer asked of it.

#include <cerrno>
#include <vector>

#include "platform/framebuffer.h"

class FakeFramebuffer : public Framebuffer {
public:
    // Two pages of 480 rows, each row 3200 bytes for 800 pixels of 4 bytes.
    FixedScreenInfo fixed{2 * 480 * 3200, 3200, true};
    VariableScreenInfo variable{800, 480, 800, 480, 0, 0, 32, 16, 8, 0};
    uint32_t maxYresVirtual = 960;
    bool panFails = false;
    std::vector<uint32_t> pans;
    int vsyncs = 0;
    std::vector<uint8_t> memory;

    int Open() override { return 0; }
    int GetFixedInfo(FixedScreenInfo& info) override
    {
        info = fixed;
        return 0;
    }
    int GetVariableInfo(VariableScreenInfo& info) override
    {
        info = variable;
        return 0;
    }
    int PutVariableInfo(VariableScreenInfo& info) override
    {
        // A refused request leaves `variable` as it was.
        if (info.yresVirtual > maxYresVirtual) {
            errno = EINVAL;
            return -1;
        }
        variable = info;
        return 0;
    }
    int Pan(uint32_t yoffset) override
    {
        // Recorded before the failure check, so failed attempts are counted too.
        pans.push_back(yoffset);
        if (panFails) {
            errno = EINVAL;
            return -1;
        }
        return 0;
    }
    int WaitForVsync() override
    {
        ++vsyncs;
        return 0;
    }
    std::span<uint8_t> Map(size_t bytes) override
    {
        // The non-zero fill makes bytes that nobody wrote stand out from black; mapping again
        // resets them.
        memory.assign(bytes, 0xEE);
        return memory;
    }

    // The pixel at (row, col) of a page, read at the device's own line stride.
    uint32_t Pixel(int page, int row, int col) const
    {
        const size_t line = static_cast<size_t>(page) * variable.yres + static_cast<size_t>(row);
        const size_t offset = line * fixed.lineLength + static_cast<size_t>(col) * 4;
        return static_cast<uint32_t>(memory[offset]) | static_cast<uint32_t>(memory[offset + 1]) << 8 |
               static_cast<uint32_t>(memory[offset + 2]) << 16 | static_cast<uint32_t>(memory[offset + 3]) << 24;
    }
};
