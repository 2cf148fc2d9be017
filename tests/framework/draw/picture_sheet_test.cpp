// Writes every catalogued picture, labelled with its id and file, onto one PNG sheet in the
// build tree, for a person to look at. Key pixels show the dark screen behind them.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/draw/image_cache.h"
#include "framework/draw/screen_picture_catalog.h"
#include "tools/picture_canvas.h"

namespace {

const std::filesystem::path kBuildRoot = SCOPE_BINARY_DIR;
constexpr int kSheetWidth = 1320;
constexpr int kMargin = 12;
constexpr int kLabelHeight = 16;
constexpr int kPaletteRows = 16;  // a 1-row palette is stretched so it can be seen
constexpr int kSmallSide = 40;    // marks and icons this small are shown three times as large
constexpr int kSmallZoom = 3;
constexpr uint32_t kSheetBackground = 0x3A3F47;
constexpr uint32_t kScreenBlack = 0x000000;

// One picture on the sheet. The slot belongs to the cache that loaded it, so that cache must
// outlive the item.
struct Item {
    std::string label;
    const PictureSlot* slot;
    int zoomRows;
    int zoomCols;

    int Width() const { return slot->width * zoomCols; }
    int Height() const { return slot->height * zoomRows; }
};

// The one-row test comes first, because a narrow palette would also pass the small-side test. A
// 256 x 1 palette becomes 256 x 16, a 24 x 24 icon becomes 72 x 72, and larger pictures keep their
// size.
Item MakeItem(const PictureCatalogEntry& entry, const PictureSlot* slot)
{
    std::string label = std::to_string(entry.id) + " " + std::filesystem::path(entry.path).filename().string();
    if (slot->height == 1)
        return {label, slot, kPaletteRows, 1};
    if (slot->width <= kSmallSide && slot->height <= kSmallSide)
        return {label + " x3", slot, kSmallZoom, kSmallZoom};
    return {label, slot, 1, 1};
}

bool WritePng(const std::filesystem::path& file, const Canvas& sheet)
{
    // Each 0xRRGGBB pixel is split into three bytes in the order that PNG_FORMAT_RGB expects.
    std::vector<png_byte> rgb;
    rgb.reserve(sheet.Pixels().size() * 3);
    for (uint32_t pixel : sheet.Pixels()) {
        rgb.push_back(static_cast<png_byte>(pixel >> 16));
        rgb.push_back(static_cast<png_byte>(pixel >> 8));
        rgb.push_back(static_cast<png_byte>(pixel));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(sheet.Width());
    image.height = static_cast<png_uint_32>(sheet.Height());
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 lets libpng work it out from the width and format, which fits because the
    // rows are packed without padding. The call returns 0 on failure.
    return png_image_write_to_file(&image, file.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

TEST(PictureSheet, ShowsEveryCataloguedPicture)
{
    std::vector<std::string> paths;
    std::vector<PictureCatalogEntry> rows(kScreenPictureCatalog.begin(), kScreenPictureCatalog.end());
    // The paths are completed before any c_str() is taken, since a growing vector may move its
    // strings and leave the pointers dangling. Rows without a file still push an empty string,
    // which keeps both vectors on the same index.
    for (const PictureCatalogEntry& entry : kScreenPictureCatalog)
        paths.push_back(entry.path[0] ? (kBuildRoot / entry.path).string() : std::string());
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].path = paths[i].c_str();
    ImageCache cache;
    cache.SetCatalog(rows.data());

    const TextStyle labelStyle{Face::kSans, 11, 0xE6E6E6};
    std::vector<Item> items;
    for (const PictureCatalogEntry& entry : kScreenPictureCatalog) {
        // The end marker and rows without a file have no picture to load, so they are passed over
        // rather than failing the assertion below.
        if (entry.id == kPictureCatalogEnd || entry.path[0] == '\0')
            continue;
        const PictureSlot* slot = cache.Get(entry.id);
        ASSERT_NE(slot, nullptr) << entry.path;
        items.push_back(MakeItem(entry, slot));
    }
    // The shutdown screen is no catalog picture, but the same cache reads it.
    const std::string logoPath = (kBuildRoot / "Logo/Logo.bmp").string();
    const PictureCatalogEntry logoCatalog[] = {{0, logoPath.c_str(), 800, 480, kNoPictureKey, kNoPictureKey},
                                               {kPictureCatalogEnd, "", 0, 0, kNoPictureKey, kNoPictureKey}};
    // A second cache lets the logo use id 0 with its own catalog, while items still point at slots
    // of the first cache.
    ImageCache logoCache;
    logoCache.SetCatalog(logoCatalog);
    const PictureSlot* logo = logoCache.Get(0);
    ASSERT_NE(logo, nullptr);
    items.push_back({"Logo.bmp (shutdown screen; the firmware adds its prompt text)", logo, 1, 1});

    // Lay the pictures out in rows, left to right; a row is as tall as its tallest cell.
    struct Placed {
        // Points into items, which must not grow once the layout has begun.
        const Item* item;
        int row;
        int col;
    };
    std::vector<Placed> placed;
    int row = kMargin;
    int col = kMargin;
    int rowHeight = 0;
    for (const Item& item : items) {
        // The cell is as wide as the wider of picture and label, so a long label cannot run into
        // the next cell.
        const int cellWidth = std::max(item.Width(), TextWidth(item.label, labelStyle));
        const int cellHeight = kLabelHeight + item.Height();
        // The right limit is 1320 - 12 = 1308. After an 800-wide cell at column 12 the next starts
        // at 836, so a 480-wide one would end at 1316 and wraps. The second condition keeps an
        // overwide cell at the start of its row instead of leaving an empty row above it.
        if (col + cellWidth > kSheetWidth - kMargin && col > kMargin) {
            row += rowHeight + kMargin;
            col = kMargin;
            rowHeight = 0;
        }
        placed.push_back({&item, row, col});
        col += cellWidth + 2 * kMargin;
        rowHeight = std::max(rowHeight, cellHeight);
    }
    // The height is known only after the layout: the top of the last row, its tallest cell and a
    // bottom margin.
    Canvas sheet(kSheetWidth, row + rowHeight + kMargin, false, kSheetBackground);
    for (const Placed& p : placed) {
        const PictureSlot& slot = *p.item->slot;
        sheet.Text(p.row + 11, p.col, p.item->label, labelStyle);
        const int top = p.row + kLabelHeight;
        for (int r = 0; r < p.item->Height(); ++r) {
            for (int c = 0; c < p.item->Width(); ++c) {
                // Integer division repeats source pixels: at zoom 3, sheet columns 0 to 2 read
                // picture column 0 and 3 to 5 read column 1. For a stretched palette, rows 0 to 15
                // all read row 0.
                const uint32_t pixel = slot.pixels[(r / p.item->zoomRows) * slot.width + c / p.item->zoomCols];
                sheet.Set(top + r, p.col + c, pixel == kTransparentColor ? kScreenBlack : pixel);
            }
        }
    }
    const std::filesystem::path file = kBuildRoot / "picture-sheet.png";
    ASSERT_TRUE(WritePng(file, sheet));
    EXPECT_GT(std::filesystem::file_size(file), 0u);
}

}  // namespace
