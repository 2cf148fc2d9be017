// The Measure overlay's indicator lines: where the item chosen for the indicator was measured
// on the master's trace, drawn straight into the screen.

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "framework/draw/keo_draw.h"
#include "measure/draw/measure_draw.h"
#include "measure/draw/measure_value_text.h"
#include "measure/engine/measure_bank.h"
#include "measure/engine/measure_overlay_access.h"

namespace {

constexpr int kScreenLayer = 1;
// The grid limits are inclusive: a marker exactly on column 50 or 750, or on row 33 or 433, is
// still drawn.
constexpr int kGridLeft = 50;
constexpr int kGridRight = 750;
constexpr int kGridTop = 33;
constexpr int kGridBottom = 433;
constexpr int kZoomLowShift = 3;
constexpr int kAreaInset = 2;
constexpr int kMostColumn = 32767;
// Indexed by the low byte of a ScaledValue's code; the order must match those prefix indexes.
constexpr std::array<double, 5> kPrefixVolts{1e-6, 1e-3, 1.0, 1e3, 1e6};

// The row of 0 V at position code 127, and the height of one vertical division in pixels.
struct RowScale {
    int centre;
    int pixelsPerDiv;
};

RowScale RowScaleOf(MeasureDisplayMode mode, ChannelIndex channel)
{
    switch (mode) {
    case MeasureDisplayMode::kMultiScopeSplit:
        // In the split display CH1 and CH2 each have their own half; another channel stays centred
        // at 233 but keeps the halved scale of 25 pixels.
        return {channel == ChannelIndex::kCh1 ? 133 : channel == ChannelIndex::kCh2 ? 341 : 233, 25};
    case MeasureDisplayMode::kXy:
        return {93, 15};
    case MeasureDisplayMode::kZoom:
        return {306, 35};
    default:
        return {233, 50};
    }
}

struct RowSpan {
    int first;
    int last;
};

// First and last row of a vertical line, chosen to fit the trace area of the display mode. In the
// split display a channel other than CH2 gets the upper half.
RowSpan TimeLineRows(MeasureDisplayMode mode, ChannelIndex channel)
{
    switch (mode) {
    case MeasureDisplayMode::kMultiScopeSplit:
        return channel == ChannelIndex::kCh2 ? RowSpan{252, 433} : RowSpan{33, 228};
    case MeasureDisplayMode::kZoom:
        return {166, 445};
    case MeasureDisplayMode::kXy:
        return {34, 152};
    default:
        return {kGridTop, kGridBottom};
    }
}

// The screen column of sample `index` of a channel's last run; nothing for a missing edge.
std::optional<int> ColumnOf(const MeasureEngine& engine, ChannelIndex ch, uint16_t index)
{
    if (index == kNoIndex)
        return std::nullopt;
    // The sample offset is rounded up before the start of the data and the grid edge are added. At
    // 0.5 pixels per sample, index 101 gives 50.5, so 51; with the first data pixel at 0 the
    // column is 101.
    const double column = std::ceil(static_cast<double>(GetPixelsPerSample(engine, ch)) * index) +
                          GetFirstDataPixel(engine, ch) + kGridLeft;
    // Tested while still a double, before the cast to int. A column that passes may still lie
    // outside the grid; DrawTimeMarkers drops it.
    if (column > kMostColumn)
        return std::nullopt;
    return static_cast<int>(column);
}

std::optional<uint16_t> First(uint16_t count, const std::array<uint16_t, kMostEdgesOneWay>& list)
{
    return count > 0 ? std::optional<uint16_t>(list[0]) : std::nullopt;
}

std::optional<uint16_t> Last(uint16_t count, const std::array<uint16_t, kMostEdgesOneWay>& list)
{
    // The count is limited to the list's size, so a larger count reads the last stored edge and
    // not past the array.
    return count > 0 ? std::optional<uint16_t>(list[std::min<size_t>(count, list.size()) - 1]) : std::nullopt;
}

}  // namespace

// Rows grow downwards, so volts are subtracted. In normal mode at 1 V per division and position
// 127, 1.25 V is 62.5 pixels, cut to 62, giving row 233 - 62 = 171. With position 77 the offset is
// 100 and the row 271.
int _measure_draw::ValueToRow(const MeasureScene& scene, const ScaledValue& value, ChannelIndex channel)
{
    const RowScale scale = RowScaleOf(scene.mode, channel);
    const MeasureChannelView& view = scene.channels[std::min<size_t>(Slot(channel), kEngineChannels - 1)];
    // One code is two pixels at 50 pixels per division and scales with it. Multiplying before
    // dividing matters: at 15 pixels per division, 10 codes give 300 / 50 = 6.
    const int offset = 2 * (127 - view.position) * scale.pixelsPerDiv / 50;
    const size_t prefix = value.code & 0xFF;
    // A prefix outside the table counts as 0 V, which puts the line on the channel's zero row.
    const double volts = value.value * (prefix < kPrefixVolts.size() ? kPrefixVolts[prefix] : 0.0);
    // A scale of zero or less falls back to 1 V per pixel, so the division below cannot be by
    // zero.
    const double voltsPerPixel = view.voltsPerDiv > 0.0 ? view.voltsPerDiv / scale.pixelsPerDiv : 1.0;
    return scale.centre + offset - static_cast<int>(std::trunc(volts / voltsPerPixel));
}

void _measure_draw::DrawTimeMarkers(const MeasureScene& scene, int column1, int column2, ChannelIndex channel)
{
    if (scene.screen == nullptr)
        return;
    const RowSpan rows = TimeLineRows(scene.mode, channel);
    // Each column is tested by itself, so callers pass -1 when they want a single line.
    for (const int column : {column1, column2})
        if (column >= kGridLeft && column <= kGridRight)
            scene.screen->DrawLine(rows.first, column, rows.last, column, MeasureSourceColour(channel), kScreenLayer);
}

void _measure_draw::DrawLevelMarkers(const MeasureScene& scene, int row1, int row2, ChannelIndex channel)
{
    if (scene.screen == nullptr)
        return;
    // Unlike the time markers, level lines use the full grid limits in each display mode; -1 again
    // means no line.
    for (const int row : {row1, row2})
        if (row >= kGridTop && row <= kGridBottom)
            scene.screen->DrawLine(row, kGridLeft, row, kGridRight, MeasureSourceColour(channel), kScreenLayer);
}

// Draws the levels or edges from which the chosen item follows. The lambdas hold the rules for
// missing data, and the switch only says which levels or edges belong to an item. Lines go
// straight to the screen, with no window to compose.
void _measure_draw::DrawIndicator(const MeasureScene& scene)
{
    const ChannelIndex master = scene.master;
    const ChannelIndex slave = scene.slave;
    const int id = scene.indicatorItem;
    // IsEngineChannel has to come before the lookup, since the slot indexes the channels array.
    if (scene.screen == nullptr || !IsEngineChannel(master) || !scene.channels[Slot(master)].shown || !IsItem(id))
        return;
    const MeasureEngine& engine = *scene.engine;
    const bool zoom = scene.mode == MeasureDisplayMode::kZoom;
    const bool slaveShown = IsEngineChannel(slave) && scene.channels[Slot(slave)].shown;

    const auto level = [&](int item, bool lowInZoom) {
        ScaledValue value;
        // A nonzero result means there is no value to place, so no line is drawn.
        if (GetMeasureScaled(engine, master, item, &value) != 0)
            return;
        // In zoom mode the lines of low levels are moved 3 rows down.
        const int row = ValueToRow(scene, value, master) + (lowInZoom && zoom ? kZoomLowShift : 0);
        DrawLevelMarkers(scene, row, -1, master);
    };
    const auto line = [&](ChannelIndex ch, std::optional<uint16_t> index) {
        if (!index)
            return;
        if (const std::optional<int> column = ColumnOf(engine, ch, *index))
            DrawTimeMarkers(scene, *column, -1, ch);
    };
    const auto pair = [&](std::optional<uint16_t> a, std::optional<uint16_t> b) {
        // Both ends or neither: a lone line would not show an interval.
        if (a && b && *a != kNoIndex && *b != kNoIndex) {
            line(master, a);
            line(master, b);
        }
    };
    const auto twoSource = [&](std::optional<uint16_t> ofMaster, std::optional<uint16_t> ofSlave) {
        // The slave must be on screen and the master edge present. A missing slave edge still
        // leaves the master's line.
        if (!slaveShown || !ofMaster)
            return;
        line(master, ofMaster);
        line(slave, ofSlave);
    };

    const EdgeGroup* group = GetEdgeGroup(engine, master);
    // Reads the index of the nth recorded edge; the records serve the period, width and duty items
    // below.
    const auto edge = [&](size_t n) { return group->records[n].index; };
    const bool firstRises = group->records[0].direction == kRising;
    CrossingRecord crossings;
    CopyCrossings(crossings, engine, master);
    CrossingRecord slaveCrossings;
    CopyCrossings(slaveCrossings, engine, slave);
    EdgeLists lists;
    CopyEdgeLists(lists, engine, master);
    EdgeLists slaveLists;
    CopyEdgeLists(slaveLists, engine, slave);

    switch (id) {
    case item::kMax:
    case item::kHigh:
    case item::kMiddle:
    case item::kMean:
    case item::kRms:
    case item::kAcRms:
        level(id, false);
        break;
    case item::kMin:
    case item::kLow:
        level(id, true);
        break;
    case item::kAmpl:
        // An amplitude is shown by the two levels it is the difference of, not by a level of its
        // own.
        level(item::kHigh, false);
        level(item::kLow, true);
        break;
    case item::kPkPk:
        level(item::kMax, false);
        level(item::kMin, true);
        break;
    case item::kOverSht:
        level(item::kMax, false);
        level(item::kHigh, false);
        break;
    case item::kPersht:
        level(item::kLow, false);
        level(item::kMin, false);
        break;
    case item::kCycMean:
    case item::kCycRms:
        level(id, false);
        // Edges 0 and 2 run in the same direction when edges alternate, so they enclose one cycle.
        pair(edge(0), edge(2));
        break;
    case item::kPeriod:
    case item::kFreq:
    case item::kCycArea:
        pair(edge(0), edge(2));
        break;
    case item::kRise:
        pair(crossings.risingLower, crossings.risingUpper);
        break;
    case item::kFall:
        pair(crossings.fallingLower, crossings.fallingUpper);
        break;
    case item::kPwidth:
    case item::kPduty:
        // If the first edge rises, the high part lies between edges 0 and 1. If it falls, as in
        // fall, rise, fall, the high part lies between edges 1 and 2. The negative width below
        // swaps the two cases.
        firstRises ? pair(edge(0), edge(1)) : pair(edge(1), edge(2));
        break;
    case item::kNwidth:
    case item::kNduty:
        firstRises ? pair(edge(1), edge(2)) : pair(edge(0), edge(1));
        break;
    case item::kRiseDelay:
    case item::kPhase:
        // kNoIndex is turned into an empty optional because twoSource tests only for presence.
        // Passed on as an index, it would leave the slave's line standing alone.
        twoSource(crossings.risingEdge != kNoIndex ? std::optional<uint16_t>(crossings.risingEdge) : std::nullopt,
                  engine.delayPairs.rising);
        break;
    case item::kFallDelay:
        twoSource(crossings.fallingEdge != kNoIndex ? std::optional<uint16_t>(crossings.fallingEdge) : std::nullopt,
                  engine.delayPairs.falling);
        break;
    case item::kFrfr:
        // In this and the next seven cases the master gives its first edge, while the slave gives
        // its first or last one.
        twoSource(First(lists.risingCount, lists.rising), First(slaveLists.risingCount, slaveLists.rising));
        break;
    case item::kFrff:
        twoSource(First(lists.risingCount, lists.rising), First(slaveLists.fallingCount, slaveLists.falling));
        break;
    case item::kFffr:
        twoSource(First(lists.fallingCount, lists.falling), First(slaveLists.risingCount, slaveLists.rising));
        break;
    case item::kFfff:
        twoSource(First(lists.fallingCount, lists.falling), First(slaveLists.fallingCount, slaveLists.falling));
        break;
    case item::kFrlf:
        twoSource(First(lists.risingCount, lists.rising), Last(slaveLists.fallingCount, slaveLists.falling));
        break;
    case item::kFrlr:
        twoSource(First(lists.risingCount, lists.rising), Last(slaveLists.risingCount, slaveLists.rising));
        break;
    case item::kFflr:
        twoSource(First(lists.fallingCount, lists.falling), Last(slaveLists.risingCount, slaveLists.rising));
        break;
    case item::kFflf:
        twoSource(First(lists.fallingCount, lists.falling), Last(slaveLists.fallingCount, slaveLists.falling));
        break;
    case item::kArea: {
        // The window columns count from the grid's left edge and may come in either order. Columns
        // 200 and 100 give lines at 152 and 248, two pixels inside the window; without a window
        // the lines stand at 52 and 748.
        const int lo = std::min(engine.windowColumns[0], engine.windowColumns[1]) + kGridLeft + kAreaInset;
        const int hi = std::max(engine.windowColumns[0], engine.windowColumns[1]) + kGridLeft - kAreaInset;
        if (scene.windowOn)
            DrawTimeMarkers(scene, lo, hi, master);
        else
            DrawTimeMarkers(scene, kGridLeft + kAreaInset, kGridRight - kAreaInset, master);
        break;
    }
    case item::kPulse:
        // The edge lists can hold edges even when the item has no valid result, so validity is
        // asked first.
        if (ValidInUse(engine, master, item::kPulse))
            pair(First(lists.risingCount, lists.rising), Last(lists.fallingCount, lists.falling));
        break;
    default:
        break;
    }
}
