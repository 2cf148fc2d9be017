// Draws every picture of the screen drawer's catalog into <root>/<catalog path>, and the
// shutdown screen into the logo file. Same input, same bytes.
//
//   picture_generator ROOT LOGO_FILE [FONT_DIR]

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "framework/draw/bmp_layout.h"
#include "framework/draw/screen_picture_catalog.h"
#include "math/overlay/math_picture_catalog.h"
#include "measure/cursor/cursor_pic_catalog.h"
#include "measure/draw/measure_pic_catalog.h"
#include "tools/bmp_writer.h"
#include "tools/picture_art.h"

namespace {

// Returns false so that a check can report and give up in one statement.
bool Fail(const std::string& message)
{
    std::fprintf(stderr, "picture generator: %s\n", message.c_str());
    return false;
}

using ArtById = std::map<uint16_t, const PictureArt*>;

// The map points into the areas' own storage, so that storage must outlive it. If two pictures
// share an id, the later one replaces the earlier.
ArtById CollectArt(std::initializer_list<std::span<const PictureArt>> areas)
{
    ArtById art;
    for (const std::span<const PictureArt> area : areas)
        for (const PictureArt& picture : area)
            art[picture.id] = &picture;
    return art;
}

// A keyed picture's key pixel must be background, and no artwork may take the key colour,
// or the firmware would punch holes into it.
bool CheckKey(const Canvas& canvas, const PictureCatalogEntry& entry)
{
    const std::string name = "picture " + std::to_string(entry.id);
    if (!HasPictureKey(entry))
        return true;
    // The catalog counts key rows from the bottom, the canvas from the top: in a picture 16 high,
    // key row 0 is canvas row 15.
    const int keyRow = canvas.Height() - 1 - static_cast<int>(entry.keyRow);
    const int keyColumn = static_cast<int>(entry.keyColumn);
    // The range tests come first because IsPainted does not check its arguments.
    if (keyRow < 0 || keyColumn >= canvas.Width() || canvas.IsPainted(keyRow, keyColumn))
        return Fail(name + ": its key pixel is not background");
    // Unpainted pixels hold the key colour by design, so only painted ones are compared; this also
    // catches a blend that happens to give that colour.
    for (int r = 0; r < canvas.Height(); ++r)
        for (int c = 0; c < canvas.Width(); ++c)
            if (canvas.IsPainted(r, c) && canvas.At(r, c) == Canvas::kKeyBackground)
                return Fail(name + ": artwork uses the key colour at row " + std::to_string(r));
    return true;
}

bool Write(const std::filesystem::path& file, const Canvas& canvas)
{
    std::string error;
    if (!WriteBmp24(file, canvas.Width(), canvas.Height(), canvas.Pixels(), error))
        return Fail(error);
    return true;
}

// Every row with a path of `catalog` from `art`, which must hold nothing else.
bool GenerateCatalog(const std::filesystem::path& root, std::span<const PictureCatalogEntry> catalog, ArtById art)
{
    for (const PictureCatalogEntry& entry : catalog) {
        // The end marker and rows without a path have no file to draw.
        if (entry.id == kPictureCatalogEnd || entry.path[0] == '\0')
            continue;
        const auto found = art.find(entry.id);
        if (found == art.end())
            return Fail("picture " + std::to_string(entry.id) + " (" + entry.path + ") has no artwork");
        Canvas canvas(entry.width, entry.height, HasPictureKey(entry));
        found->second->draw(canvas);
        // The check runs before the write, so a refused picture never reaches its file; those
        // written earlier stay.
        if (!CheckKey(canvas, entry) || !Write(root / entry.path, canvas))
            return false;
        // `art` is this call's own copy. Removing each drawn picture leaves just those without a
        // row, and makes a second row with the same id fail as having no artwork.
        art.erase(found);
    }
    if (!art.empty())
        return Fail("artwork for picture " + std::to_string(art.begin()->first) + " has no catalog row");
    return true;
}

// Without a key the canvas starts black and fully painted, so edges blend everywhere and CheckKey
// is not needed.
bool GenerateShutdownScreen(const std::filesystem::path& file)
{
    Canvas canvas(bmp::kScreenWidth, bmp::kScreenHeight, false);
    DrawShutdownScreen(canvas);
    return Write(file, canvas);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: picture_generator ROOT LOGO_FILE [FONT_DIR]\n");
        return 2;
    }
    // Must come before any drawing, because a font file is opened from this directory at its first
    // glyph.
    if (argc == 4)
        SetFontDirectory(argv[3]);
    // Kept in a local because CollectArt stores pointers to its elements.
    const std::vector<PictureArt> measureArt = MeasureArt();
    const ArtById screenArt =
        CollectArt({StatusBarArt(), MenuArt(), WidgetArt(), MarkerArt(), PaletteArt(), SelfTestArt(), HelpArt(), DecodeArt()});
    // The chain stops at the first failure, so later catalogs and the logo are then not written.
    // Exit status 1 means a failed picture, 2 a wrong command line.
    if (!GenerateCatalog(argv[1], kScreenPictureCatalog, screenArt) ||
        !GenerateCatalog(argv[1], MeasurePicCatalog, CollectArt({measureArt})) ||
        !GenerateCatalog(argv[1], kMathPictures, CollectArt({MathArt()})) ||
        !GenerateCatalog(argv[1], CursorPicCatalog, CollectArt({CursorArt()})) || !GenerateShutdownScreen(argv[2]))
        return 1;
    return 0;
}
