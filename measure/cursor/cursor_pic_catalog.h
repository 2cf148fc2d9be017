#pragma once
// The cursor layer's pictures, shared by scopeapp and the picture generator so that the two
// cannot differ. Every picture is keyed on its top-left background pixel.

#include <array>
#include <cstddef>

#include "framework/draw/picture_catalog_entry.h"

namespace cursor_pic {
inline constexpr uint16_t kTime = 0;
inline constexpr uint16_t kVoltage = 1;
inline constexpr uint16_t kXyPanel = 2;
inline constexpr uint16_t kCh1 = 3;
inline constexpr uint16_t kCh2 = 4;
inline constexpr uint16_t kCh3 = 5;
inline constexpr uint16_t kCh4 = 6;
inline constexpr size_t kCount = 7;

inline constexpr uint16_t kTypeWidth = 40;
inline constexpr uint16_t kTypeHeight = 20;
inline constexpr uint16_t kPanelWidth = 300;
inline constexpr uint16_t kPanelHeight = 280;
// Where the XY readout panel is drawn.
inline constexpr int kPanelRow = 165;
inline constexpr int kPanelColumn = 334;
inline constexpr uint16_t kBadgeWidth = 40;
inline constexpr uint16_t kBadgeHeight = 18;
}  // namespace cursor_pic

namespace cursor_pic_detail {

constexpr PictureCatalogEntry Keyed(uint16_t id, const char* path, uint16_t width, uint16_t height)
{
    return {id, path, width, height, 0, 0};
}

inline constexpr std::array<PictureCatalogEntry, cursor_pic::kCount + 1> kCatalog{{
    Keyed(0, "Data/PicResource/Cursor/time.bmp", cursor_pic::kTypeWidth, cursor_pic::kTypeHeight),
    Keyed(1, "Data/PicResource/Cursor/voltage.bmp", cursor_pic::kTypeWidth, cursor_pic::kTypeHeight),
    Keyed(2, "Data/PicResource/Cursor/XY-Cursor.bmp", cursor_pic::kPanelWidth, cursor_pic::kPanelHeight),
    Keyed(3, "Data/PicResource/Cursor/ch1.bmp", cursor_pic::kBadgeWidth, cursor_pic::kBadgeHeight),
    Keyed(4, "Data/PicResource/Cursor/ch2.bmp", cursor_pic::kBadgeWidth, cursor_pic::kBadgeHeight),
    Keyed(5, "Data/PicResource/Cursor/ch3.bmp", cursor_pic::kBadgeWidth, cursor_pic::kBadgeHeight),
    Keyed(6, "Data/PicResource/Cursor/ch4.bmp", cursor_pic::kBadgeWidth, cursor_pic::kBadgeHeight),
    {kPictureCatalogEnd, "", 0, 0, kNoPictureKey, kNoPictureKey},
}};

constexpr bool IdsAreRowNumbers()
{
    for (size_t row = 0; row < cursor_pic::kCount; ++row)
        if (kCatalog[row].id != row)
            return false;
    return true;
}
static_assert(IdsAreRowNumbers());

}  // namespace cursor_pic_detail

// Indexed by picture id, ended by a kPictureCatalogEnd row; give .data() to ImageCache.
inline constexpr const std::array<PictureCatalogEntry, cursor_pic::kCount + 1>& CursorPicCatalog =
    cursor_pic_detail::kCatalog;
