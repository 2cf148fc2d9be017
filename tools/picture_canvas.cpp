/*
 * Rasterises flat shapes and text into a row-major array of 0xRRGGBB pixels. Curved and slanted
 * shapes pass an inside test to FillCoverage, which samples it on a grid in each pixel and gives
 * the share of hits to Blend as alpha; text gives its glyph coverage to the same Blend. Blend and
 * the plain rectangles end in Set, which writes a pixel and its painted flag together. Measuring
 * and drawing share one glyph cache, so the font directory has to be set before either.
 */
#include "tools/picture_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>

#include "tools/glyph_raster.h"

namespace {

// Samples per pixel side when a shape's edge is smoothed.
constexpr int kSubsamples = 4;

// Returned by reference so that SetFontDirectory can assign through it. The path is read when a
// raster is opened, so a later change leaves the cached rasters and glyphs as they are.
std::string& FontDirectory()
{
    static std::string directory = "/usr/share/fonts/truetype/dejavu";
    return directory;
}

const char* FaceFile(Face face)
{
    switch (face) {
    case Face::kSans: return "DejaVuSans.ttf";
    case Face::kSansBold: return "DejaVuSans-Bold.ttf";
    case Face::kCondensed: return "DejaVuSansCondensed.ttf";
    case Face::kCondensedBold: return "DejaVuSansCondensed-Bold.ttf";
    }
    // Reached only by a Face value outside the enumerators.
    return "DejaVuSans.ttf";
}

// Glyphs rendered once per face, size and character; the generator runs on one thread.
const RenderedGlyph& Glyph(Face face, int pixelSize, char32_t code)
{
    static std::map<std::pair<Face, int>, std::unique_ptr<GlyphRaster>> rasters;
    // Map nodes do not move on insertion, so a returned reference stays valid while further glyphs
    // are added.
    static std::map<std::tuple<Face, int, char32_t>, RenderedGlyph> glyphs;
    const auto key = std::make_tuple(face, pixelSize, code);
    if (auto found = glyphs.find(key); found != glyphs.end())
        return found->second;
    // The first use of a face and size inserts a null pointer, which the next test takes as "not
    // opened yet".
    auto& raster = rasters[{face, pixelSize}];
    if (!raster)
        raster = std::make_unique<GlyphRaster>(FontDirectory() + "/" + FaceFile(face), 0, pixelSize);
    RenderedGlyph glyph;
    if (!raster->Ok() || !raster->Render(code, glyph)) {
        std::fprintf(stderr, "picture generator: %s has no glyph U+%04X at %d px%s%s\n", FaceFile(face),
                     static_cast<unsigned>(code), pixelSize, raster->Ok() ? "" : ": ", raster->Error().c_str());
        // Ending the process here means callers never have to handle a missing glyph.
        std::exit(1);
    }
    return glyphs.emplace(key, std::move(glyph)).first->second;
}

int MixChannel(uint32_t from, uint32_t to, int alpha, int shift)
{
    const int a = static_cast<int>((from >> shift) & 0xFF);
    const int b = static_cast<int>((to >> shift) & 0xFF);
    // Adding 127 rounds to the nearest value: from 0 to 230 at alpha 128 gives (29440 + 127) / 255
    // = 115. Alpha 0 and 255 return the two ends exactly.
    return (a * (255 - alpha) + b * alpha + 127) / 255;
}

uint32_t Mix(uint32_t from, uint32_t to, int alpha)
{
    return static_cast<uint32_t>(MixChannel(from, to, alpha, 16) << 16 | MixChannel(from, to, alpha, 8) << 8 |
                                 MixChannel(from, to, alpha, 0));
}

double SegmentDistance(Point p, Point a, Point b)
{
    const double dr = b.row - a.row;
    const double dc = b.col - a.col;
    const double length2 = dr * dr + dc * dc;
    // Projects p onto the line, with t = 0 at a and 1 at b. A segment of no length keeps t = 0 and
    // measures the distance to a.
    double t = length2 > 0 ? ((p.row - a.row) * dr + (p.col - a.col) * dc) / length2 : 0;
    // Beyond an end the distance runs to that end point, which gives strokes their round caps.
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.row - (a.row + t * dr), p.col - (a.col + t * dc));
}

bool InsideRoundRect(double r, double c, double top, double left, double bottom, double right, double radius)
{
    if (r < top || r > bottom || c < left || c > right)
        return false;
    // The nearest point of the rectangle shrunk by the radius; only near a corner do both
    // coordinates differ from the sample. The radius may be at most half the shorter side, because
    // std::clamp needs its lower bound not above its upper one.
    const double cr = std::clamp(r, top + radius, bottom - radius);
    const double cc = std::clamp(c, left + radius, right - radius);
    return std::hypot(r - cr, c - cc) <= radius;
}

// The height of a capital letter above the baseline.
int CapHeight(const TextStyle& style)
{
    return Glyph(style.face, style.pixelSize, U'H').top;
}

}  // namespace

void SetFontDirectory(const std::string& directory)
{
    FontDirectory() = directory;
}

int TextWidth(std::string_view text, const TextStyle& style)
{
    int width = 0;
    // Each byte is one code point, so the text is read as Latin-1, not UTF-8: byte 0xB5 draws
    // U+00B5. The unsigned type keeps bytes from 0x80 up from turning negative.
    for (unsigned char ch : text)
        width += Glyph(style.face, style.pixelSize, ch).advance;
    return width;
}

// Shrinks one pixel at a time and stops at 6 even if the text is still too wide; a style that
// starts at 6 or less comes back unchanged.
TextStyle FitText(std::string_view text, TextStyle style, int width)
{
    while (style.pixelSize > 6 && TextWidth(text, style) > width)
        --style.pixelSize;
    return style;
}

// A keyed canvas ignores `background` and starts with no pixel painted; any other counts as
// painted throughout, so Blend mixes everywhere on it.
Canvas::Canvas(int width, int height, bool keyed, uint32_t background)
    : width_(width),
      height_(height),
      pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), keyed ? kKeyBackground : background),
      painted_(pixels_.size(), keyed ? 0 : 1)
{
}

// Does no bounds check, like IsPainted; callers must stay inside the canvas.
uint32_t Canvas::At(int row, int col) const
{
    return pixels_[static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(col)];
}

bool Canvas::IsPainted(int row, int col) const
{
    return painted_[static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(col)] != 0;
}

// Clips silently, so shapes may overhang the canvas. The top byte is dropped so that stored
// colours compare equal to 24-bit constants such as the key.
void Canvas::Set(int row, int col, uint32_t colour)
{
    if (row < 0 || row >= height_ || col < 0 || col >= width_)
        return;
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(col);
    pixels_[at] = colour & 0xFFFFFF;
    painted_[at] = 1;
}

void Canvas::Blend(int row, int col, uint32_t colour, int alpha)
{
    if (alpha <= 0 || row < 0 || row >= height_ || col < 0 || col >= width_)
        return;
    if (alpha >= 255)
        return Set(row, col, colour);
    if (!IsPainted(row, col)) {
        // Key background takes the full colour or nothing. With 16 samples, 8 hits give alpha 127
        // and leave the pixel, while 9 give 143 and paint it.
        if (alpha >= 128)
            Set(row, col, colour);
        return;
    }
    Set(row, col, Mix(At(row, col), colour, alpha));
}

void Canvas::FillRect(int row, int col, int width, int height, uint32_t colour)
{
    for (int r = row; r < row + height; ++r)
        for (int c = col; c < col + width; ++c)
            Set(r, c, colour);
}

// The four strips overlap at the corners, which is harmless because Set overwrites instead of
// blending.
void Canvas::FrameRect(int row, int col, int width, int height, uint32_t colour, int thickness)
{
    FillRect(row, col, width, thickness, colour);
    FillRect(row + height - thickness, col, width, thickness, colour);
    FillRect(row, col, thickness, height, colour);
    FillRect(row, col + width - thickness, thickness, height, colour);
}

template <typename Inside>
void Canvas::FillCoverage(double top, double left, double bottom, double right, uint32_t colour, Inside inside)
{
    // The box only limits the work, and clamping it keeps off-canvas parts from being sampled. A
    // border pixel without hits gets alpha 0, which Blend ignores.
    const int r0 = std::max(0, static_cast<int>(std::floor(top)));
    const int r1 = std::min(height_ - 1, static_cast<int>(std::ceil(bottom)));
    const int c0 = std::max(0, static_cast<int>(std::floor(left)));
    const int c1 = std::min(width_ - 1, static_cast<int>(std::ceil(right)));
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            int hits = 0;
            // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel in both directions.
            for (int i = 0; i < kSubsamples; ++i)
                for (int j = 0; j < kSubsamples; ++j)
                    hits += inside(r + (i + 0.5) / kSubsamples, c + (j + 0.5) / kSubsamples) ? 1 : 0;
            Blend(r, c, colour, hits * 255 / (kSubsamples * kSubsamples));
        }
    }
}

void Canvas::FillRoundRect(int row, int col, int width, int height, double radius, uint32_t colour)
{
    const double top = row, left = col, bottom = row + height, right = col + width;
    FillCoverage(top, left, bottom, right, colour, [&](double r, double c) {
        return InsideRoundRect(r, c, top, left, bottom, right, radius);
    });
}

void Canvas::FrameRoundRect(int row, int col, int width, int height, double radius, double thickness,
                            uint32_t colour)
{
    const double top = row, left = col, bottom = row + height, right = col + width;
    // Reducing the radius by the thickness keeps the band even around the corners; a thickness
    // beyond the radius gives square inner corners.
    const double inner = std::max(0.0, radius - thickness);
    FillCoverage(top, left, bottom, right, colour, [&](double r, double c) {
        return InsideRoundRect(r, c, top, left, bottom, right, radius) &&
               !InsideRoundRect(r, c, top + thickness, left + thickness, bottom - thickness, right - thickness, inner);
    });
}

void Canvas::FillDisc(double centreRow, double centreCol, double radius, uint32_t colour)
{
    FillCoverage(centreRow - radius, centreCol - radius, centreRow + radius, centreCol + radius, colour,
                 [&](double r, double c) { return std::hypot(r - centreRow, c - centreCol) <= radius; });
}

void Canvas::Ring(double centreRow, double centreCol, double radius, double thickness, uint32_t colour)
{
    FillCoverage(centreRow - radius, centreCol - radius, centreRow + radius, centreCol + radius, colour,
                 [&](double r, double c) {
                     const double d = std::hypot(r - centreRow, c - centreCol);
                     // The thickness grows inward from the radius; once it reaches the radius, the
                     // ring is a full disc.
                     return d <= radius && d >= radius - thickness;
                 });
}

void Canvas::FillPolygon(const std::vector<Point>& corners, uint32_t colour)
{
    // Needs at least one corner, since front() on an empty vector is undefined.
    double top = corners.front().row, bottom = top, left = corners.front().col, right = left;
    for (const Point& p : corners) {
        top = std::min(top, p.row);
        bottom = std::max(bottom, p.row);
        left = std::min(left, p.col);
        right = std::max(right, p.col);
    }
    FillCoverage(top, left, bottom, right, colour, [&](double r, double c) {
        bool inside = false;
        // Even-odd rule: a sample is inside when a ray along its row crosses an odd number of
        // edges. Starting j at the last corner closes the outline.
        for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const Point& a = corners[i];
            const Point& b = corners[j];
            // The first test skips horizontal edges, so the division never sees equal rows, and
            // counts a corner shared by two edges consistently.
            if ((a.row > r) != (b.row > r) && c < (b.col - a.col) * (r - a.row) / (b.row - a.row) + a.col)
                inside = !inside;
        }
        return inside;
    });
}

void Canvas::Stroke(Point from, Point to, double thickness, uint32_t colour)
{
    const double half = thickness / 2;
    FillCoverage(std::min(from.row, to.row) - half, std::min(from.col, to.col) - half,
                 std::max(from.row, to.row) + half, std::max(from.col, to.col) + half, colour,
                 [&](double r, double c) { return SegmentDistance({r, c}, from, to) <= half; });
}

int Canvas::Text(int baseline, int col, std::string_view text, const TextStyle& style)
{
    int pen = col;
    for (unsigned char ch : text) {
        const RenderedGlyph& glyph = Glyph(style.face, style.pixelSize, ch);
        // `top` counts rows above the baseline: with baseline 20 and top 9, the glyph's first row
        // lands on row 11.
        for (int r = 0; r < glyph.rows; ++r)
            for (int c = 0; c < glyph.width; ++c)
                Blend(baseline - glyph.top + r, pen + glyph.left + c, style.colour, glyph.At(r, c));
        pen += glyph.advance;
    }
    return pen;
}

void Canvas::TextCentred(double centreRow, double centreCol, std::string_view text, const TextStyle& style)
{
    const int col = static_cast<int>(std::lround(centreCol - TextWidth(text, style) / 2.0));
    TextLeft(centreRow, col, text, style);
}

void Canvas::TextLeft(double centreRow, int col, std::string_view text, const TextStyle& style)
{
    // Half the capital height below the centre: centre 20 and height 9 give 24.5, rounded to
    // baseline 25. Descenders do not shift the text.
    Text(static_cast<int>(std::lround(centreRow + CapHeight(style) / 2.0)), col, text, style);
}
