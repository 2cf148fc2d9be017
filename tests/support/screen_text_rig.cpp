/*
 * Sets up a drawer with the fonts and pictures of the build tree, measures texts and pictures
 * through it, and collects parts of its layers in a PNG. The constructor does all the loading and
 * folds each result into one flag, so a test should look at that flag before it trusts a width.
 * Sheets are independent of the rig: they copy plain pixels out of any layer buffer and reach the
 * disk only when written.
 */
#include "support/screen_text_rig.h"

#include <algorithm>
#include <cstdio>

#include "support/build_picture_catalog.h"
#include "support/png_image.h"
#include "tools/text_table.h"

namespace {

const std::filesystem::path kSheetDir = SCOPE_CONTACT_SHEET_DIR;

}  // namespace

ScreenTextRig::ScreenTextRig()
    : catalog_(std::make_unique<BuildPictureCatalog>()), drawer_(std::make_unique<keo_draw>(semKey_.Key()))
{
    // The second load runs only when the first returned 0.
    loaded_ = fonts_.LoadAsciiFonts(SCOPE_HARMONY_FONT_DIR) == 0 && fonts_.LoadFonts(SCOPE_HARMONY_FONT_DIR) == 0;
    // Init binds the program's own catalog, whose paths are relative to a working directory.
    drawer_->Init(&fonts_, &pictures_, nullptr);
    pictures_.SetCatalog(catalog_->Rows());
    drawer_->SetFontStore(&fonts_);
    // One picture stands as a probe for the whole catalog: a missing slot or missing pixels give
    // -1, which fails the test for a positive width.
    loaded_ = loaded_ && PictureWidth(88) > 0;
}

// Defined here because the header only forward-declares BuildPictureCatalog, and unique_ptr needs
// the complete type to delete it.
ScreenTextRig::~ScreenTextRig() = default;

int ScreenTextRig::WideWidth(int size, const char16_t* text)
{
    drawer_->SetWideFontSize(size);
    return drawer_->TextWidth(Draw::kWideText, text);
}

int ScreenTextRig::PictureWidth(uint32_t id)
{
    const PictureSlot* slot = pictures_.Get(id);
    return slot != nullptr && slot->pixels != nullptr ? slot->width : -1;
}

void ScreenTextRig::ClearLayer(int layer)
{
    std::fill_n(drawer_->GetBuffer(static_cast<int16_t>(layer)), keo_draw::kPixels, 0u);
}

ContactSheet::ContactSheet(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), 0u)
{
}

void ContactSheet::Paste(const uint32_t* layer, int row, int col, int rows, int cols, int toRow, int toCol)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Each pixel is checked against both the sheet and the layer. On a sheet 10 wide,
            // pasting 4 columns at toCol 8 keeps the first two and drops the others. The source
            // row and col are checked only at their upper end, so they must not be negative.
            const int y = toRow + r;
            const int x = toCol + c;
            if (y >= 0 && y < height_ && x >= 0 && x < width_ && row + r < keo_draw::kRows && col + c < keo_draw::kColumns)
                pixels_[static_cast<size_t>(y * width_ + x)] = layer[(row + r) * keo_draw::kColumns + col + c];
        }
}

std::filesystem::path ContactSheet::Write(const std::string& name) const
{
    std::error_code ignored;
    // An error here is ignored because a folder that could not be made shows up as a failed PNG
    // write, which returns the empty path.
    std::filesystem::create_directories(kSheetDir, ignored);
    const std::filesystem::path path = kSheetDir / name;
    if (!WritePng(path, static_cast<uint32_t>(width_), static_cast<uint32_t>(height_), pixels_))
        return {};
    std::printf("contact sheet: %s\n", path.c_str());
    return path;
}

std::string LineText(const char16_t* text)
{
    // A null text gives an empty string, as does one that starts with a line end.
    std::u16string line;
    for (; text != nullptr && *text != u'\0' && *text != u'\r' && *text != u'\n'; ++text)
        line.push_back(*text);
    return Utf8Of(line);
}
