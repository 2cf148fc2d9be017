#pragma once
// _math_draw: the Math page's own 800 x 480 layer, for the formula keyboard's panel, and the
// short-lived line of a logic threshold, drawn on the screen drawer's layer. Main loop only,
// under _SysMutex, like every drawer.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/draw/draw.h"

class Clock;
class FontStore;
class ImageCache;
class keo_draw;

// Which threshold's line is requested.
namespace math_draw_popup {
inline constexpr uint16_t kThreshold1 = 2;
inline constexpr uint16_t kThreshold2 = 4;
}  // namespace math_draw_popup

// One threshold line: the source's position code and the threshold item (code offset + 100).
struct ThresholdLineSource {
    int position = 127;
    int threshold = 100;
};

// What the formula keyboard's panel shows: the title and the five row labels, the allowed
// keys, the key under the cursor and the formula being edited.
struct FormulaPanel {
    std::span<const std::u16string> labels;
    uint64_t keyMask = 0;
    uint8_t selectedKey = 0;
    std::string_view text;
};

// The screen row of a threshold line, with or without the zoom window.
int ThresholdLineRow(ThresholdLineSource source, bool zoom);

class _math_draw final : public Draw {
public:
    static constexpr int64_t kThresholdShownMs = 3500;
    static constexpr uint32_t kThresholdColour = 0xC70000;

    _math_draw(ImageCache& pictures, FontStore& fonts, Clock& clock);

    uint32_t* GetBuffer(int16_t layer) override;

    // 2 for Source1's line, 4 for Source2's; either restarts the time the line is shown.
    void SetThresholdPopup(uint16_t flag);
    uint16_t PopupFlags() const { return popupFlags_; }
    // Draws the requested line on `screen` while it is due, and forgets it afterwards.
    void DrawThresholdLine(keo_draw& screen, ThresholdLineSource source1, ThresholdLineSource source2, bool zoom);
    // Draws the formula keyboard on the own layer and puts it into the screen's frame, blended
    // when the menu is transparent.
    void DrawFormulaPanel(const FormulaPanel& panel, keo_draw& screen, bool transparent);
    // The width of a formula's text in the font the panel writes it with.
    int FormulaTextWidth(std::string_view text);
    // The region of the own layer that BlendRegion puts into a frame.
    void SetBlendRegion(int row, int col, int width, int height);
    // Mode 1 blends (pixels of the key colour leave the frame as it is); any other mode copies.
    void BlendRegion(uint32_t* frame, int mode) const;

private:
    Clock& clock_;
    uint16_t popupFlags_ = 0;
    int64_t lastStepMs_ = 0;
    int regionRow_ = 0;
    int regionCol_ = 0;
    int regionWidth_ = 0;
    int regionHeight_ = 0;
    std::vector<uint32_t> layer_;
};
