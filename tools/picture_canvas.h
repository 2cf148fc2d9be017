#pragma once
// The drawing surface of the picture generator: flat shapes with smoothed edges and text from
// DejaVu. A keyed canvas starts as key background; smoothing never mixes a colour with the key
// background (an edge pixel there is either painted or left), so no fringe shows once the key
// turns transparent.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class Face { kSans, kSansBold, kCondensed, kCondensedBold };

struct TextStyle {
    Face face = Face::kSans;
    int pixelSize = 12;
    uint32_t colour = 0xE6E6E6;
};

struct Point {
    double row;
    double col;
};

class Canvas {
public:
    // The colour a keyed picture's background has in its file; no artwork uses it.
    static constexpr uint32_t kKeyBackground = 0xFF00FF;

    Canvas(int width, int height, bool keyed, uint32_t background = 0x000000);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<uint32_t>& Pixels() const { return pixels_; }
    uint32_t At(int row, int col) const;
    bool IsPainted(int row, int col) const;

    void Set(int row, int col, uint32_t colour);
    void FillRect(int row, int col, int width, int height, uint32_t colour);
    // A one-pixel-wide (or `thickness`) outline inside the rectangle.
    void FrameRect(int row, int col, int width, int height, uint32_t colour, int thickness = 1);
    void FillRoundRect(int row, int col, int width, int height, double radius, uint32_t colour);
    void FrameRoundRect(int row, int col, int width, int height, double radius, double thickness,
                        uint32_t colour);
    // Centres are in pixel units: the centre of pixel (r, c) is (r + 0.5, c + 0.5).
    void FillDisc(double centreRow, double centreCol, double radius, uint32_t colour);
    void Ring(double centreRow, double centreCol, double radius, double thickness, uint32_t colour);
    void FillPolygon(const std::vector<Point>& corners, uint32_t colour);
    void Stroke(Point from, Point to, double thickness, uint32_t colour);

    // Text whose pen starts at `col` with the baseline at `baseline`; returns the end column.
    int Text(int baseline, int col, std::string_view text, const TextStyle& style);
    // Text centred on a point: horizontally on its advance, vertically on its capital height.
    void TextCentred(double centreRow, double centreCol, std::string_view text, const TextStyle& style);
    // Left-aligned at `col`, vertically centred like TextCentred.
    void TextLeft(double centreRow, int col, std::string_view text, const TextStyle& style);

private:
    template <typename Inside>
    void FillCoverage(double top, double left, double bottom, double right, uint32_t colour, Inside inside);
    void Blend(int row, int col, uint32_t colour, int alpha);

    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
    std::vector<uint8_t> painted_;
};

// Pen advance of a text; the generator stops with a message when a font cannot be opened.
int TextWidth(std::string_view text, const TextStyle& style);
// The largest size up to `pixelSize` at which the text fits `width`.
TextStyle FitText(std::string_view text, TextStyle style, int width);

// Where the DejaVu fonts are; set once before anything is drawn.
void SetFontDirectory(const std::string& directory);
