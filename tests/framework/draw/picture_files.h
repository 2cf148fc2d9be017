#pragma once
// Test pictures written as BMP files into a temporary folder, and a catalog that names them.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "framework/draw/picture_catalog_entry.h"
#include "support/temp_dir.h"
#include "tools/bmp_writer.h"

// Pixels of a width x height picture, top row first.
struct TestPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// Every pixel of a picture up to 4095 x 4095 different: its row and column in the colour.
inline TestPicture NumberedPicture(int width, int height)
{
    TestPicture picture{width, height, {}};
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            picture.pixels.push_back(static_cast<uint32_t>(row + 1) << 12 | static_cast<uint32_t>(col + 1));
    return picture;
}

inline TestPicture SolidPicture(int width, int height, uint32_t colour)
{
    return {width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), colour)};
}

class PictureFiles {
public:
    // Catalog ids 0 .. count - 1 at files "<id>.bmp", none written yet, no keys.
    explicit PictureFiles(int count)
    {
        for (int id = 0; id < count; ++id) {
            paths_.push_back((dir_.Path() / (std::to_string(id) + ".bmp")).string());
            catalog_.push_back({static_cast<uint16_t>(id), "", 0, 0, kNoPictureKey, kNoPictureKey});
        }
        for (int id = 0; id < count; ++id)
            catalog_[static_cast<size_t>(id)].path = paths_[static_cast<size_t>(id)].c_str();
        catalog_.push_back({kPictureCatalogEnd, "", 0, 0, kNoPictureKey, kNoPictureKey});
    }

    const PictureCatalogEntry* Catalog() const { return catalog_.data(); }
    PictureCatalogEntry& Entry(int id) { return catalog_[static_cast<size_t>(id)]; }
    const std::string& Path(int id) const { return paths_[static_cast<size_t>(id)]; }

    void WriteBytes(int id, const std::string& bytes) const
    {
        std::ofstream(Path(id), std::ios::binary | std::ios::trunc) << bytes;
    }
    void Write(int id, const TestPicture& picture) const
    {
        WriteBytes(id, EncodeBmp24(picture.width, picture.height, picture.pixels));
    }

private:
    TempDir dir_;
    std::vector<std::string> paths_;
    std::vector<PictureCatalogEntry> catalog_;
};
