// The Measure overlay's two panels: all 36 items of the master source, and the pop-up that
// picks the user-defined items.

#include <algorithm>
#include <array>
#include <string>

#include "measure/draw/measure_draw.h"
#include "measure/draw/measure_pic_catalog.h"
#include "measure/draw/measure_value_text.h"
#include "measure/engine/measure_bank.h"

namespace {

// Items fill the grid row by row, so rows times columns must cover item::kCount.
constexpr int kGridRows = 9;
constexpr int kGridColumns = 4;

constexpr int kPanelColumn = 70;
constexpr int kPanelRowHigh = 38;
constexpr int kPanelRowLow = 83;
// Cell offsets count from the panel's top left corner, so the whole grid moves with the panel.
constexpr std::array<int, kGridRows> kPanelCellRows{6, 28, 49, 75, 98, 119, 141, 167, 188};
constexpr std::array<int, kGridColumns> kPanelCellColumns{42, 178, 315, 451};
// Band tops relative to the panel's row, and band heights.
constexpr std::array<int, 6> kPanelBands{3, 65, 72, 87, 164, 41};
// A screen column, unlike the cell columns above, so it does not follow kPanelColumn.
constexpr int kPanelTitleColumn = 80;
constexpr int kPanelValueOffset = 55;

constexpr int kPopupRow = 83;
constexpr int kPopupColumn = 175;
constexpr std::array<int, kGridRows> kPopupCellRows{25, 50, 75, 103, 128, 153, 178, 206, 231};
constexpr std::array<int, kGridColumns> kPopupCellColumns{37, 128, 219, 310};
// Pairs of top and height as in kPanelBands, but the tops are already screen rows and are passed
// on without an added base.
constexpr std::array<int, 6> kPopupBands{109, 71, 187, 96, 290, 46};
constexpr int kPopupTitleColumn = 185;
constexpr int kCellWidth = 89;
constexpr int kCellHeight = 24;
constexpr int kIconRow = 348;
constexpr int kIconColumn = 180;
constexpr int kDescriptionColumn = 260;
constexpr int kDescriptionWidth = 315;

// Indexed by channel slot; slot 2 has an empty name, so Math stays at index 3.
constexpr std::array<const char*, 4> kSourceNames{"CH1", "CH2", "", "Math"};

// Item 14 is in grid row 14 / 4 = 3 and grid column 14 % 4 = 2, which in the large panel means
// offsets 75 and 315.
int CellRow(const std::array<int, kGridRows>& rows, int id) { return rows[static_cast<size_t>(id / kGridColumns)]; }
int CellColumn(const std::array<int, kGridColumns>& columns, int id)
{
    return columns[static_cast<size_t>(id % kGridColumns)];
}

}  // namespace

// Draws the three group titles, each centred in its band. The tops in bands must be screen rows,
// so the caller adds the panel's row first where needed.
void _measure_draw::DrawGroupTitles(const MeasureScene& scene, int column, const std::array<int, 6>& bands)
{
    // The font is set before TextWidth is called, so that the measured width is that of the text
    // drawn.
    SetWideFontSize(0);
    for (size_t group = 0; group < 3; ++group) {
        const char16_t* title = scene.texts->extras[measure_extra::kGroupTitle1 + group].c_str();
        const int top = bands[2 * group];
        const int height = bands[2 * group + 1];
        // The row is the lower end of a title running upwards. A title 41 long in a band of 65
        // starts 53 below the top and ends 12 below it, leaving 12 free at both ends.
        DrawWideTextSolid(top + (TextWidth(kWideText, title) + height) / 2, column, title, measure_colour::kValue, 0);
    }
}

void _measure_draw::DrawAllPara(const MeasureScene& scene)
{
    const int base = scene.panelLow ? kPanelRowLow : kPanelRowHigh;
    StartWindow(scene, measure_pic::kAllParaPanel, base, kPanelColumn, scene.blend);
    std::array<int, 6> bands = kPanelBands;
    // Only the even entries are moved, as the odd ones are heights.
    for (size_t group = 0; group < 3; ++group)
        bands[2 * group] += base;
    DrawGroupTitles(scene, kPanelTitleColumn, bands);

    const uint32_t colour = MeasureSourceColour(scene.master);
    const int unitKind = scene.channels[Slot(scene.master)].unitKind;
    for (int id = 0; id < item::kCount; ++id) {
        // With the panel low, item 14 lands at row 83 + 75 = 158 and column 70 + 315 = 385, and
        // its value 55 columns further at 440.
        const int row = base + CellRow(kPanelCellRows, id);
        const int column = kPanelColumn + CellColumn(kPanelCellColumns, id);
        SetWideFontSize(0);
        DrawWideText(row - 2, column, scene.texts->names[static_cast<size_t>(id)].c_str(), colour, 0);
        ScaledValue value;
        // An item without a value still gets its cell, filled with dashes.
        const std::string text = GetMeasureScaled(*scene.engine, scene.master, id, &value) == 0
                                     ? FormatMeasureValue(" ", id, value, unitKind)
                                     : std::string(" ---");
        SetFontSize(3);
        DrawText(row, column + kPanelValueOffset, text.c_str(), measure_colour::kValue, 0);
    }
    ComposeWindow(Frame(scene), scene.blend ? 1 : 0);
}

void _measure_draw::DrawUserSelect(const MeasureScene& scene)
{
    StartWindow(scene, measure_pic::kUserSelectPopup, kPopupRow, kPopupColumn, scene.blend);
    DrawGroupTitles(scene, kPopupTitleColumn, kPopupBands);

    SetWideFontSize(1);
    SetFontSize(4);
    int end = DrawWideText(85, 180, scene.texts->extras[measure_extra::kPopupHeading].c_str(),
                           measure_colour::kWhite, 0);
    // The tail starts 10 columns after the heading; the lower limit keeps it from starting left of
    // column 190 if the heading's end comes back smaller.
    end = DrawWideText(85, std::max(end, 180) + 10, scene.texts->extras[measure_extra::kPopupHeadingTail].c_str(),
                       measure_colour::kHighlight, 0);
    const std::string source = std::string(": ") + kSourceNames[Slot(scene.master) % kSourceNames.size()];
    DrawText(87, std::max(end, 190), source.c_str(), measure_colour::kHighlight, 0);

    // An invalid choice becomes item 0, since the number indexes the cells, the icon and the
    // description below.
    const int highlighted = IsItem(scene.highlighted) ? scene.highlighted : 0;
    const int hRow = kPopupRow + CellRow(kPopupCellRows, highlighted);
    const int hColumn = kPopupColumn + CellColumn(kPopupCellColumns, highlighted);
    // Filled before the names are drawn, so that the highlighted item's name stays readable on
    // top.
    FillRect(hRow, hColumn, kCellWidth, kCellHeight, measure_colour::kHighlight, 0);
    DrawRect(hRow, hColumn, kCellWidth, kCellHeight, measure_colour::kHighlight, 0);

    const int master = static_cast<int>(Slot(scene.master));
    const int slave = static_cast<int>(Slot(scene.slave));
    const uint32_t masterColour = MeasureSourceColour(scene.master);
    for (int id = 0; id < item::kCount; ++id) {
        const int cellRow = CellRow(kPopupCellRows, id);
        const int cellColumn = CellColumn(kPopupCellColumns, id);
        const char16_t* name = scene.texts->names[static_cast<size_t>(id)].c_str();
        // Half the text width is taken from the cell's middle: in the first cell that is 37 + 175
        // + 44 = 256, so a name 60 wide starts at 226.
        const int column = cellColumn + kPopupColumn + kCellWidth / 2 - TextWidth(kWideText, name) / 2;
        DrawWideText(cellRow + 85, column, name, measure_colour::kValue, 0);
        // Items with a slot for this master and slave get a frame, and their name is drawn again
        // over the plain one in the master's colour.
        if (FindUserSlot(*scene.slots, id, master, slave) >= 0) {
            DrawRect(cellRow + kPopupRow, cellColumn + kPopupColumn, kCellWidth, kCellHeight, masterColour, 0);
            DrawWideText(cellRow + 85, column, name, masterColour, 0);
        }
    }

    // The item number serves as the picture id, so the catalog must hold the item icons at those
    // ids, in item order.
    DrawPicture(kIconRow, kIconColumn, static_cast<uint32_t>(highlighted), 0);
    const char16_t* description = scene.texts->descriptions[static_cast<size_t>(highlighted)].c_str();
    const int width = TextWidth(kWideText, description);
    // Longer text starts higher to make room for its wrapped lines: from 630 wide at row 343, from
    // 315 to 629 at row 353, and shorter text at row 363.
    const int row = width > 2 * kDescriptionWidth - 1 ? 343 : width >= kDescriptionWidth ? 353 : 363;
    DrawWideTextWrapped(row, kDescriptionColumn, description, kDescriptionWidth, measure_colour::kValue, 0);

    // The composition must cover the pop-up and not the icon, so the window is given by the
    // pop-up's picture and place.
    SetWindowToPicture(measure_pic::kUserSelectPopup, kPopupRow, kPopupColumn);
    ComposeWindow(Frame(scene), scene.blend ? 1 : 0);
}
