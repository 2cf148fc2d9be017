#pragma once
// The display framebuffer: the screen information the kernel reports, the pages it can pan
// between and the mapping the drawer copies frames into. Calls report failure the way the
// kernel does (-1 with errno set) so that callers can print it with perror and go on.
//
// Use: Open; GetFixedInfo and GetVariableInfo; ask for two pages by setting yres_virtual to
// twice yres and PutVariableInfo (which reads the result back); PlanFramebuffer on what came
// back; Map(plan.mappingBytes); copy rows at plan.lineStride; Pan(yres * page) only when the
// plan has two pages; WaitForVsync.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct FixedScreenInfo {
    uint32_t smemLen = 0;     // bytes of framebuffer memory
    uint32_t lineLength = 0;  // bytes from one row to the next
    bool trueColor = false;
};

struct VariableScreenInfo {
    uint32_t xres = 0;
    uint32_t yres = 0;
    uint32_t xresVirtual = 0;
    uint32_t yresVirtual = 0;
    uint32_t xoffset = 0;
    uint32_t yoffset = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t redOffset = 0;  // bit offsets of the colour fields in a pixel
    uint32_t greenOffset = 0;
    uint32_t blueOffset = 0;
};

// The only panel the drawer composes for: 800 x 480, 0x00RRGGBB in 32 bits.
inline constexpr uint32_t kScreenWidth = 800;
inline constexpr uint32_t kScreenHeight = 480;
inline constexpr uint32_t kScreenBitsPerPixel = 32;

// pages 0: composition stays in memory; 1: one page, never panned; 2: page p starts at row
// yres * p. Row r of page p is at byte (p * yres + r) * lineStride of the mapping.
struct FramebufferPlan {
    int pages = 0;
    size_t mappingBytes = 0;
    size_t lineStride = 0;

    bool operator==(const FramebufferPlan&) const = default;
};

// Pure: decides from the information read back from the driver, never from what was asked.
FramebufferPlan PlanFramebuffer(const FixedScreenInfo& fixed, const VariableScreenInfo& variable);

class Framebuffer {
public:
    virtual ~Framebuffer() = default;

    // Each returns 0, or -1 with errno set.
    virtual int Open() = 0;
    virtual int GetFixedInfo(FixedScreenInfo& info) = 0;
    virtual int GetVariableInfo(VariableScreenInfo& info) = 0;
    // Asks for the geometry and depth in info (the colour layout stays the driver's) and,
    // when the driver accepts, stores in info what the driver then reports.
    virtual int PutVariableInfo(VariableScreenInfo& info) = 0;
    virtual int Pan(uint32_t yoffset) = 0;
    virtual int WaitForVsync() = 0;

    // Maps the first `bytes` of the framebuffer shared, replacing an earlier mapping; empty
    // on failure (errno set) or before Open. Valid until the next Map or the end of this.
    virtual std::span<uint8_t> Map(size_t bytes) = 0;
};

// /dev/fb0 of the board.
std::unique_ptr<Framebuffer> MakeDeviceFramebuffer();
