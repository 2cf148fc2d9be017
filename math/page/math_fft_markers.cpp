// The FFT markers on the screen and the peak table: arrows over the highest local peaks
// (AUTO, THReshold), the manual marker's line and readout box, and the table of the peaks'
// frequencies and amplitudes, scrolled when it holds more than twelve.

#include <algorithm>
#include <array>
#include <string>

#include "acquisition/vertical/ysystem.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/text/unit_scaling.h"
#include "framework/draw/keo_draw.h"
#include "framework/draw/readout_texts.h"
#include "framework/fonts/icon_glyphs.h"
#include "framework/menu/sys_tools.h"
#include "math/page/math_fft_state.h"
#include "math/page/math_page.h"

namespace {

namespace item = math_item;

constexpr int kLayer = 1;
constexpr uint32_t kMarkerColour = 0xFF0000;
constexpr uint32_t kTextColour = 0xE6E6E6;
constexpr uint32_t kBoxColour = 0xC70000;
constexpr int kMarkerFont = 4;
constexpr int kTableFont = 0;
constexpr int32_t kMarkEnableItem = 112;
constexpr size_t kMostArrows = 10;
constexpr int kArrowRise = 15;
constexpr int kArrowDepth = 11;
constexpr int kNumberRise = 30;
constexpr int kArrowHalfWidth = 4;
constexpr int kManualLineEnd = 433;
constexpr int kBoxWidth = 90;
constexpr int kBoxHeight = 40;
constexpr int kBoxFlipColumn = 601;
constexpr int kBoxTextGap = 25;
constexpr int kTablePanel = 187;
constexpr int kScrollMark = 184;
constexpr size_t kTableRows = 12;
constexpr size_t kCompactRows = 5;
constexpr int kRowStep = 20;
constexpr int kScrollTrack = 136;

// Where the manual marker's line and readout box go. `origin` is the screen column of spectrum
// column 0 and serves the automatic arrows too.
struct MarkerLayout {
    int labelRow;
    int lineTop;
    int origin;
    int frequencyRow;
    int amplitudeRow;
};

// Mode 0 starts the spectrum at column 50, the others at 151. Modes other than 0 and 2 place the
// rows 200 lower than those two do.
MarkerLayout LayoutFor(int32_t mode, bool zoom)
{
    MarkerLayout layout = mode == 0   ? MarkerLayout{38, 33, 50, 41, 58}
                          : mode == 2 ? MarkerLayout{38, 33, 151, 41, 58}
                                      : MarkerLayout{238, 233, 151, 241, 258};
    // The zoom replaces the rows only; the origin still follows the mode.
    if (zoom) {
        layout.labelRow = 170;
        layout.lineTop = 165;
        layout.frequencyRow = 173;
        layout.amplitudeRow = 190;
    }
    return layout;
}

// Value and prefix come from the same split, so they must be printed together. The prefix is
// copied to a string to give the format a NUL-ended text.
std::string FrequencyText(double hertz)
{
    ScaledValue split;
    ScaleFreqUnit(split, hertz);
    return readout_text::Format("%.2lf%sHz", split.value, std::string(readout_text::PointPrefix(split.code)).c_str());
}

}  // namespace

// The vertical setting decides both the format and the unit. In decibels the amplitude is printed
// as it comes; otherwise it is scaled first, and the scale code picks the unit text for the FFT
// source's channel.
std::string TaskForMath::FftAmplitudeText(float level) const
{
    const bool decibels = ItemValue(item::kVertical) == 1;
    const double amplitude = FftReadout(false).Amplitude(level);
    if (decibels)
        return readout_text::Format("%3.2fdBV", amplitude);
    ScaledValue split;
    ScaleMicroToMega(split, amplitude);
    const int unit = services_.vertical.GetChUnit(ItemValue(item::kFftSource));
    // A null unit text is replaced below by an empty one, as "%s" must not get null.
    const char* text = SysTools::UnitText(unit, split.code);
    return readout_text::Format("%.2lf %s", split.value, text != nullptr ? text : "");
}

void TaskForMath::DrawFftMarkers()
{
    const int32_t mode = ItemValue(item::kModeSel);
    const int32_t type = ItemValue(item::kMarkType);
    // The enable item counts only in mode 0; the other modes draw markers whatever it says.
    if (ItemValue(kMarkEnableItem) == 0 && mode == 0)
        return;
    keo_draw& screen = services_.drawer;
    const MarkerLayout layout = LayoutFor(mode, services_.state.GetZoomMode() == 1);
    int16_t centre = 0;
    int16_t height = 0;
    services_.state.GetSourceWindow(source_id::kMath, &centre, &height);
    const int top = centre - height / 2;
    const int bottom = centre + height / 2;
    // Level 127 lies on the window's centre and 200 levels span its height. With centre 233 and
    // height 400, level 177 gives 233 - 100 = row 133.
    const auto rowOf = [&](float level) { return centre + static_cast<int>((127.0F - level) * height / 200.0F); };
    screen.SetFontSize(kMarkerFont);
    const std::vector<FftPeak>& markers = fft_->peaks.markers;
    if (type == fft_marker::kAuto || type == fft_marker::kThreshold) {
        size_t drawn = 0;
        // AUTO follows the set number of points, with a negative one taken as 0 and at most ten
        // arrows. The threshold type has just the limit of ten.
        const size_t most = type == fft_marker::kAuto
                                ? std::min<size_t>(static_cast<size_t>(std::max(ItemValue(item::kMarkPoints), 0)), kMostArrows)
                                : kMostArrows;
        for (const FftPeak& marker : markers) {
            if (drawn >= most)
                break;
            // Skipped before counting, so an entry without a column neither takes a number nor
            // uses up an arrow.
            if (marker.column < 0)
                continue;
            // Counted even if the peak then falls outside the window, so the numbers of the other
            // arrows don't shift.
            ++drawn;
            const int y = rowOf(marker.level);
            const int col = layout.origin + marker.column;
            // The arrow sits above its peak, and is drawn only if it starts at or below the top
            // and its far side is not past the bottom.
            if (y - kArrowRise >= top && y - kArrowDepth <= bottom)
                screen.DrawBigGlyph(y - kArrowRise, col - kArrowHalfWidth, icon_glyph::kMarkerArrow, kMarkerColour, kLayer);
            // The number stands higher than the arrow and is tested by itself. With the top at 33
            // and a peak at row 50, the arrow at 35 is drawn but the number at 20 is not.
            if (y - kNumberRise >= top && y - kNumberRise <= bottom) {
                const std::string number = std::to_string(drawn);
                screen.DrawText(y - kNumberRise, col - screen.TextWidth(keo_draw::kNarrowText, number.c_str()) / 2,
                                number.c_str(), kMarkerColour, kLayer);
            }
        }
    } else if (type == fft_marker::kManual) {
        // The key handlers limit the column by the layout; here it is also held within the
        // spectrum's width, because it indexes the levels below.
        const int x = std::clamp(fft_->manualColumn, 0, fft_->width - 1);
        const int col = layout.origin + x;
        screen.DrawBigGlyph(layout.lineTop, col - kArrowHalfWidth, icon_glyph::kMarkerArrow, kMarkerColour, kLayer);
        screen.DrawLine(layout.lineTop, col, kManualLineEnd, col, kMarkerColour, kLayer);
        const std::string frequency = FrequencyText(FftReadout(false).Frequency(x));
        // The readout takes its level from the real-time spectrum, at the same column as the
        // frequency.
        const std::string amplitude = FftAmplitudeText(fft_->realTime[static_cast<size_t>(x)]);
        // The wider of the two texts sets the start of both, so they line up on the left when the
        // box is flipped.
        const int textWidth = std::max(screen.TextWidth(keo_draw::kNarrowText, frequency.c_str()),
                                       screen.TextWidth(keo_draw::kNarrowText, amplitude.c_str()));
        // From column 605 on, the box goes to the left of the line. At column 650 it covers 556 to
        // 646, and a text 60 wide starts at 646 - 60 - 25 = 561. At column 300 the box starts at
        // 304 and the text at 308.
        const bool left = col - kArrowHalfWidth >= kBoxFlipColumn;
        const int textCol = left ? col - kArrowHalfWidth - textWidth - kBoxTextGap : col + kArrowHalfWidth + 4;
        // Flipped, the box ends at the line instead of reaching over it.
        const int boxCol = left ? col - kArrowHalfWidth - kBoxWidth : col + kArrowHalfWidth;
        screen.FillRect(layout.labelRow, boxCol, kBoxWidth, kBoxHeight, kBoxColour, kLayer);
        screen.DrawText(layout.frequencyRow, textCol, frequency.c_str(), kTextColour, kLayer);
        screen.DrawText(layout.amplitudeRow, textCol, amplitude.c_str(), kTextColour, kLayer);
    }
}

void TaskForMath::DrawPeakTable()
{
    const int32_t type = ItemValue(item::kMarkType);
    const int32_t mode = ItemValue(item::kModeSel);
    // Each automatic type has its own list switch; the manual type has none, so it can reach only
    // the compact table.
    const bool listOn = (type == fft_marker::kAuto && ItemValue(item::kAutoMarkList) != 0) ||
                        (type == fft_marker::kThreshold && ItemValue(item::kThresholdMarkList) != 0);
    // With the list off, mode 0 shows no table, while the other modes go on to the compact one.
    if (type == fft_marker::kOff || (!listOn && mode == 0))
        return;
    keo_draw& screen = services_.drawer;
    const std::vector<FftPeak>& markers = fft_->peaks.markers;
    const char* unit = ItemValue(item::kVertical) == 1 ? "dBV" : "Vrms";
    // Draws one entry at the three given columns, with the first entry in the marker colour.
    // `index` must be below the number of markers, which both loops below ensure.
    const auto row = [&](size_t index, int rowAt, std::array<int, 3> cols) {
        const FftPeak& peak = markers[index];
        const uint32_t colour = index == 0 ? kMarkerColour : kTextColour;
        screen.DrawText(rowAt, cols[0], std::to_string(index + 1).c_str(), colour, kLayer);
        screen.DrawText(rowAt, cols[1], FrequencyText(FftReadout(false).Frequency(peak.column)).c_str(), colour, kLayer);
        screen.DrawText(rowAt, cols[2], FftAmplitudeText(peak.level).c_str(), colour, kLayer);
    };
    screen.SetFontSize(kTableFont);
    // The compact table shows the first five entries, at rows 270 to 350, and doesn't scroll.
    if (!listOn) {
        screen.DrawText(250, 0, "No.", kMarkerColour, kLayer);
        screen.DrawText(250, 20, "Freq", kMarkerColour, kLayer);
        screen.DrawText(250, 78, unit, kMarkerColour, kLayer);
        for (size_t i = 0; i < std::min(markers.size(), kCompactRows); ++i)
            row(i, 270 + kRowStep * static_cast<int>(i), {0, 15, 78});
        return;
    }
    // The panel is drawn before the texts, which would otherwise be covered.
    if (services_.state.GetMenuTransparent() != 0)
        screen.DrawPictureBlend(83, 200, kTablePanel, kLayer);
    else
        screen.DrawPicture(83, 200, kTablePanel, kLayer);
    constexpr std::array<const char16_t*, 4> kSourceNames{u"RealTime", u"Average", u"MaxHold", u"MinHold"};
    constexpr std::array<int32_t, 4> kSourceItems{item::kAutoMarkSource, item::kAutoMarkSource,
                                                  item::kThresholdMarkSource, item::kManualMarkSource};
    // `type` is kAuto or kThreshold here, because the list is on, so it can serve as an index. The
    // item's value is clamped to the four names.
    const auto source = static_cast<size_t>(std::clamp(ItemValue(kSourceItems[static_cast<size_t>(type)]), 0, 3));
    screen.DrawWideText(86, 210, kSourceNames[source], kTextColour, kLayer);
    screen.DrawText(113, 210, "No.", kMarkerColour, kLayer);
    screen.DrawText(113, 290, "Freq", kMarkerColour, kLayer);
    screen.DrawText(113, 420, unit, kMarkerColour, kLayer);
    const size_t count = markers.size();
    const size_t scrolled = count > kTableRows ? kTableRows : 0;
    // The scroll position is clamped again because the list may have become shorter since the knob
    // was turned. With 30 markers and a position of 25, the table starts at entry 18 and shows the
    // last twelve. The subtraction is done only for more than twelve markers, since the unsigned
    // result would wrap below that.
    const size_t first = scrolled != 0 ? std::min(static_cast<size_t>(std::max(fft_->tableScroll, 0)), count - kTableRows) : 0;
    for (size_t i = first; i < std::min(count, first + kTableRows); ++i)
        row(i, 133 + kRowStep * static_cast<int>(i - first), {210, 285, 420});
    // The mark travels 136 rows over the scroll range: with 30 markers, a first entry of 9 puts it
    // at 127 + 68 = 195 and the last position, 18, at 263. The condition also keeps the divisor
    // above zero.
    if (scrolled != 0)
        screen.DrawPicture(127 + static_cast<int>(first * kScrollTrack / (count - kTableRows)), 538, kScrollMark, kLayer);
}
