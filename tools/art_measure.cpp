// The Measure overlay's pictures: an icon per measurement item, the channel badges, the
// all-parameter panel, the selection pop-up and the statistics row bands.

#include <array>
#include <iterator>
#include <utility>
#include <vector>

#include "measure/draw/measure_pic_catalog.h"
#include "tools/picture_art.h"
#include "tools/picture_style.h"

namespace {

constexpr std::array<const char*, 36> kIconLabels{
    "Max",  "Min",  "High", "Low",  "Ampl", "Pk-Pk", "Mid",  "Mean", "CMean", "RMS",  "CRMS", "RMS",
    "Per",  "Freq", "Rise", "Fall", "RDly", "FDly",  "+Wid", "-Wid", "FRFR",  "FRFF", "FFFR", "FFFF",
    "FRLF", "FRLR", "FFLR", "FFLF", "+Dut", "-Dut",  "Area", "CArea", "Over", "Pre",  "Phase", "Pulse"};

// Icon 11 shares its file with icon 9, so both carry the same label.

// A square wave across the icon with the item's name under it.
void DrawIcon(Canvas& canvas, const char* label)
{
    canvas.FillRoundRect(0, 0, canvas.Width(), canvas.Height(), 5, style::kPanelRaised);
    const std::vector<Point> wave{{22, 6}, {22, 18}, {8, 18}, {8, 34}, {22, 34}, {22, 46}, {8, 46}, {8, 58}};
    for (size_t i = 0; i + 1 < wave.size(); ++i)
        canvas.Stroke(wave[i], wave[i + 1], 1.6, style::kCh1);
    canvas.TextCentred(36, 32, label, FitText(label, {Face::kSansBold, 12, style::kInk}, 60));
}

void DrawBadge(Canvas& canvas, uint32_t colour, const char* letter)
{
    canvas.FillRoundRect(0, 0, canvas.Width(), canvas.Height(), 2, colour);
    canvas.TextCentred(7, 5, letter, {Face::kCondensedBold, 10, style::kInkDark});
}

// Square on the left, rounded on the right: the bottom-right corner stays background.
void FillRightRounded(Canvas& canvas, uint32_t colour)
{
    canvas.FillRect(0, 0, canvas.Width() - 8, canvas.Height(), colour);
    canvas.FillRoundRect(0, canvas.Width() - 16, 16, canvas.Height(), 4, colour);
}

// Three bands of item cells beside their vertical titles, as the overlay fills them.
void DrawBands(Canvas& canvas, const std::array<int, 6>& bands, int titleWidth)
{
    for (size_t group = 0; group < 3; ++group) {
        const int top = bands[2 * group];
        const int height = bands[2 * group + 1];
        canvas.FillRect(top, 4, titleWidth, height, style::kButton);
        canvas.FrameRect(top, titleWidth + 6, canvas.Width() - titleWidth - 16, height, style::kEdge);
    }
}

void DrawAllParaPanel(Canvas& canvas)
{
    FillRightRounded(canvas, style::kPanel);
    canvas.FrameRect(0, 0, canvas.Width() - 8, canvas.Height(), style::kEdgeLight);
    DrawBands(canvas, {3, 65, 72, 87, 164, 41}, 24);
}

void DrawUserSelectPopup(Canvas& canvas)
{
    FillRightRounded(canvas, style::kPanel);
    canvas.FrameRect(0, 0, canvas.Width() - 8, canvas.Height(), style::kEdgeLight);
    canvas.FillRect(1, 1, canvas.Width() - 10, 22, style::kAccentDark);
    DrawBands(canvas, {26, 71, 104, 96, 207, 46}, 24);
    canvas.FrameRect(262, 4, canvas.Width() - 16, 74, style::kEdge);
}

void DrawStatisticIcon(Canvas& canvas)
{
    canvas.FillRoundRect(0, 0, canvas.Width(), canvas.Height(), 3, style::kButton);
    for (int bar = 0; bar < 3; ++bar)
        canvas.FillRect(14 - 4 * bar, 4 + 5 * bar, 3, 4 + 4 * bar, style::kAccent);
}

template <size_t Id>
void IconOf(Canvas& canvas)
{
    DrawIcon(canvas, kIconLabels[Id]);
}

template <size_t... Ids>
constexpr std::array<PictureArt, sizeof...(Ids)> IconArt(std::index_sequence<Ids...>)
{
    return {PictureArt{static_cast<uint16_t>(Ids), &IconOf<Ids>}...};
}

constexpr std::array<PictureArt, 36> kIcons = IconArt(std::make_index_sequence<36>{});

// clang-format off
constexpr PictureArt kOthers[] = {
    {36, [](Canvas& c) { DrawBadge(c, style::kCh1, "1"); }},
    {37, [](Canvas& c) { DrawBadge(c, style::kCh2, "2"); }},
    {38, [](Canvas& c) { DrawBadge(c, style::kRefA, "3"); }},
    {39, [](Canvas& c) { DrawBadge(c, style::kRefB, "4"); }},
    {40, [](Canvas& c) { DrawBadge(c, style::kMath, "M"); }},
    {41, DrawAllParaPanel},
    {42, DrawUserSelectPopup},
    {43, DrawStatisticIcon},
    {44, [](Canvas& c) { FillRightRounded(c, 0x2A303B); }},
    {45, [](Canvas& c) { FillRightRounded(c, 0x101318); }},
};
// clang-format on

}  // namespace

std::vector<PictureArt> MeasureArt()
{
    std::vector<PictureArt> art(kIcons.begin(), kIcons.end());
    art.insert(art.end(), std::begin(kOthers), std::end(kOthers));
    return art;
}
