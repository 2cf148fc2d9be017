#include <algorithm>

#include "platform/framebuffer.h"

namespace {

constexpr uint32_t kBytesPerPixel = kScreenBitsPerPixel / 8;

bool IsTheComposedFormat(const VariableScreenInfo& variable)
{
    return variable.xres == kScreenWidth && variable.yres == kScreenHeight &&
           variable.bitsPerPixel == kScreenBitsPerPixel && variable.redOffset == 16 && variable.greenOffset == 8 &&
           variable.blueOffset == 0;
}

}  // namespace

FramebufferPlan PlanFramebuffer(const FixedScreenInfo& fixed, const VariableScreenInfo& variable)
{
    if (!IsTheComposedFormat(variable) || fixed.lineLength < kScreenWidth * kBytesPerPixel)
        return {};
    const size_t stride = fixed.lineLength;
    const size_t mapped = std::min<size_t>(stride * variable.yresVirtual, fixed.smemLen);
    // A page counts only if every one of its rows lies inside both the virtual screen and
    // the memory, so that neither a copy nor a pan can reach past them.
    const size_t pageBytes = stride * kScreenHeight;
    const int pages = (variable.yresVirtual >= 2 * kScreenHeight && mapped >= 2 * pageBytes) ? 2
                      : (variable.yresVirtual >= kScreenHeight && mapped >= pageBytes)    ? 1
                                                                                          : 0;
    if (pages == 0)
        return {};
    return {pages, mapped, stride};
}
