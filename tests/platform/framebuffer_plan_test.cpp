/*
 * Feeds screen descriptions to PlanFramebuffer and checks the number of pages, bytes to map and
 * row stride it settles on. No framebuffer device is opened, since the inputs are plain structs.
 * The accepted rows are all 800 x 480 at 32 bits; other sizes, depths or colour orders expect the
 * default plan, which stands for a refusal.
 */
#include <gtest/gtest.h>

#include "platform/framebuffer.h"

namespace {

// Builds a panel with red at bit 16 and green at bit 8, leaving the blue offset at its default. A
// case then changes only what it is about.
VariableScreenInfo Panel(uint32_t xres, uint32_t yres, uint32_t yresVirtual, uint32_t bitsPerPixel = 32)
{
    VariableScreenInfo info;
    info.xres = info.xresVirtual = xres;
    info.yres = yres;
    info.yresVirtual = yresVirtual;
    info.bitsPerPixel = bitsPerPixel;
    info.redOffset = 16;
    info.greenOffset = 8;
    return info;
}

VariableScreenInfo WithColourOffsets(VariableScreenInfo info, uint32_t red, uint32_t green, uint32_t blue)
{
    info.redOffset = red;
    info.greenOffset = green;
    info.blueOffset = blue;
    return info;
}

TEST(FramebufferPlanTest, PlansOnlyWhatTheDriverReportedAndTheMemoryHolds)
{
    struct Case {
        const char* name;
        FixedScreenInfo fixed;
        VariableScreenInfo variable;
        FramebufferPlan expected;
    };
    // At 3200 bytes a row, one page takes 480 * 3200 = 1536000 bytes and two take 3072000. A
    // virtual height of 959 is one row short of two pages, so one page is planned, yet all 959 *
    // 3200 = 3068800 bytes are mapped. With rows padded to 3328, two pages would need 3194880
    // bytes, more than the 3072000 there are, so one page remains and the mapping stops at the
    // memory's size.
    const Case cases[] = {
        {"two pages", {3072000, 3200, true}, Panel(800, 480, 960), {2, 3072000, 3200}},
        {"doubled height refused: one page", {3072000, 3200, true}, Panel(800, 480, 480), {1, 1536000, 3200}},
        {"padded rows keep their stride", {3328 * 960, 3328, true}, Panel(800, 480, 960), {2, 3328 * 960, 3328}},
        {"memory for one padded page only", {3072000, 3328, true}, Panel(800, 480, 960), {1, 3072000, 3328}},
        {"memory short of one page", {1000000, 3200, true}, Panel(800, 480, 960), {}},
        {"virtual height past two pages maps no more than memory", {3072000, 3200, true}, Panel(800, 480, 1440),
         {2, 3072000, 3200}},
        {"virtual height between one and two pages", {3072000, 3200, true}, Panel(800, 480, 959), {1, 3068800, 3200}},
        {"another panel", {1024 * 600 * 2 * 2, 2048, true}, Panel(1024, 600, 1200, 16), {}},
        {"another size at 32 bits", {3072000, 3200, true}, Panel(800, 600, 1200), {}},
        {"16 bits per pixel", {1536000, 1600, true}, Panel(800, 480, 960, 16), {}},
        {"blue and red swapped", {3072000, 3200, true}, WithColourOffsets(Panel(800, 480, 960), 0, 8, 16), {}},
        {"rows shorter than the panel", {3072000, 3000, true}, Panel(800, 480, 960), {}},
        {"virtual height below the panel", {3072000, 3200, true}, Panel(800, 480, 240), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FramebufferPlan plan = PlanFramebuffer(c.fixed, c.variable);
        EXPECT_EQ(plan.pages, c.expected.pages);
        EXPECT_EQ(plan.mappingBytes, c.expected.mappingBytes);
        EXPECT_EQ(plan.lineStride, c.expected.lineStride);
        // Whatever is planned, every row of every page lies inside the mapping.
        EXPECT_LE(plan.pages * kScreenHeight * plan.lineStride, plan.mappingBytes);
    }
}

}  // namespace
