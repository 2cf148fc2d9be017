// The Trigger page's overlay: the decoded bus as a line of labelled segments under the
// traces, the event table, the file-name keyboard or the overwrite question, the open bus
// editors and the number keyboard.

#include <algorithm>
#include <span>

#include "acquisition/horizontal/xsystem.h"
#include "acquisition/capture/dso_core.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "trigger/decode/bus_labels.h"
#include "trigger/decode/bus_line_draw.h"
#include "trigger/decode/bus_line_scale.h"
#include "trigger/page/trigger_page.h"

namespace {

namespace item = trigger_item;
namespace type = trigger_type;

constexpr int kLayer = 1;
constexpr uint32_t kBusMarkerPicture = 186;
constexpr int kMarkerColumn = 10;
constexpr int kBusRow = 225;
constexpr int kZoomBusRow = 297;
constexpr double kZoomRowScale = 0.8;
constexpr uint32_t kJoinColour = 0xFFFFFF;
constexpr int kLastStartColumn = kTraceLeftColumn + 694;
constexpr int kTraceRightColumn = kTraceLeftColumn + static_cast<int>(kTraceColumns) - 1;
constexpr uint8_t kNameEntry = 0;
constexpr uint8_t kOverwriteQuestion = 2;
// Of the rows that begin left of the trace area, the last may still reach into it and the one
// before gives an acknowledge after it its colour.
constexpr size_t kRowsBeforeTheEdge = 2;

// Events follow one another in time, so the walk can begin shortly before the first row that
// starts at the trace area's left edge: a full table far left of the screen costs a search.
// Rows out of order (a damaged stream) only move where the search ends.
size_t FirstWalkedRow(std::span<const DecodeEventRow> rows, double leftEdgeNs)
{
    size_t low = 0;
    size_t high = rows.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (static_cast<double>(rows[middle].start) < leftEdgeNs)
            low = middle + 1;
        else
            high = middle;
    }
    return low > kRowsBeforeTheEdge ? low - kRowsBeforeTheEdge : 0;
}

}  // namespace

void TaskForTrigger::DrawOverlay()
{
    keo_draw& drawer = services_.drawer;
    if (services_.core.GetDecodeLength() == 0)
        decodeTables_->scroll = 0;
    const bool busShown = ItemValue(item::kBusState) == 1;
    if (busShown)
        DrawBusLine();
    // The soft-key menu carries the knob list's panel; drawn while another page is current, it
    // would cover that page's menu.
    const bool current = services_.tasks.GetCurTaskId() == task_id::kTrigger;
    if (current)
        drawer.DrawSoftKeyMenu(task_id::kTrigger, &Menu(), nullptr);
    if (busShown && ItemValue(item::kEventTable) == 1) {
        const int busType = DecodedBusType();
        if (busType == type::kLin)
            DrawLinEventTable();
        else if (busType == type::kCan)
            DrawCanEventTable();
        else if (busType == type::kI2c)
            DrawI2cEventTable();
        else
            DrawEventTable(busType);
    }
    if (nameKeyboardMode_ == kNameEntry)
        DrawFileNameKeyboard();
    else if (nameKeyboardMode_ == kOverwriteQuestion)
        DrawTriggerTextPopup();
    DrawBusEditors();
    if (numKeyboardOpen_ != 0)
        drawer.DrawNumberInput(numKeyboard_);
    else if (current)
        drawer.ClearPopupFlag();
}

void TaskForTrigger::DrawBusLine()
{
    keo_draw& drawer = services_.drawer;
    const bool zoom = services_.state.GetZoomMode() != 0;
    const int row = zoom ? static_cast<int>(kZoomBusRow - kZoomRowScale * VerPos()) : kBusRow - VerPos();
    drawer.DrawPicture(row, kMarkerColumn, kBusMarkerPicture, kLayer);
    const Xsystem& horizontal = services_.horizontal;
    const double mainSeconds = Xsystem::GetTimebaseSeconds(horizontal.GetTimebaseIndex(0));
    const double rate = horizontal.GetSampleRate(0);
    const int64_t windowStart = services_.core.GetDeepWindowStart();
    const std::optional<BusLineScale> scale =
        zoom ? MakeZoomBusLineScale(mainSeconds, Xsystem::GetTimebaseSeconds(horizontal.GetWindowTimebaseIndex(0)), rate,
                                    horizontal.GetTrigPx(0), horizontal.GetZoomSpan().startColumn, windowStart)
             : MakeBusLineScale(mainSeconds, rate, horizontal.GetTrigPx(0), windowStart);
    if (!scale)
        return;
    const DecodeTextSettings text = DecodeTextSettingsNow();
    const int joinRow = row + kBusCellMiddle;
    const auto& events = decodeTables_->events;
    const auto count = static_cast<size_t>(std::clamp<int32_t>(events.count, 0, static_cast<int32_t>(events.rows.size())));
    const std::span<const DecodeEventRow> rows(events.rows.data(), count);
    int lineEnd = kTraceLeftColumn;  // where the white line goes on from
    uint32_t previous = kJoinColour;
    for (size_t i = FirstWalkedRow(rows, scale->NsOf(kTraceLeftColumn)); i < count; ++i) {
        const DecodeEventRow& event = rows[i];
        if (event.type == decode_event::kEndOfFrame)
            continue;
        const double start = scale->ColumnOf(event.start);
        const double end = scale->ColumnOf(event.end);
        if (end < start || start > kLastStartColumn)
            break;
        const uint32_t colour = BusEventColour(event.type, event.value, previous);
        previous = colour;
        if (end < kTraceLeftColumn)
            continue;
        BusEventCell cell{static_cast<int>(start), row, static_cast<int>(end - start), event.value, text.base,
                          text.binaryDigits, colour, bus_shape::kWhole, event.type};
        if (start < kTraceLeftColumn) {
            cell.column = kTraceLeftColumn;
            cell.width = static_cast<int>(end) - kTraceLeftColumn;
            cell.shape = bus_shape::kCutLeft;
        } else if (end > kBusRightEdge) {
            cell.shape = bus_shape::kCutRight;
        }
        if (cell.column > lineEnd)
            drawer.DrawLine(joinRow, lineEnd, joinRow, cell.column, kJoinColour, kLayer);
        DrawBusEvent(drawer, cell);
        lineEnd = std::max(lineEnd, cell.column + cell.width);
    }
    if (lineEnd < kTraceRightColumn)
        drawer.DrawLine(joinRow, lineEnd, joinRow, kTraceRightColumn, kJoinColour, kLayer);
}
