#pragma once
// The Math overlay's picture catalog, with its own ids, shared by scopeapp and the picture
// generator so that the two cannot differ. The formula keyboard's panel is its first picture.

#include "framework/draw/picture_catalog_entry.h"

inline constexpr PictureCatalogEntry kMathPictures[] = {
    {kPictureCatalogEnd, nullptr, 0, 0, kNoPictureKey, kNoPictureKey},
};
