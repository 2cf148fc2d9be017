// The Measure overlay's readouts: the DVM, the value lines of the user slots and their
// statistics table.

#include <array>
#include <cstdio>
#include <string>

#include "framework/draw/keo_draw.h"
#include "framework/menu/sys_tools.h"
#include "measure/draw/measure_draw.h"
#include "measure/draw/measure_pic_catalog.h"
#include "measure/draw/measure_value_text.h"
#include "measure/engine/measure_dvm.h"
#include "measure/engine/measure_statistics.h"

namespace {

// Indexed by the DVM mode, so the order has to follow the mode numbers, and there has to be a
// label for each mode below dvm_mode::kCount, the bound DrawDvm checks.
constexpr std::array<const char*, 3> kDvmLabels{"DC: ", "DC+AC RMS: ", "AC RMS:"};
constexpr int kDvmColumn = 55;
constexpr int kScreenLayer = 1;
// kScreenLayer with bit 15 added; the big DVM number is drawn with this one and its label with the
// plain layer.
constexpr int kBlendedScreenLayer = 0x8001;

constexpr int kValueLineRow = 405;
constexpr int kValueLineFirstColumn = 50;
constexpr int kValueLineStep = 145;

// The table is anchored at its bottom and grows upwards. With three used slots the header is at
// 429 - 18 * 4 = 357 and the rows are at 375, 393 and 411, the last one ending at 429. The row
// height has to stay equal to the height of the band pictures.
constexpr int kStatBottom = 429;
constexpr int kStatRowHeight = 18;
constexpr int kStatColumn = 54;
constexpr int kStatNameCentre = 108;
// Centres of the figure columns, shared by the header and the rows so that they line up: 203, 285,
// 367, 449, 531 and 613.
constexpr int kStatFirstCentre = 203;
constexpr int kStatCentreStep = 82;
// The badge picture's 10 pixels and one of space.
constexpr int kBadgeAllowance = 11;

std::string StatFigure(int item, const ScaledValue& value, int unitKind)
{
    return FormatMeasureValue("", item, value, unitKind);
}

}  // namespace

// Draws nothing for a source other than 0 or 1 or for a mode out of range, since both are used as
// array indices below.
void _measure_draw::DrawDvm(const MeasureScene& scene, int source, int mode, int row)
{
    if (scene.screen == nullptr || source < 0 || source > 1 || mode < 0 || mode >= dvm_mode::kCount)
        return;
    keo_draw& screen = *scene.screen;
    screen.SetFontSize(7);
    const int end = screen.DrawText(row, kDvmColumn, kDvmLabels[static_cast<size_t>(mode)],
                                    keo_draw::SourceColor(source), kScreenLayer);
    ScaledValue value;
    // These stand when GetDvmValue returns anything but 0: dashes without a unit, so that a failed
    // reading is never shown as a number.
    std::string number = "---";
    std::string unit;
    if (GetDvmValue(*scene.engine, source, mode, &value) == 0) {
        number = FormatDvmNumber(value.value);
        // Only the low byte of the code, the prefix, is used; the unit itself comes from the
        // channel's setting. A null text is replaced because a std::string cannot be built from
        // one.
        const char* text = SysTools::UnitText(scene.channels[static_cast<size_t>(source)].unitKind, value.code & 0xFF);
        unit = text != nullptr ? text : "";
    }
    // The number starts 5 pixels after the label, or after the label's own start if DrawText
    // returned a column left of it.
    screen.DrawBigNumber(row - 1, std::max(end, kDvmColumn) + 5, number.c_str(), unit.c_str(), measure_colour::kValue,
                         kBlendedScreenLayer);
}

// Draws one line of readouts, packed to the left: x moves on only after a slot is drawn, so an
// unused slot leaves no gap. The third one drawn is at 50 + 2 * 145 = 340, whichever slot it comes
// from.
void _measure_draw::DrawUserValues(const MeasureScene& scene)
{
    if (scene.screen == nullptr)
        return;
    keo_draw& screen = *scene.screen;
    int x = kValueLineFirstColumn;
    for (int slot = 0; slot < kUserSlots; ++slot) {
        if (!scene.slots->Used(slot))
            continue;
        const int id = scene.slots->items[static_cast<size_t>(slot)];
        // The id indexes the name table next, so an invalid one has to be skipped first.
        if (!IsItem(id))
            continue;
        const auto master = static_cast<ChannelIndex>(scene.slots->Master(slot));
        const uint32_t colour = MeasureSourceColour(master);
        screen.SetWideFontSize(0);
        int end = screen.DrawWideText(kValueLineRow, x, scene.texts->names[static_cast<size_t>(id)].c_str(), colour,
                                      kScreenLayer);
        // Each draw returns the column where it ended and the next one starts there: name, master
        // badge, slave badge for a two-source item, then the value.
        end = DrawBadge(scene, master, kValueLineRow + 3, std::max(end, x));
        if (IsTwoSourceItem(id))
            end = DrawBadge(scene, static_cast<ChannelIndex>(scene.slots->Slave(slot)), kValueLineRow + 3, end);
        MeasureStatRecord record;
        // The record is fetched by slot number, not by the position on screen.
        CopyStatRecord(&record, *scene.engine, slot);
        // The unit is the master's, also for an item with two sources.
        const std::string text = record.state == kSlotValid
                                     ? FormatMeasureValue(": ", id, record.scaled[0],
                                                          scene.channels[Slot(master)].unitKind)
                                     : std::string(": ---");
        screen.SetFontSize(2);
        screen.DrawText(kValueLineRow + 2, end, text.c_str(), colour, kScreenLayer);
        x += kValueLineStep;
    }
}

void _measure_draw::DrawStatistics(const MeasureScene& scene)
{
    // The used slots are counted first because the header's row depends on how many rows come
    // below it.
    int used = 0;
    for (int slot = 0; slot < kUserSlots; ++slot)
        used += scene.slots->Used(slot) ? 1 : 0;
    if (used == 0)
        return;
    const int headerRow = kStatBottom - kStatRowHeight * (used + 1);
    // The header takes the even band, so the first row, which is odd, contrasts with it.
    StartWindow(scene, measure_pic::kStatEvenRow, headerRow, kStatColumn, scene.blend);
    SetWideFontSize(0);
    SetFontSize(3);
    const char16_t* header = scene.texts->extras[measure_extra::kStatisticsHeader].c_str();
    DrawWideText(headerRow, kStatNameCentre - TextWidth(kWideText, header) / 2, header, measure_colour::kValue, 0);
    for (size_t k = 0; k < scene.texts->statNames.size(); ++k) {
        const char16_t* name = scene.texts->statNames[k].c_str();
        const int centre = kStatFirstCentre + kStatCentreStep * static_cast<int>(k);
        DrawWideText(headerRow, centre - TextWidth(kWideText, name) / 2, name, measure_colour::kValue, 0);
    }
    // The header has to be composed before the loop, since DrawStatRow starts a window of its own
    // for each row.
    ComposeWindow(Frame(scene), scene.blend ? 1 : 0);

    int j = 0;
    for (int slot = 0; slot < kUserSlots; ++slot) {
        if (!scene.slots->Used(slot))
            continue;
        // Numbers the used slots from 1, for the position and the band. A used slot with an
        // invalid item still takes its number, and DrawStatRow leaves its row undrawn.
        ++j;
        const uint16_t band = j % 2 == 0 ? measure_pic::kStatEvenRow : measure_pic::kStatOddRow;
        DrawStatRow(scene, slot, kStatBottom - kStatRowHeight * (used - j + 1), band);
    }
}

void _measure_draw::DrawStatRow(const MeasureScene& scene, int slot, int row, uint16_t band)
{
    const int id = scene.slots->items[static_cast<size_t>(slot)];
    if (!IsItem(id))
        return;
    const auto master = static_cast<ChannelIndex>(scene.slots->Master(slot));
    const bool two = IsTwoSourceItem(id);
    StartWindow(scene, band, row, kStatColumn, scene.blend);
    SetWideFontSize(0);
    SetFontSize(3);
    const char16_t* name = scene.texts->names[static_cast<size_t>(id)].c_str();
    // Name and badges are centred as one group. A 40 pixel name with two badges is 40 + 22 = 62
    // wide and starts at 108 - 31 = 77.
    const int width = TextWidth(kWideText, name) + (two ? 2 : 1) * kBadgeAllowance;
    const int nameEnd = DrawWideText(row, kStatNameCentre - width / 2, name, MeasureSourceColour(master), 0);
    const int badgeColumn = std::max(nameEnd, 0);
    DrawBadge(scene, master, row + 3, badgeColumn);
    if (two)
        DrawBadge(scene, static_cast<ChannelIndex>(scene.slots->Slave(slot)), row + 3, badgeColumn + kBadgeAllowance);

    MeasureStatRecord record;
    CopyStatRecord(&record, *scene.engine, slot);
    // A valid slot without any counted result has no statistics yet, so it shows dashes too.
    const bool shown = record.state == kSlotValid && record.count > 0;
    const int unitKind = scene.channels[Slot(master)].unitKind;
    // Five scaled values and then the count, in the order of the columns; the count is printed as
    // a plain integer without a unit.
    std::array<std::string, 6> figures;
    for (size_t k = 0; k < 5; ++k)
        figures[k] = shown ? StatFigure(id, record.scaled[k], unitKind) : "---";
    figures[5] = shown ? std::to_string(record.count) : "---";
    for (size_t k = 0; k < figures.size(); ++k) {
        const int centre = kStatFirstCentre + kStatCentreStep * static_cast<int>(k);
        DrawText(row + 1, centre - TextWidth(kNarrowText, figures[k].c_str()) / 2, figures[k].c_str(),
                 measure_colour::kValue, 0);
    }
    SetWindowToPicture(band, row, kStatColumn);
    ComposeWindow(Frame(scene), scene.blend ? 1 : 0);
}
