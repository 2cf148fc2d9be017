// The confirmation dialog: the message-box picture with the title and the wrapped body.

#include "framework/draw/keo_draw.h"
#include "pages/default/default_page.h"

namespace {

constexpr int kLayer = 1;
constexpr int kTextSize = 2;
constexpr uint32_t kBoxPicture = 149;
constexpr int kBoxRow = 130;
constexpr int kBoxColumn = 200;
constexpr int kTitleRow = 133;
constexpr int kTitleColumn = 203;
constexpr int kBodyRow = 170;
constexpr int kBodyColumn = 230;
constexpr int kBodyWidth = 350;
constexpr uint32_t kTextColour = 0xE6E6E6;

// The views end at the line end; the drawer takes NUL-ended texts.
std::u16string Terminated(std::u16string_view text) { return std::u16string(text); }

}  // namespace

void TaskForDefault::DrawOverlay()
{
    if (!confirmOpen_)
        return;
    keo_draw& drawer = services_.drawer;
    drawer.SetWideFontSize(kTextSize);
    drawer.DrawPicture(kBoxRow, kBoxColumn, kBoxPicture, kLayer);
    if (texts_.title)
        drawer.DrawWideText(kTitleRow, kTitleColumn, Terminated(*texts_.title).c_str(), kTextColour, kLayer);
    if (texts_.body)
        drawer.DrawWideTextWrapped(kBodyRow, kBodyColumn, Terminated(*texts_.body).c_str(), kBodyWidth, kTextColour,
                                   kLayer);
}
