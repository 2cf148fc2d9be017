#pragma once
// The Math overlay's picture catalog, with its own ids, shared by scopeapp and the picture
// generator so that the two cannot differ. The formula keyboard's panel is its first picture.

#include "framework/draw/picture_catalog_entry.h"

namespace math_pic {
inline constexpr uint16_t kFormulaPanel = 0;
// From (100, 175) it covers the whole key table and the edit line.
inline constexpr uint16_t kFormulaPanelWidth = 430;
inline constexpr uint16_t kFormulaPanelHeight = 316;
}  // namespace math_pic

inline constexpr PictureCatalogEntry kMathPictures[] = {
    {math_pic::kFormulaPanel, "Data/PicResource/Math/FormulaPanel.bmp", math_pic::kFormulaPanelWidth,
     math_pic::kFormulaPanelHeight, kNoPictureKey, kNoPictureKey},
    {kPictureCatalogEnd, nullptr, 0, 0, kNoPictureKey, kNoPictureKey},
};
