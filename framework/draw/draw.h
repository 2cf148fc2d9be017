#pragma once
// The drawing base of the screen drawer and the page overlays: pixel primitives, text in the
// bitmap fonts of the FontStore, icon glyphs and cached pictures, drawn into 800 x 480 layers
// of 0x00RRGGBB pixels that the derived class provides. Coordinates are row before column,
// except the "XY" twins. Every primitive clips to its layer (or picture), so no coordinate a
// caller passes writes outside it.
//
// The picture operations are implemented in draw_pictures.cpp, apart from the rest.

#include <cstdint>
#include <string>

#include "framework/draw/pixel_surface.h"

class FontStore;
class ImageCache;
class SysRunState;

// Where the banner of screen captures takes the instrument's identity from.
class BannerIdentity {
public:
    virtual ~BannerIdentity() = default;
    virtual std::string ModelName() const = 0;
    // The identity text kept right after the model name.
    virtual std::string SecondText() const = 0;
};

class Draw {
public:
    static constexpr int kRows = 480;
    static constexpr int kColumns = 800;
    // Text modes of TextWidth, FitTextLength and FitText.
    static constexpr int kNarrowText = 0;
    static constexpr int kWideText = 8192;
    // Any of these bits in the layer word of DrawBigGlyph and DrawBigNumber blends the glyph.
    static constexpr int kBlendLayerBits = 0xF000;

    Draw() = default;
    virtual ~Draw() = default;
    Draw(const Draw&) = delete;
    Draw& operator=(const Draw&) = delete;

    // The 480 x 800 pixels of a layer; null when the layer does not exist (nothing is drawn).
    virtual uint32_t* GetBuffer(int16_t layer) = 0;

    // 0, or -1 for null (the binding is then unchanged).
    int SetFontStore(FontStore* store);
    int SetImageCache(ImageCache* cache);
    // Null leaves the banner's identity texts empty.
    void SetBannerIdentity(const BannerIdentity* identity) { identity_ = identity; }
    // The language whose font family decides how DrawWideTextLines breaks; null: "Western".
    void SetRunState(SysRunState* state) { runState_ = state; }

    // Pixels, lines and shapes.
    void SetPixel(int row, int col, uint32_t colour, int layer);
    // Vertical when the columns are equal (rows row0 .. row1 - 1), horizontal when the rows are
    // equal and col0 < col1 (columns col0 .. col1 - 1); other lines draw nothing.
    void DrawLine(int row0, int col0, int row1, int col1, uint32_t colour, int layer);
    void DrawLineXY(int col0, int row0, int col1, int row1, uint32_t colour, int layer);
    // Both ends drawn; nothing unless both ends lie on the layer.
    void DrawLineAny(int row0, int col0, int row1, int col1, uint32_t colour, int layer);
    // As DrawLine, in dashes of `dash` pixels drawn and `dash` skipped.
    void DrawDashedLine(int row0, int col0, int row1, int col1, uint32_t colour, int dash, int layer);
    void DrawDashedLineXY(int col0, int row0, int col1, int row1, uint32_t colour, int dash, int layer);
    // Columns col0 .. col1 - 1 of a triangle wave of amplitude 5 that starts upward from `row`.
    void DrawZigzagLine(int row, int col0, int col1, uint32_t colour, int layer);
    // Outline with the far corner (row + height, col + width) undrawn.
    void DrawRect(int row, int col, int width, int height, uint32_t colour, int layer);
    // The same, drawn only when col + width <= 800 and row + height <= 480.
    void DrawRectChecked(int row, int col, int width, int height, uint32_t colour, int layer);
    // Nothing when col + width >= 800 or row + height > 480, so column 799 is never filled.
    void FillRect(int row, int col, int width, int height, uint32_t colour, int layer);
    void FillRectXY(int col, int row, int width, int height, uint32_t colour, int layer);
    // Translucent fill over the same area and limits as FillRect.
    void ShadeRect(int row, int col, int width, int height, uint32_t colour, int layer);
    void ShadeRectXY(int col, int row, int width, int height, uint32_t colour, int layer);
    // Nothing when radius < 1 or the circle would leave the screen.
    void DrawCircle(int row, int col, int radius, uint32_t colour, int layer);

    // Font selection of the bound FontStore (shared by every drawer bound to it).
    void SelectFont(int id);
    void SelectWideFont(int id);
    void SetFontSize(int size);
    void SetWideFontSize(int size);

    // Text. 8-bit texts are Latin-1 in the current narrow font, UTF-16 texts in the current
    // wide font. Results are pen columns, -1 for a null text or a character the font lacks
    // (the characters before it are drawn).
    // Sum of advances up to NUL (UTF-16 also CR or LF); 0 when the mode does not match the text.
    int TextWidth(int mode, const char* text) const;
    int TextWidth(int mode, const char16_t* text) const;
    // Characters (narrow) or bytes (wide) whose advances stay below `width`.
    int FitTextLength(int mode, const char* text, int width) const;
    int FitTextLength(int mode, const char16_t* text, int width) const;
    std::string FitText(int mode, const char* text, int width) const;
    std::u16string FitText(int mode, const char16_t* text, int width) const;
    int DrawText(int row, int col, const char* text, uint32_t colour, int layer);
    int DrawTextXY(int col, int row, const char* text, uint32_t colour, int layer);
    // Ends at NUL, CR or LF.
    int DrawWideText(int row, int col, const char16_t* text, uint32_t colour, int layer);
    // Stops before the character that would take the advances past `width`; -1 for width < 1.
    int DrawWideTextClipped(int row, int col, const char16_t* text, int width, uint32_t colour, int layer);
    // Word wrap at `width`, 22 rows a line; the two characters '\' 'n' force a break.
    int DrawWideTextWrapped(int row, int col, const char16_t* text, int width, uint32_t colour, int layer);
    // The text broken into lines of `width` (at most `length` code units), drawing lines
    // first .. first + count - 1, 22 rows apart from `row`; the number of the last line.
    int DrawWideTextLines(int row, int col, const char16_t* text, int width, int length, int first,
                          int count, uint32_t colour, int layer);
    // Runs upward from (row, col), each glyph turned a quarter to the left and written solid;
    // returns the final pen row.
    int DrawWideTextSolid(int row, int col, const char16_t* text, uint32_t colour, int layer);
    // Narrow text into a picture's own pixels, clipped to the picture.
    int DrawTextIntoPicture(uint32_t* pixels, int width, int height, int row, int col, const char* text,
                            uint32_t colour);
    // "VELKOTRON TECHNOLOGY <model> <second text> 1GSa/s" into a header picture at row 16,
    // column 130; the shared font sizes are left as they are.
    int DrawBanner(uint32_t* pixels, int width, int height);

    // Icon glyphs. Returns col + glyph width; -1 for an index outside the table.
    int DrawBigGlyph(int row, int col, int index, uint32_t colour, int layer);
    // The digits, '.' and '-' of `number` as icon glyphs 4 columns apart (any other character
    // ends the number), then `unit` in the 20-px narrow font at row + 1; the end column.
    int DrawBigNumber(int row, int col, const char* number, const char* unit, uint32_t colour, int layer);

    // Pictures of the bound ImageCache; key-colour pixels are skipped. -1 for a picture that
    // is not available.
    int DrawPicture(int row, int col, uint32_t id, int layer);
    int DrawPictureBlend(int row, int col, uint32_t id, int layer);
    int GetPictureSize(uint32_t id, int* width, int* height);
    // A whole 800 x 480 24-bit BMP file copied into the layer from (row, col); -1 when it is
    // missing or not of that exact size.
    int DrawBmpFile(int row, int col, const char* path, int layer);

protected:
    // The layer as a clipping surface; its pixels are null when the layer does not exist.
    PixelSurface Layer(int layer);

private:
    // dash 0 draws solid.
    void DrawStraightLine(int row0, int col0, int row1, int col1, uint32_t colour, int dash, int layer);
    void FillArea(int row, int col, int width, int height, uint32_t colour, int layer, bool shade);
    // Whether the current language breaks lines inside words.
    bool BreaksInsideWords() const;

    // Bindings are made once while the drawer is built, before anything draws.
    FontStore* fonts_ = nullptr;
    ImageCache* images_ = nullptr;
    const BannerIdentity* identity_ = nullptr;
    SysRunState* runState_ = nullptr;
};
