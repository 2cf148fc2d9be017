/*
 * Drives the kernel framebuffer through its ioctls and a memory mapping. Open comes first, because
 * the other calls use its descriptor. GetVariableInfo or PutVariableInfo must then succeed before
 * Pan, which builds its request from the screen state they store in kernelVariable_.
 */
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>

#include <cerrno>

#include "platform/board_path.h"
#include "platform/framebuffer.h"
#include "platform/memory_mapping.h"
#include "platform/unique_fd.h"

namespace {

// Only the thread that composes the screen calls it.
class DeviceFramebuffer final : public Framebuffer {
public:
    int Open() override
    {
        device_.Reset(::open(BoardPath(kFramebufferDevice).c_str(), O_RDWR | O_CLOEXEC));
        return device_.IsOpen() ? 0 : -1;
    }

    int GetFixedInfo(FixedScreenInfo& info) override
    {
        fb_fix_screeninfo fixed{};
        if (::ioctl(device_.Get(), FBIOGET_FSCREENINFO, &fixed) != 0)
            return -1;
        info.smemLen = fixed.smem_len;
        info.lineLength = fixed.line_length;
        info.trueColor = fixed.visual == FB_VISUAL_TRUECOLOR;
        return 0;
    }

    int GetVariableInfo(VariableScreenInfo& info) override
    {
        // Reads straight into the member, so this query also refreshes the state that Pan starts
        // from.
        if (::ioctl(device_.Get(), FBIOGET_VSCREENINFO, &kernelVariable_) != 0)
            return -1;
        info = FromKernel(kernelVariable_);
        return 0;
    }

    int PutVariableInfo(VariableScreenInfo& info) override
    {
        // Fields this seam does not name keep what the driver last reported.
        if (::ioctl(device_.Get(), FBIOGET_VSCREENINFO, &kernelVariable_) != 0)
            return -1;
        // The changes go into a copy, so a refused mode leaves kernelVariable_ as the driver
        // reported it.
        fb_var_screeninfo wanted = kernelVariable_;
        wanted.xres = info.xres;
        wanted.yres = info.yres;
        wanted.xres_virtual = info.xresVirtual;
        wanted.yres_virtual = info.yresVirtual;
        wanted.xoffset = info.xoffset;
        wanted.yoffset = info.yoffset;
        wanted.bits_per_pixel = info.bitsPerPixel;
        if (::ioctl(device_.Get(), FBIOPUT_VSCREENINFO, &wanted) != 0)
            return -1;
        // Drivers adjust what they cannot do; only the read-back tells what holds.
        return GetVariableInfo(info);
    }

    int Pan(uint32_t yoffset) override
    {
        // Also a copy: the stored state keeps its old offset after a pan. Only the two offsets
        // differ from the last report.
        fb_var_screeninfo panned = kernelVariable_;
        panned.xoffset = 0;
        panned.yoffset = yoffset;
        return ::ioctl(device_.Get(), FBIOPAN_DISPLAY, &panned);
    }

    int WaitForVsync() override
    {
        // The ioctl takes a pointer to the display controller's index; 0 selects the first.
        uint32_t crtc = 0;
        return ::ioctl(device_.Get(), FBIO_WAITFORVSYNC, &crtc);
    }

    std::span<uint8_t> Map(size_t bytes) override
    {
        // A failed mapping gives an empty span, which the caller must check before drawing.
        return mapping_.Map(device_.Get(), bytes) ? mapping_.Bytes() : std::span<uint8_t>{};
    }

private:
    static constexpr char kFramebufferDevice[] = "/dev/fb0";

    static VariableScreenInfo FromKernel(const fb_var_screeninfo& kernel)
    {
        // The values are matched by position, so this order must follow the field order of
        // VariableScreenInfo.
        return {kernel.xres,         kernel.yres,           kernel.xres_virtual,     kernel.yres_virtual,
                kernel.xoffset,      kernel.yoffset,        kernel.bits_per_pixel,   kernel.red.offset,
                kernel.green.offset, kernel.blue.offset};
    }

    UniqueFd device_;
    fb_var_screeninfo kernelVariable_{};  // as the driver last reported it
    // Owns the mapped pixels; spans returned by Map depend on it.
    MemoryMapping mapping_;
};

}  // namespace

std::unique_ptr<Framebuffer> MakeDeviceFramebuffer() { return std::make_unique<DeviceFramebuffer>(); }
