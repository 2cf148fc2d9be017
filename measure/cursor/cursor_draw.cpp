/*
 * Owns the pixel layer of the cursors and answers queries about the cursor readout. The layer is
 * one block of 32-bit pixels, allocated and zeroed at construction, and GetBuffer lends it out
 * whatever its argument. The queries only read the stored texts, rows and values.
 */
#include "measure/cursor/cursor_draw.h"

#include <algorithm>

#include "core/state/source_ids.h"
#include "framework/draw/image_cache.h"
#include "measure/cursor/cursor_pic_catalog.h"

namespace {

constexpr size_t kLayerPixels = static_cast<size_t>(Draw::kRows) * Draw::kColumns;
constexpr size_t kTimeRowTexts = 3;

CursorValueRecord FindOrUnset(const std::map<uint8_t, CursorValueRecord>& values, uint8_t source)
{
    // Looked up with find, so asking for an unknown source yields a default record and adds no
    // entry to the map.
    const auto found = values.find(source);
    return found != values.end() ? found->second : CursorValueRecord{};
}

}  // namespace

_cursor_draw::_cursor_draw(ImageCache& pictures, FontStore* fonts) : layer_(kLayerPixels, 0)
{
    pictures.SetCatalog(CursorPicCatalog.data());
    SetImageCache(&pictures);
    SetFontStore(fonts);
}

uint32_t* _cursor_draw::GetBuffer(int16_t) { return layer_.data(); }

std::string _cursor_draw::JoinReadoutTexts(bool hideTime) const
{
    std::string joined;
    for (size_t index = 0; index < readoutTexts_.size(); ++index) {
        // Hidden time texts keep their places: four texts a, b, c, d give "*,*,*,d,", with a comma
        // after the last one too.
        joined += hideTime && index < kTimeRowTexts ? std::string("*") : readoutTexts_[index];
        joined += ',';
    }
    return joined;
}

// Capped at 255, however many rows there are.
int _cursor_draw::GetReadoutRowCount() const { return static_cast<int>(std::min<size_t>(readoutRows_.size(), 255)); }

CursorValueRecord _cursor_draw::GetSourceTimeValues(uint8_t source) const
{
    return FindOrUnset(sourceTimeValues_, source);
}

CursorValueRecord _cursor_draw::GetSourceLevelValues(uint8_t source) const
{
    return FindOrUnset(sourceLevelValues_, source);
}

// Maps a source to an index from 0 to 4; callers must check for -1 before indexing with it.
int _cursor_draw::TraceCopyOf(int source)
{
    switch (source) {
    case source_id::kCh1:
        return 0;
    case source_id::kCh2:
        return 1;
    case source_id::kMath:
        return 2;
    case source_id::kRefA:
        return 3;
    case source_id::kRefB:
        return 4;
    default:
        return -1;
    }
}
