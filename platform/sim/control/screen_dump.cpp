/*
 * Turns the simulated framebuffer file into a PNG and offers that, with the display counters, as
 * control commands. WriteScreenPng takes the offset on show from the saved state, checks that a
 * full screen fits behind it, copies row by row into a packed RGB buffer and leaves the encoding
 * to libpng. Each request reads the state afresh, so nothing is cached between commands.
 */
#include "platform/sim/control/screen_dump.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/framebuffer.h"
#include "platform/sim/control/control_socket.h"
#include "platform/sim/devices/sim_framebuffer.h"
#include "platform/unique_fd.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kPixelBytes = kScreenBitsPerPixel / 8;

bool WriteRgbPng(const fs::path& path, std::vector<uint8_t>& rgb, std::string& error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kScreenWidth;
    image.height = kScreenHeight;
    image.format = PNG_FORMAT_RGB;
    // Returns 0 on failure, with the reason in image.message. The row stride of 0 tells libpng
    // that rows are packed without padding, which is how rgb is filled.
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
        error = "cannot write " + path.string() + ": " + image.message;
        return false;
    }
    return true;
}

}  // namespace

bool WriteScreenPng(const fs::path& root, const SimFramebufferConfig& config, const fs::path& png, std::string& error)
{
    // The copy loop below assumes exactly this geometry, so other panel settings are refused
    // rather than misread.
    if (config.xres != kScreenWidth || config.yres != kScreenHeight || config.bitsPerPixel != kScreenBitsPerPixel) {
        error = "the simulated panel is not 800 x 480 at 32 bits per pixel";
        return false;
    }
    SimFramebufferState state;
    if (!ReadSimFramebufferState(root, state, error))
        return false;
    const fs::path memoryPath = SimFramebufferPath(root);
    // Counted in whole lines and in 64 bits, so a huge offset cannot wrap round. With memory for
    // 960 lines, an offset of 480 passes and 481 fails.
    if (uint64_t{state.yoffset} + kScreenHeight > SimFramebufferBytes(config) / config.lineLength) {
        error = memoryPath.string() + ": the offset on show " + std::to_string(state.yoffset) + " is past the memory";
        return false;
    }
    const UniqueFd memory(::open(memoryPath.c_str(), O_RDONLY | O_CLOEXEC));
    std::vector<uint8_t> row(kScreenWidth * kPixelBytes);
    std::vector<uint8_t> rgb(kScreenWidth * kScreenHeight * 3);
    for (uint32_t y = 0; y < kScreenHeight; ++y) {
        // The step is lineLength, not the 3200 pixel bytes of a row, so padding at the end of a
        // line is skipped.
        const off_t at = static_cast<off_t>((uint64_t{state.yoffset} + y) * config.lineLength);
        const ssize_t got = memory.IsOpen() ? ::pread(memory.Get(), row.data(), row.size(), at) : -1;
        if (got != static_cast<ssize_t>(row.size())) {
            error = "cannot read " + memoryPath.string() + ": " + (got < 0 ? std::strerror(errno) : "the file is short");
            return false;
        }
        // Pixels are 0x00RRGGBB words, stored little-endian: blue first.
        for (uint32_t x = 0; x < kScreenWidth; ++x) {
            // The word 0x00112233 lies in memory as 33 22 11 00 and leaves as 11 22 33.
            const uint8_t* pixel = &row[x * kPixelBytes];
            uint8_t* out = &rgb[(size_t{y} * kScreenWidth + x) * 3];
            out[0] = pixel[2];
            out[1] = pixel[1];
            out[2] = pixel[0];
        }
    }
    return WriteRgbPng(png, rgb, error);
}

void RegisterFramebufferControl(ControlSocket& control, const fs::path& root, const SimFramebufferConfig& config)
{
    // The handlers hold their own copies of root and config, so they do not depend on the caller's
    // references.
    control.Register("screen", "write the page on show as a PNG: " + std::string(kScreenDumpUsage),
                     [root, config](std::span<const std::string> arguments) {
                         // A relative path would be resolved against the simulator's working
                         // directory, not the client's. A path with a blank in it arrives as two
                         // words and gets the usage text.
                         if (arguments.size() != 1 || !fs::path(arguments[0]).is_absolute())
                             return ControlReply::Error(std::string("usage: ") + kScreenDumpUsage);
                         std::string error;
                         if (!WriteScreenPng(root, config, arguments[0], error))
                             return ControlReply::Error(error);
                         return ControlReply{};
                     });
    control.Register("fb", "the framebuffer offset on show and the counts of pans and vsync waits",
                     [root](std::span<const std::string>) {
                         SimFramebufferState state;
                         std::string error;
                         if (!ReadSimFramebufferState(root, state, error))
                             return ControlReply::Error(error);
                         return ControlReply{{FormatSimFramebufferState(state)}, {}};
                     });
}
