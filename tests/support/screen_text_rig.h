#pragma once
// The screen drawer with the fonts and pictures the build generated, for measuring the texts
// the instrument shows against the room the screen gives them, and for drawing them onto
// contact sheets that a person reads.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/draw/image_cache.h"
#include "framework/draw/keo_draw.h"
#include "framework/fonts/font_store.h"
#include "support/private_sem_key.h"

class BuildPictureCatalog;

class ScreenTextRig {
public:
    ScreenTextRig();
    ~ScreenTextRig();

    // Whether the fonts and the pictures were read.
    bool Loaded() const { return loaded_; }
    keo_draw& Drawer() { return *drawer_; }
    // The width in wide font `size` (0..3) up to NUL, CR or LF; -1 for a character missing.
    int WideWidth(int size, const char16_t* text);
    int PictureWidth(uint32_t id);
    // All pixels of a layer back to black.
    void ClearLayer(int layer);

private:
    PrivateSemKey semKey_;
    FontStore fonts_;
    std::unique_ptr<BuildPictureCatalog> catalog_;
    ImageCache pictures_;
    std::unique_ptr<keo_draw> drawer_;
    bool loaded_ = false;
};

// A PNG put together from pieces of screen layers.
class ContactSheet {
public:
    ContactSheet(int width, int height);
    // Copies `rows` x `cols` pixels from (row, col) of the layer to (toRow, toCol) of the sheet;
    // what falls outside the sheet is left out.
    void Paste(const uint32_t* layer, int row, int col, int rows, int cols, int toRow, int toCol);
    // Writes <build tree>/contact-sheets/<name>; the path written, or empty on failure.
    std::filesystem::path Write(const std::string& name) const;

private:
    int width_;
    int height_;
    std::vector<uint32_t> pixels_;
};

// A text of a UTF-16 file up to its line end, as UTF-8 for messages.
std::string LineText(const char16_t* text);
