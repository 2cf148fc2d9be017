// The formula keyboard's panel: the picture, its labels, the 48 keys coloured by the allowed-key
// mask and the selection, and the formula being edited.

#include <array>
#include <string>

#include "framework/draw/keo_draw.h"
#include "math/formula/formula_tokens.h"
#include "math/overlay/math_draw.h"
#include "math/overlay/math_picture_catalog.h"

namespace {

constexpr int kOwnLayer = 0;
constexpr int kScreenLayer = 1;
constexpr int kBlendMode = 1;
constexpr int kCopyMode = 0;
constexpr int kPanelRow = 100;
constexpr int kPanelCol = 175;
constexpr int kLabelCol = 183;
// Rows of labels 1 to 5; label 0 is the title.
constexpr std::array<int, 5> kLabelRows{172, 212, 278, 338, 372};
constexpr int kFirstKeyCol = 271;
constexpr int kEditRow = 133;
constexpr int kEditCol = 272;
constexpr int kNarrowFont = 1;
constexpr int kWideFont = 2;
constexpr uint32_t kLabelColour = 0xE6E6E6;
constexpr uint32_t kSelectedBox = 0x2F99FF;
constexpr uint32_t kKeyBox = 0x22252C;
// Both written as the keyboard has always drawn them, the first with a high byte.
constexpr uint32_t kKeyText = 0xFFFFE6E6;
constexpr uint32_t kDisabledText = 0x5555;

// One row of keys with consecutive token codes, `first` to `last` inclusive. `step` is the
// distance between the left edges of two keys, 2 more than the box width, which leaves the gap.
struct KeyRow {
    uint8_t first;
    uint8_t last;
    int boxRow;
    int textRow;
    int step;
    int width;
    int height;
};

// The rows cover codes 0 to 47 without a gap or overlap. A new token code needs a place here as
// well as in the token text table.
constexpr std::array<KeyRow, 8> kKeyRows{{
    {0, 1, 172, 176, 38, 36, 24},
    {2, 9, 212, 212, 38, 36, 16},
    {10, 17, 230, 230, 38, 36, 16},
    {18, 19, 248, 248, 38, 36, 16},
    {20, 31, 278, 280, 26, 24, 24},
    {32, 34, 304, 306, 26, 24, 24},
    {35, 45, 338, 340, 26, 24, 24},
    {46, 47, 372, 374, 26, 24, 24},
}};

}  // namespace

// Measures in the same narrow font size the panel draws with, so the width fits the edit line. The
// size stays set on this drawer afterwards.
int _math_draw::FormulaTextWidth(std::string_view text)
{
    SetFontSize(kNarrowFont);
    return TextWidth(kNarrowText, std::string(text).c_str());
}

void _math_draw::DrawFormulaPanel(const FormulaPanel& panel, keo_draw& screen, bool transparent)
{
    SetFontSize(kNarrowFont);
    SetWideFontSize(kWideFont);
    // The picture goes down first, because the labels, keys and text are painted over it on the
    // own layer.
    DrawPicture(kPanelRow, kPanelCol, math_pic::kFormulaPanel, kOwnLayer);
    // A label missing from the span is drawn as an empty text, so a short list is allowed.
    const auto label = [&panel](size_t i) { return i < panel.labels.size() ? panel.labels[i].c_str() : u""; };
    SetWideFontSize(1);
    DrawWideText(102, 180, label(0), kLabelColour, kOwnLayer);
    SetWideFontSize(0);
    DrawWideText(130, kLabelCol, label(0), kLabelColour, kOwnLayer);
    for (size_t i = 0; i < kLabelRows.size(); ++i)
        DrawWideText(kLabelRows[i], kLabelCol, label(i + 1), kLabelColour, kOwnLayer);
    if (panel.selectedKey > formula_token::kCount)
        return;
    for (const KeyRow& row : kKeyRows) {
        for (uint8_t key = row.first; key <= row.last; ++key) {
            const std::string_view text = TokenText(key);
            // Code 5 is the fourth key of the row starting at 2, so its column is 271 + 3 * 38 =
            // 385.
            const int col = kFirstKeyCol + (key - row.first) * row.step;
            // Bit n of the mask allows key n.
            const bool selectable = (panel.keyMask >> key & 1u) != 0;
            // The cursor on a key that is not allowed gets no highlight.
            const uint32_t box = selectable && key == panel.selectedKey ? kSelectedBox : kKeyBox;
            FillRect(row.boxRow, col, row.width, row.height, box, kOwnLayer);
            const int width = TextWidth(kNarrowText, std::string(text).c_str());
            // The text is centred in the step, not in the box: 10 wide in a step of 26, it starts
            // 8 to the right of the key's edge.
            DrawText(row.textRow, col + (row.step - width) / 2, std::string(text).c_str(),
                     selectable ? kKeyText : kDisabledText, kOwnLayer);
        }
    }
    // Copied to a string because a view need not end with NUL.
    DrawText(kEditRow, kEditCol, std::string(panel.text).c_str(), kLabelColour, kOwnLayer);
    // The catalog's size is the starting value for the size query.
    int width = math_pic::kFormulaPanelWidth;
    int height = math_pic::kFormulaPanelHeight;
    GetPictureSize(math_pic::kFormulaPanel, &width, &height);
    // The screen's frame is touched only now, when the own layer is complete, so it receives the
    // panel in one pass.
    SetBlendRegion(kPanelRow, kPanelCol, width, height);
    BlendRegion(screen.GetBuffer(kScreenLayer), transparent ? kBlendMode : kCopyMode);
}
