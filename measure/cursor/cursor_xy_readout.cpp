// The XY readout panel: seven rows of A, B and their difference (time, x, y, radius, angle,
// product, ratio), composed on the own layer, copied into the frame and kept as query texts.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "acquisition/vertical/vertical_scale_readout.h"
#include "core/state/source_ids.h"
#include "core/text/unit_scaling.h"
#include "framework/draw/horizontal_readout.h"
#include "framework/draw/readout_layout.h"
#include "framework/draw/readout_texts.h"
#include "measure/cursor/cursor_draw.h"
#include "measure/cursor/cursor_pic_catalog.h"
#include "measure/cursor/cursor_value_text.h"

namespace {

constexpr int kOwnLayer = 0;
constexpr int kScreenLayer = 1;
constexpr int kTextFont = 0;
constexpr int kBadgeColumn = 349;
constexpr int kCh1BadgeRow = 180;
constexpr int kCh2BadgeRow = 205;
constexpr int kCharWidthHalf = 3;
constexpr int kLabelColumn = 396;
constexpr int kTimeRow = 212;
constexpr int kXRow = 248;
constexpr int kYRow = 283;
constexpr int kRadiusRow = 317;
constexpr int kAngleRow = 351;
constexpr int kProductRow = 391;
constexpr int kRatioRow = 426;
// These are the centres of the texts for A, B and the difference, since PutXyText shifts each text
// left by half its width.
constexpr int kValueColumns[3] = {441, 513, 585};
constexpr int kProductColumns[3] = {438, 510, 582};
constexpr int kDashColumns[3] = {446, 518, 590};
constexpr size_t kTextsPerRow = 3;
constexpr double kCodesPerDivision = 25.0;
constexpr double kPixelsPerDivision = 35.0;
constexpr int kCentreCode = 127;
constexpr int kCentreColumn = 190;
constexpr int kCentreRow = 305;
constexpr int kScreenCentre = 400;
constexpr double kSmallestTime = 1e-12;
constexpr int kLowByte = 0xFF;

// The row of the panel each row of texts is drawn on, in the order of `readoutTexts`.
enum XyRow : size_t { kT = 0, kX = 1, kY = 2, kR = 3, kAngle = 4, kProduct = 5, kRatio = 6 };

// Returns the text to show together with the text kept for queries. With `hertz` set it gives the
// reciprocal and keeps the sign of t: -0.002 s is stored as -5.000000e+02. A time too close to
// zero to invert yields placeholders in both texts.
XyValueText TimeText(double t, bool hertz)
{
    if (!hertz) {
        const CursorValueText text = CursorTimeText(t);
        return {text.text, readout_text::Format("%e", text.value)};
    }
    if (std::fabs(t) < kSmallestTime)
        return {"-", "*"};
    ScaledValue split;
    ScaleFreqUnit(split, 1.0 / std::fabs(t));
    // The multiplier is looked up by the low byte of the code, the unit text by the whole code.
    const double hz = split.value * UpPrefixScale(split.code & kLowByte);
    const std::string unit(readout_text::FrequencyUnit(split.code));
    if (t < 0)
        return {readout_text::Format("-%.1lf%s", split.value, unit.c_str()), readout_text::Format("%e", -hz)};
    return {readout_text::Format("%.1lf%s", split.value, unit.c_str()), readout_text::Format("%e", hz)};
}

}  // namespace

// Centres the text on `column`, taking 6 pixels a character: seven characters start 21 pixels to
// the left. Drawing and storing happen together, so the slot in readoutTexts_ matches what the
// panel shows.
void _cursor_draw::PutXyText(int row, int column, uint32_t colour, const XyValueText& text, size_t index)
{
    const int length = static_cast<int>(text.shown.size());
    DrawText(row, column - kCharWidthHalf * length, text.shown.c_str(), colour, kOwnLayer);
    readoutTexts_[index] = text.stored;
}

// Fills the rows below the time row for both kinds of cursor. Entry k of each array is A, B or the
// difference, and a text's slot is row x 3 + k, so the product of the difference goes to 5 x 3 + 2
// = 17.
void _cursor_draw::PutXyRows(const std::array<double, 3>& x, const std::array<double, 3>& y,
                             const XyValidity& valid, const CursorReadoutInputs& in, bool amplitude)
{
    const int xKind = in.vertical.GetChUnit(source_id::kCh1);
    const int yKind = in.vertical.GetChUnit(source_id::kCh2);
    for (size_t k = 0; k < kTextsPerRow; ++k) {
        const auto put = [&](XyRow row, int screenRow, const XyValueText& text) {
            const int column = row == kProduct ? kProductColumns[k] : kValueColumns[k];
            PutXyText(screenRow, column, readout::kWhite, text, row * kTextsPerRow + k);
        };
        PutXyText(kXRow, kValueColumns[k], readout::kCh1Colour, valid[0][k] ? XyQuantity(x[k], xKind) : XyNoValue(),
                  kX * kTextsPerRow + k);
        PutXyText(kYRow, kValueColumns[k], readout::kCh2Colour, valid[1][k] ? XyQuantity(y[k], yKind) : XyNoValue(),
                  kY * kTextsPerRow + k);
        // Radius, angle, product and ratio need both channels. If one is invalid these four rows
        // show no value, while the x and y rows above are still judged separately.
        if (!valid[0][k] || !valid[1][k]) {
            for (const auto& [row, screenRow] : {std::pair{kR, kRadiusRow}, std::pair{kAngle, kAngleRow},
                                                 std::pair{kProduct, kProductRow}, std::pair{kRatio, kRatioRow}})
                put(row, screenRow, XyNoValue());
            continue;
        }
        // The angle is optional so that a point without one can still be passed on to XyAngle.
        std::optional<double> angle;
        double radius = 0.0;
        if (amplitude) {
            const PolarPoint polar = ToPolar(x[k], y[k]);
            radius = polar.radius;
            angle = polar.degrees;
        } else {
            radius = std::sqrt(x[k] * x[k] + y[k] * y[k]);
            angle = XyAtan2Degrees(y[k], x[k]);
        }
        put(kR, kRadiusRow, XyQuantity(radius, RadiusUnitKind(xKind, yKind)));
        put(kAngle, kAngleRow, XyAngle(angle));
        put(kProduct, kProductRow, XyProduct(x[k] * y[k], xKind, yKind, amplitude));
        put(kRatio, kRatioRow, XyRatio(y[k], x[k], xKind, yKind));
    }
}

// Reads the values where the two time lines cut the stored XY traces, records them in xyValues_
// and hands them to PutXyRows. The times are counted from the screen centre: at 1 ms a division a
// pixel is 20 us, so column 450 is 1 ms plus the horizontal offset.
void _cursor_draw::BuildXyTimeReadout(const CursorReadoutInputs& in)
{
    const CursorParams& p = params_;
    const double perPixel = CursorSecondsPerPixel(in.horizontal.GetTimebaseIndex(source_id::kCh1));
    const double offset = in.horizontal.GetHorizOffset(source_id::kCh1);
    const double tA = (p.xyTimeXA - kScreenCentre) * perPixel + offset;
    const double tB = (p.xyTimeXB - kScreenCentre) * perPixel + offset;
    const bool hertz = p.xyXUnit != 0;
    // The time difference is unsigned, unlike the x and y differences below, which are B minus A
    // and may be negative.
    const double times[3] = {tA, tB, std::fabs(tB - tA)};
    for (size_t k = 0; k < kTextsPerRow; ++k)
        PutXyText(kTimeRow, kValueColumns[k], readout::kWhite, TimeText(times[k], hertz), kT * kTextsPerRow + k);

    std::array<std::array<double, 3>, 2> values{};
    XyValidity valid{};
    for (const int ch : {source_id::kCh1, source_id::kCh2}) {
        const int copy = ch == source_id::kCh1 ? kXyTraceCh1 : kXyTraceCh2;
        const double scale = in.vertical.GetChRealScale(ch);
        const int position = in.vertical.GetChAcqPos(ch);
        auto& v = values[static_cast<size_t>(ch)];
        auto& ok = valid[static_cast<size_t>(ch)];
        const uint16_t columns[2] = {p.xyTimeXA, p.xyTimeXB};
        for (size_t line = 0; line < 2; ++line) {
            const int point = std::clamp(columns[line] - cursor_grid::kLeft, 0, static_cast<int>(kTracePoints) - 1);
            const auto code = static_cast<uint8_t>(traces_[static_cast<size_t>(copy)][static_cast<size_t>(point)] & 0xFF);
            // A code of 0 counts as no sample. The value is still computed, but its flag makes
            // PutXyRows print the placeholder, and the difference is valid only when both ends
            // are.
            ok[line] = code != 0;
            // With 25 codes a division, code 152 at position 127 and a scale of 0.5 reads 25 x 0.5
            // / 25 = 0.5.
            v[line] = (code - position) * scale / kCodesPerDivision;
        }
        ok[2] = ok[0] && ok[1];
        v[2] = v[1] - v[0];
        XyCursorValues& record = xyValues_[static_cast<size_t>(ch)];
        record = {v[0], v[1], v[2], static_cast<uint8_t>(ok[0]), static_cast<uint8_t>(ok[1]), static_cast<uint8_t>(ok[2])};
    }
    PutXyRows(values[0], values[1], valid, in, false);
}

// The values come from the line positions alone and no trace is read, so each one is marked valid.
// The time row has nothing to show for these lines and gets dashes.
void _cursor_draw::BuildXyAmpReadout(const CursorReadoutInputs& in)
{
    const CursorParams& p = params_;
    for (const int column : kDashColumns)
        DrawText(kTimeRow, column, "-", readout::kWhite, kOwnLayer);
    // Converts a distance from the plot centre into channel units, then takes off the channel's
    // own shift from the centre. At scale 1, 35 pixels are 1.0; with the channel at position 152
    // the shift is also 1.0 and the level is 0.
    const auto level = [&](int ch, double pixels) {
        const double scale = in.vertical.GetChRealScale(ch);
        return pixels * scale / kPixelsPerDivision - (in.vertical.GetChPos(ch) - kCentreCode) * scale / kCodesPerDivision;
    };
    const double xA = level(source_id::kCh1, p.xyAmpXA - kCentreColumn);
    const double xB = level(source_id::kCh1, p.xyAmpXB - kCentreColumn);
    // Rows grow downwards, so the cursor row is subtracted from the centre row to make higher
    // lines read as larger values.
    const double yA = level(source_id::kCh2, kCentreRow - p.xyAmpYA);
    const double yB = level(source_id::kCh2, kCentreRow - p.xyAmpYB);
    xyValues_[0] = {xA, xB, xB - xA, 1, 1, 1};
    xyValues_[1] = {yA, yB, yB - yA, 1, 1, 1};
    constexpr XyValidity kAllValid{{{true, true, true}, {true, true, true}}};
    PutXyRows({xA, xB, xB - xA}, {yA, yB, yB - yA}, kAllValid, in, true);
}

// Composes the panel on the own layer in a fixed order: clear, background picture, badges, labels,
// values. The finished rectangle is then copied into the frame, so texts drawn after the copy
// would not appear in this pass.
void _cursor_draw::DrawXyReadout(Draw& screen, const CursorReadoutInputs& in)
{
    int width = 0;
    int height = 0;
    // If the picture's size can't be had or isn't positive, the catalogue's fixed panel size
    // stands in for it.
    if (GetPictureSize(cursor_pic::kXyPanel, &width, &height) != 0 || width <= 0 || height <= 0) {
        width = cursor_pic::kPanelWidth;
        height = cursor_pic::kPanelHeight;
    }
    const int top = cursor_pic::kPanelRow;
    const int left = cursor_pic::kPanelColumn;
    // Both the clearing and the copy use these clipped sizes, which stops them from running past
    // the right or bottom edge of the buffers.
    const int rows = std::min(height, kRows - top);
    const int cols = std::min(width, kColumns - left);
    // The panel's keyed pixels would otherwise keep the last pass's texts.
    for (int row = 0; row < rows; ++row)
        std::fill_n(layer_.begin() + static_cast<ptrdiff_t>((top + row) * kColumns + left), cols, 0u);
    DrawPicture(top, left, cursor_pic::kXyPanel, kOwnLayer);
    if (params_.timeBaseMode == 1) {
        DrawPicture(kCh1BadgeRow, kBadgeColumn, cursor_pic::kCh1, kOwnLayer);
        DrawPicture(kCh2BadgeRow, kBadgeColumn, cursor_pic::kCh2, kOwnLayer);
    }
    // PutXyText selects no font itself, so this must come before the labels and values.
    SelectFont(kTextFont);
    DrawText(kXRow, kLabelColumn, "x", readout::kCh1Colour, kOwnLayer);
    DrawText(kYRow, kLabelColumn, "y", readout::kCh2Colour, kOwnLayer);
    if (in.xyType != 0)
        BuildXyAmpReadout(in);
    else
        BuildXyTimeReadout(in);
    blitRect_ = {static_cast<uint32_t>(top), static_cast<uint32_t>(left), static_cast<uint32_t>(width),
                 static_cast<uint32_t>(height)};
    // Without a frame buffer the pass ends here, with the query texts and blitRect_ already
    // updated.
    uint32_t* frame = screen.GetBuffer(kScreenLayer);
    if (frame == nullptr)
        return;
    // The panel is narrower than the frame, so it is copied row by row. Both buffers are kColumns
    // wide, which lets one offset serve for source and target.
    for (int row = 0; row < rows; ++row) {
        const size_t at = static_cast<size_t>(top + row) * kColumns + static_cast<size_t>(left);
        std::memcpy(frame + at, layer_.data() + at, static_cast<size_t>(cols) * sizeof(uint32_t));
    }
}
