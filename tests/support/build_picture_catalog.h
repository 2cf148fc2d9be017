#pragma once
// The screen picture catalog with its paths under the build's generated Data/ tree, so tests
// load the pictures the build drew.

#include <filesystem>
#include <string>
#include <vector>

#include "framework/draw/screen_picture_catalog.h"

class BuildPictureCatalog {
public:
    BuildPictureCatalog()
    {
        const std::filesystem::path root = SCOPE_BINARY_DIR;
        for (const PictureCatalogEntry& entry : kScreenPictureCatalog)
            paths_.push_back(entry.path[0] ? (root / entry.path).string() : std::string());
        for (size_t i = 0; i < kScreenPictureCatalog.size(); ++i) {
            rows_.push_back(kScreenPictureCatalog[i]);
            rows_.back().path = paths_[i].c_str();
        }
    }
    const PictureCatalogEntry* Rows() const { return rows_.data(); }

private:
    std::vector<std::string> paths_;
    std::vector<PictureCatalogEntry> rows_;
};
