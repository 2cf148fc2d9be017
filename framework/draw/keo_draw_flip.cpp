// The drawer's way onto the display: the framebuffer mapping, the page flip, the flush of one
// rectangle and the progress bar that uses it.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/draw/keo_draw.h"
#include "framework/tasks/sys_mutex_wait.h"

namespace {

// Maps the framebuffer and moves composed frames onto it, whole through Flip or one rectangle at a
// time through FlushRect. Both do nothing while pages_ is empty, so OpenFrameBuffer has to succeed
// before the display changes. With two pages the copy goes to the page at backIndex_ and the
// display pans there; with any other plan it goes to page 0 without a pan. The progress bar draws
// into layer 1 and then flushes just its own area.
constexpr uint32_t kProgressFramePicture = 165;
constexpr uint32_t kProgressStepPicture = 166;
constexpr int16_t kProgressSteps = 40;
constexpr int kProgressStepPitch = 9;

}  // namespace

// Returns 0 on success and -1 on failure. The members are assigned after the last check, so a
// failed call leaves them as they were.
int keo_draw::OpenFrameBuffer(Framebuffer* device)
{
    if (!device || device->Open() != 0)
        return -1;
    FixedScreenInfo fixed;
    VariableScreenInfo variable;
    device->GetFixedInfo(fixed);
    device->GetVariableInfo(variable);
    // Asks for a virtual height of twice the visible one, for example 960 lines for 480, to get a
    // second page to flip to.
    VariableScreenInfo twoPages = variable;
    twoPages.yresVirtual = 2 * variable.yres;
    // A refused request leaves what we asked for in the record, so read the truth back.
    if (device->PutVariableInfo(twoPages) == 0)
        variable = twoPages;
    else
        device->GetVariableInfo(variable);

    const FramebufferPlan plan = PlanFramebuffer(fixed, variable);
    if (plan.pages == 0) {
        std::fputs("framebuffer: not an 800x480 32-bit XRGB panel, drawing in memory only\n", stderr);
        return -1;
    }
    const std::span<uint8_t> pages = device->Map(plan.mappingBytes);
    if (pages.size() < plan.mappingBytes) {
        std::perror("mmap() / framebuffer");
        return -1;
    }
    std::fill(pages.begin(), pages.end(), uint8_t{0});
    device_ = device;
    plan_ = plan;
    pages_ = pages;
    return 0;
}

// Checks nothing: pages_ must be mapped and the rectangle must lie inside the screen. Rows are
// copied one by one because the device's line stride may differ from the frame's. With 480 rows
// and a stride of 3200, page 1, row 10, column 5 starts at byte (480 + 10) * 3200 + 20 = 1568020.
void keo_draw::CopyToPage(const uint32_t* source, int row0, int rows, int col0, int cols)
{
    const size_t page = plan_.pages == 2 ? static_cast<size_t>(backIndex_) : 0;
    for (int row = row0; row < row0 + rows; ++row) {
        const size_t offset = (page * kRows + static_cast<size_t>(row)) * plan_.lineStride +
                              static_cast<size_t>(col0) * sizeof(uint32_t);
        std::memcpy(pages_.data() + offset, source + row * kColumns + col0,
                    static_cast<size_t>(cols) * sizeof(uint32_t));
    }
}

void keo_draw::ShowBackPage()
{
    if (plan_.pages == 2 && device_->Pan(static_cast<uint32_t>(kRows * backIndex_)) != 0)
        std::perror("ioctl() / FBIOPAN_DISPLAY");
}

void keo_draw::WaitForVsync()
{
    // Up to a whole frame: SCPI jobs run meanwhile, so the drawer's own state is settled first.
    int result = 0;
    WaitWithoutSysMutex([&] { result = device_->WaitForVsync(); });
    if (result != 0)
        std::perror("ioctl() / FBIO_WAITFORVSYNC");
}

void keo_draw::Flip()
{
    if (pages_.empty())
        return;
    CopyToPage(Frame(backIndex_), 0, kRows, 0, kColumns);
    ShowBackPage();
    // The indexes are swapped before the wait, because jobs that run during it must find the new
    // front and back.
    frontIndex_ = backIndex_;
    backIndex_ = (backIndex_ + 1) % 2;
    WaitForVsync();
}

// Copies the rectangle to the page and also into the front frame in memory, so both frames hold
// the same pixels there. Unlike Flip, it leaves the two indexes as they are.
void keo_draw::FlushRect(int row, int col, int width, int height)
{
    if (pages_.empty())
        return;
    // Clips to the screen, and a negative size counts as zero. Row -10 with height 30 becomes rows
    // 0 to 19.
    const int row0 = std::clamp(row, 0, kRows);
    const int row1 = std::clamp(row + std::max(height, 0), row0, kRows);
    const int col0 = std::clamp(col, 0, kColumns);
    const int col1 = std::clamp(col + std::max(width, 0), col0, kColumns);
    const uint32_t* composed = GetBuffer(1);
    CopyToPage(composed, row0, row1 - row0, col0, col1 - col0);
    uint32_t* shown = Frame(frontIndex_);
    if (shown != composed)
        for (int r = row0; r < row1; ++r)
            std::copy(composed + r * kColumns + col0, composed + r * kColumns + col1, shown + r * kColumns + col0);
    ShowBackPage();
    WaitForVsync();
}

// Mode 1 resets the counter, mode 2 adds value to it, mode 3 sets it to value, and any other mode
// redraws it unchanged.
void keo_draw::DrawProgressBar(int row, int col, int mode, int value)
{
    DrawPicture(row, col, kProgressFramePicture, 1);
    const int64_t counter = mode == 1   ? 0
                            : mode == 2 ? int64_t{ProgressCounter} + value
                            : mode == 3 ? value
                                        : ProgressCounter;
    // The sum is made in 64 bits so that it cannot overflow before the clamp; 38 plus 5 gives 43
    // and is stored as 40.
    ProgressCounter = static_cast<int16_t>(std::clamp<int64_t>(counter, 0, kProgressSteps));
    for (int step = 1; step <= ProgressCounter; ++step)
        DrawPicture(row + 3, col + 2 + kProgressStepPitch * (step - 1), kProgressStepPicture, 1);
    int width = 0;
    int height = 0;
    // Without the frame picture's size there is no rectangle to flush, so the bar stays in memory
    // for now.
    if (GetPictureSize(kProgressFramePicture, &width, &height) == 0)
        FlushRect(row, col, width, height);
}
