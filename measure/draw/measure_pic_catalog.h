/*
 * Builds at compile time the table that gives each picture's file, size and key pixel, together
 * with the ids the drawing code uses to ask for them. The small constexpr helpers fill in the
 * fields that a kind of picture has in common, so a row states little more than its id and path.
 * An id is also the row's index in the table, and a static assertion holds the two together. A
 * marker row after the last picture ends the table for readers that are not given its length.
 */
#pragma once
// The Measure overlay's pictures, shared by scopeapp and the picture generator so that the
// two cannot differ: the 36 item icons, the channel badges, the panel and pop-up backgrounds
// and the statistics row bands. Every picture is keyed on a background pixel.

#include <array>
#include <cstddef>

#include "framework/draw/picture_catalog_entry.h"

namespace measure_pic {
// Icons have to stay first and in item order, because no table translates an item into its
// picture; other pictures start at 36.
inline constexpr uint16_t kFirstIcon = 0;  // the icon of item i is picture i
inline constexpr uint16_t kCh1Badge = 36;
inline constexpr uint16_t kCh2Badge = 37;
// Ids 38 and 39 are badges in the catalogue too, but have no constant here.
inline constexpr uint16_t kMathBadge = 40;
inline constexpr uint16_t kAllParaPanel = 41;
inline constexpr uint16_t kUserSelectPopup = 42;
inline constexpr uint16_t kStatisticIcon = 43;
inline constexpr uint16_t kStatEvenRow = 44;
inline constexpr uint16_t kStatOddRow = 45;
// The pictures without the end row, so the array has one element more. A new picture needs this
// raised along with its row, or the array has too many initialisers and does not compile.
inline constexpr size_t kCount = 46;

// The sizes are in pixels and are copied into the catalogue rows, so a change here has to go with
// a change of the artwork.
inline constexpr uint16_t kIconWidth = 64;
inline constexpr uint16_t kIconHeight = 48;
inline constexpr uint16_t kBadgeWidth = 10;
inline constexpr uint16_t kBadgeHeight = 14;
inline constexpr uint16_t kPanelWidth = 596;
inline constexpr uint16_t kPanelHeight = 246;
inline constexpr uint16_t kPopupWidth = 412;
inline constexpr uint16_t kPopupHeight = 340;
inline constexpr uint16_t kRowWidth = 612;
// The statistics table steps its rows by the same 18 pixels; if the two differed, the bands would
// overlap or leave gaps.
inline constexpr uint16_t kRowHeight = 18;
inline constexpr uint16_t kStatisticIconSize = 20;
}  // namespace measure_pic

namespace measure_pic_detail {

// The two zeros are the key pixel's row and column. Row 0 is the bottom one, as bitmaps are stored
// bottom-up, so the key is the bottom-left pixel, which has to be background in the artwork.
constexpr PictureCatalogEntry Keyed(uint16_t id, const char* path, uint16_t width, uint16_t height)
{
    return {id, path, width, height, 0, 0};
}

// Square on the left and rounded on the right, so the key is the bottom-right pixel and the
// left column is all artwork.
constexpr PictureCatalogEntry KeyedRight(uint16_t id, const char* path, uint16_t width, uint16_t height)
{
    // Still row 0, but the last column: 595 for the 596 pixel wide panel. Taking column 0 would
    // key on artwork and make that colour transparent.
    return {id, path, width, height, 0, static_cast<uint32_t>(width - 1)};
}

// Gives each icon the common size and the bottom-left key. Two ids may name the same file, as 9
// and 11 do.
constexpr PictureCatalogEntry Icon(uint16_t id, const char* path)
{
    return Keyed(id, path, measure_pic::kIconWidth, measure_pic::kIconHeight);
}

// Gives the channel badges their common size, with the bottom-left key.
constexpr PictureCatalogEntry Badge(uint16_t id, const char* path)
{
    return Keyed(id, path, measure_pic::kBadgeWidth, measure_pic::kBadgeHeight);
}

// clang-format off
inline constexpr std::array<PictureCatalogEntry, measure_pic::kCount + 1> kCatalog{{
    Icon(0, "Data/PicResource/MeasureX/ico/Max.bmp"),
    Icon(1, "Data/PicResource/MeasureX/ico/Min.bmp"),
    Icon(2, "Data/PicResource/MeasureX/ico/High.bmp"),
    Icon(3, "Data/PicResource/MeasureX/ico/Low.bmp"),
    Icon(4, "Data/PicResource/MeasureX/ico/Ampl.bmp"),
    Icon(5, "Data/PicResource/MeasureX/ico/Pk_Pk.bmp"),
    Icon(6, "Data/PicResource/MeasureX/ico/Middle.bmp"),
    Icon(7, "Data/PicResource/MeasureX/ico/Mean.bmp"),
    Icon(8, "Data/PicResource/MeasureX/ico/CycMean.bmp"),
    Icon(9, "Data/PicResource/MeasureX/ico/RMS.bmp"),
    Icon(10, "Data/PicResource/MeasureX/ico/CycRMS.bmp"),
    Icon(11, "Data/PicResource/MeasureX/ico/RMS.bmp"),
    Icon(12, "Data/PicResource/MeasureX/ico/Period.bmp"),
    Icon(13, "Data/PicResource/MeasureX/ico/Freq.bmp"),
    Icon(14, "Data/PicResource/MeasureX/ico/Rise.bmp"),
    Icon(15, "Data/PicResource/MeasureX/ico/Fall.bmp"),
    Icon(16, "Data/PicResource/MeasureX/ico/RiseDelay.bmp"),
    Icon(17, "Data/PicResource/MeasureX/ico/FallDelay.bmp"),
    Icon(18, "Data/PicResource/MeasureX/ico/PWidth.bmp"),
    Icon(19, "Data/PicResource/MeasureX/ico/NWidth.bmp"),
    Icon(20, "Data/PicResource/MeasureX/ico/FRFR.bmp"),
    Icon(21, "Data/PicResource/MeasureX/ico/FRFF.bmp"),
    Icon(22, "Data/PicResource/MeasureX/ico/FFFR.bmp"),
    Icon(23, "Data/PicResource/MeasureX/ico/FFFF.bmp"),
    Icon(24, "Data/PicResource/MeasureX/ico/FRLF.bmp"),
    Icon(25, "Data/PicResource/MeasureX/ico/FRLR.bmp"),
    Icon(26, "Data/PicResource/MeasureX/ico/FFLR.bmp"),
    Icon(27, "Data/PicResource/MeasureX/ico/FFLF.bmp"),
    Icon(28, "Data/PicResource/MeasureX/ico/PDuty.bmp"),
    Icon(29, "Data/PicResource/MeasureX/ico/NDuty.bmp"),
    Icon(30, "Data/PicResource/MeasureX/ico/Area.bmp"),
    Icon(31, "Data/PicResource/MeasureX/ico/CycArea.bmp"),
    Icon(32, "Data/PicResource/MeasureX/ico/OverSht.bmp"),
    Icon(33, "Data/PicResource/MeasureX/ico/PreSht.bmp"),
    Icon(34, "Data/PicResource/MeasureX/ico/Phase.bmp"),
    Icon(35, "Data/PicResource/MeasureX/ico/Pulse.bmp"),
    Badge(36, "Data/PicResource/MeasureX/channel/ch1.bmp"),
    Badge(37, "Data/PicResource/MeasureX/channel/ch2.bmp"),
    Badge(38, "Data/PicResource/MeasureX/channel/ch3.bmp"),
    Badge(39, "Data/PicResource/MeasureX/channel/ch4.bmp"),
    Badge(40, "Data/PicResource/MeasureX/channel/math.bmp"),
    KeyedRight(41, "Data/PicResource/MeasureX/all-para-en.bmp", measure_pic::kPanelWidth, measure_pic::kPanelHeight),
    KeyedRight(42, "Data/PicResource/MeasureX/user-def-en.bmp", measure_pic::kPopupWidth, measure_pic::kPopupHeight),
    Keyed(43, "Data/PicResource/Measure/Statistic.bmp", measure_pic::kStatisticIconSize,
          measure_pic::kStatisticIconSize),
    KeyedRight(44, "Data/PicResource/MeasureX/Statistic_grep.bmp", measure_pic::kRowWidth, measure_pic::kRowHeight),
    KeyedRight(45, "Data/PicResource/MeasureX/Statistic_black.bmp", measure_pic::kRowWidth, measure_pic::kRowHeight),
    {kPictureCatalogEnd, "", 0, 0, kNoPictureKey, kNoPictureKey},
}};
// clang-format on

constexpr bool IdsAreRowNumbers()
{
    // Stops before the end row, whose id is the marker and not a row number.
    for (size_t row = 0; row < measure_pic::kCount; ++row)
        if (kCatalog[row].id != row)
            return false;
    return true;
}
// A row that is swapped, missing or given twice stops the build here; otherwise a lookup by index
// would quietly return another picture.
static_assert(IdsAreRowNumbers());

}  // namespace measure_pic_detail

// Indexed by picture id, ended by a kPictureCatalogEnd row; give .data() to ImageCache.
inline constexpr const std::array<PictureCatalogEntry, measure_pic::kCount + 1>& MeasurePicCatalog =
    measure_pic_detail::kCatalog;
