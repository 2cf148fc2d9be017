// The decode file's name keyboard as the overlay draws it: the typed name over two rows of
// twenty keys, the key under the cursor filled.

#include "framework/draw/keo_draw.h"
#include "trigger/page/trigger_page.h"

namespace {

constexpr int kLayer = 1;
constexpr int kNameFont = 3;
constexpr int kKeyFont = 1;
constexpr uint32_t kPanelColour = 0x000000;
constexpr uint32_t kEdgeColour = 0x4C4C4C;
constexpr uint32_t kTextColour = 0xE6E6E6;
constexpr uint32_t kCursorKeyColour = 0x86741C;
constexpr int kPanelRow = 130;
constexpr int kPanelColumn = 90;
constexpr int kPanelWidth = 560;
constexpr int kPanelHeight = 150;
constexpr int kEditRow = 145;
constexpr int kEditColumn = 105;
constexpr int kEditWidth = 530;
constexpr int kEditHeight = 32;
constexpr int kNameRow = 151;
constexpr int kNameColumn = 115;
constexpr int kKeysPerRow = 20;
// One entry for each row of keys: the 40 keys at 20 to a row index this array with 0 and 1, so
// more keys would need another entry.
constexpr int kKeyRows[] = {200, 235};
constexpr int kFirstKeyColumn = 105;
// Two pixels remain between keys. The last key of a row ends at 105 + 19 * 27 + 25 = 643, inside
// the panel's right edge at 650.
constexpr int kKeyPitch = 27;
constexpr int kKeyWidth = 25;
constexpr int kKeyHeight = 30;
constexpr int kLabelDrop = 5;

}  // namespace

// Paints from back to front: the panel, its edges, the typed name, then the keys. It only reads
// the keyboard's state and does not test whether the keyboard is open.
void TaskForTrigger::DrawFileNameKeyboard()
{
    keo_draw& drawer = services_.drawer;
    drawer.SelectFont(kNameFont);
    drawer.FillRect(kPanelRow, kPanelColumn, kPanelWidth, kPanelHeight, kPanelColour, kLayer);
    drawer.DrawRect(kPanelRow, kPanelColumn, kPanelWidth, kPanelHeight, kEdgeColour, kLayer);
    drawer.DrawRect(kEditRow, kEditColumn, kEditWidth, kEditHeight, kEdgeColour, kLayer);
    drawer.DrawText(kNameRow, kNameColumn, nameKeyboard_.Typed().c_str(), kTextColour, kLayer);
    drawer.SelectFont(kKeyFont);
    for (int key = 0; key < kNameKeys; ++key) {
        // Key 27, for example, falls in the second row at 235, in column 105 + 7 * 27 = 294.
        const int row = kKeyRows[key / kKeysPerRow];
        const int column = kFirstKeyColumn + (key % kKeysPerRow) * kKeyPitch;
        drawer.FillRect(row, column, kKeyWidth, kKeyHeight, key == nameKeyboard_.Cursor() ? kCursorKeyColour : kEdgeColour,
                        kLayer);
        // The copy supplies a terminator. A character's label is a one-character view into the
        // whole key string, so its raw pointer would print all the characters after it too.
        const std::string label(NameKeyLabel(key));
        // Centres the label: one 7 pixels wide starts (25 - 7) / 2 = 9 pixels into the key.
        const int labelColumn = column + (kKeyWidth - drawer.TextWidth(Draw::kNarrowText, label.c_str())) / 2;
        drawer.DrawText(row + kLabelDrop, labelColumn, label.c_str(), kTextColour, kLayer);
    }
}
