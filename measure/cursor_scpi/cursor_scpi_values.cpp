// The value queries: times and values at the cursor lines, the XY readout and the whole cursor
// measurement in one reply. A value that does not exist answers "*".

#include <array>
#include <optional>
#include <string>

#include "acquisition/horizontal/xsystem.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/readout_texts.h"
#include "framework/scpi/scpi.h"
#include "measure/cursor_page/cursor_items.h"
#include "measure/cursor_scpi/cursor_scpi_handlers.h"
#include "measure/cursor_scpi/cursor_scpi_support.h"
#include "measure/cursor_scpi/cursor_time_values.h"

namespace cursor_scpi {

namespace {

namespace ci = cursor_item;

// Has the same seven fields as a successful MeasureReply, whose last field is 1 instead of 0, so a
// client can split both alike.
constexpr const char* kNoMeasurement = "*,*,*,*,*,*,0";
// The XY readout texts lie in groups of three, A, B and delta: the time values from 0, the X
// amplitudes from 3, the Y amplitudes from 6.
constexpr size_t kXRowText = 3;
constexpr size_t kYRowText = 6;

using Value = std::optional<double>;

std::string ValueText(Value value) { return value ? readout_text::Format("%e", *value) : std::string("*"); }

// Relies on CursorTimePart listing A, B and delta as 0, 1 and 2, the field numbers used throughout
// these queries.
CursorTimePart PartOf(size_t field) { return static_cast<CursorTimePart>(field); }

Value RecordField(const CursorValueRecord& record, size_t field)
{
    switch (field) {
    case 0:
        return FieldValue(record.validA, record.a);
    case 1:
        return FieldValue(record.validB, record.b);
    default:
        return FieldValue(record.validDelta, record.delta);
    }
}

void ReplyReadoutText(TaskForCursor& page, size_t index)
{
    // The index is not checked, so callers must stay within the groups above; an empty text is
    // answered as "*".
    const std::string& text = page.Layer().GetReadoutTexts()[index];
    scpi::ReplyText(text.empty() ? "*" : text.c_str());
}

// The time of a YT line pair of `source`, by its kind.
Value YtTime(const CursorTimeInputs& in, int source, CursorTimePart part)
{
    // Reference traces have their own time calculation, so they are separated before the channel
    // one is tried.
    if (IsReference(source))
        return CursorRefTimeValue(in, source, part);
    return CursorTimeValue(in, source, part);
}

Value ScopeTime(const CursorTimeInputs& in, int scope, CursorTimePart part)
{
    // A source that is neither channel yields a time of 0, not an absent value, so it is formatted
    // as a number.
    if (scope != source_id::kCh1 && scope != source_id::kCh2)
        return 0.0;
    return CursorScopeTimeValue(in, scope, scope, part);
}

// AXValue?, BXValue? and XDELta?: field 0, 1 or 2.
void ReplyTime(size_t field)
{
    TaskForCursor* page = Page();
    if (page == nullptr)
        return;
    CursorParams params;
    page->Layer().CopyCursorParams(params);
    const CursorTimeInputs in{page->Services().state, page->Services().horizontal, params};
    const int s = page->GetCommandSource();
    const bool shown = IsShown(*page, s);
    if (IsMultiScope(*page)) {
        // Voltage cursors have no vertical lines, so there is no time to report.
        if (!shown || page->GetMultiScopeCursorType() == cursor_type::kVoltage)
            ReplyNone();
        else
            ReplyValue(ScopeTime(in, s, PartOf(field)));
        return;
    }
    if (params.timeBaseMode != 0) {
        // In XY a hidden source blanks the A and B values but not the delta. The index is the
        // group start plus the field: BXValue? reads text 4 for the amplitude type and text 1 for
        // the time type.
        const bool delta = field == 2;
        if (!shown && !delta)
            ReplyNone();
        else
            ReplyReadoutText(*page, (page->GetXyCursorType() == 1 ? kXRowText : 0) + field);
        return;
    }
    const bool delta = field == 2;
    // In YT the delta also needs the source to be selected for the cursors; the A and B values
    // only need it shown.
    if (!shown || (delta && !IsSelected(*page, s)) || page->GetCursorType() == cursor_type::kVoltage)
        ReplyNone();
    else
        ReplyValue(YtTime(in, s, PartOf(field)));
}

// AYValue?, BYValue? and YDELta?: field 0, 1 or 2.
void ReplyLevel(size_t field)
{
    TaskForCursor* page = Page();
    if (page == nullptr)
        return;
    _cursor_draw& layer = page->Layer();
    const int s = page->GetCommandSource();
    const auto source = static_cast<uint8_t>(s);
    const bool delta = field == 2;
    if (IsMultiScope(*page)) {
        // Time cursors read the values found where the vertical lines meet the trace; the other
        // types read the levels of the horizontal lines.
        const bool levels = page->GetMultiScopeCursorType() != cursor_type::kTime;
        // Only the delta depends on the channel being shown; A and B rely on the record's own
        // validity flags.
        if (delta && !IsShown(*page, s))
            ReplyNone();
        else
            ReplyValue(RecordField(levels ? layer.GetSourceLevelValues(source) : layer.GetSourceTimeValues(source), field));
        return;
    }
    // The amplitude type reads the Y group whatever the command source. The time type picks the
    // group by channel: BYValue? answers text 4 for channel 1 and text 7 for channel 2.
    if (IsXy(*page)) {
        if (page->GetXyCursorType() == 1)
            ReplyReadoutText(*page, kYRowText + field);
        else if (page->Services().state.GetXYOn() != 1 || s > source_id::kCh2)
            ReplyNone();
        else
            ReplyReadoutText(*page, (s == source_id::kCh1 ? kXRowText : kYRowText) + field);
        return;
    }
    if (!IsSelected(*page, s) || !IsShown(*page, s)) {
        ReplyNone();
        return;
    }
    const bool levels = page->GetCursorType() != cursor_type::kTime;
    ReplyValue(RecordField(levels ? layer.GetSourceLevelValues(source) : layer.GetSourceTimeValues(source), field));
}

std::string MeasureReply(TaskForCursor& page)
{
    CursorParams params;
    page.Layer().CopyCursorParams(params);
    const CursorTimeInputs in{page.Services().state, page.Services().horizontal, params};
    const int s = page.GetCommandSource();
    const bool multiScope = IsMultiScope(page);
    // The enable item has to be exactly 1, and it is the multi-scope or the YT one; XY is turned
    // away by the time base test below.
    const bool on = Item(page, multiScope ? ci::kMsEnable : ci::kEnable) == 1;
    if (!on || !IsShown(page, s) || (!multiScope && (!IsSelected(page, s) || params.timeBaseMode != 0)))
        return kNoMeasurement;
    const int type = multiScope ? page.GetMultiScopeCursorType() : page.GetCursorType();
    // The fields start out empty, so for voltage cursors the three times stay unset and print as
    // "*".
    std::array<Value, 6> fields{};
    if (type != cursor_type::kVoltage)
        for (size_t k = 0; k < 3; ++k)
            fields[k] = multiScope ? ScopeTime(in, s, PartOf(k)) : YtTime(in, s, PartOf(k));
    const auto source = static_cast<uint8_t>(s);
    // The record is copied once, so A, B and delta come from the same reading.
    const CursorValueRecord record = type == cursor_type::kTime ? page.Layer().GetSourceTimeValues(source)
                                                                : page.Layer().GetSourceLevelValues(source);
    for (size_t k = 0; k < 3; ++k)
        fields[3 + k] = RecordField(record, k);
    std::string reply;
    for (const Value& field : fields)
        reply += ValueText(field) + ",";
    // The closing 1 marks a measurement that was made, even if some of its fields are "*": voltage
    // cursors answer "*,*,*", three levels and 1.
    return reply + "1";
}

}  // namespace

void OnAxValueQuery(const uint16_t[2], const char*) { ReplyTime(0); }
void OnBxValueQuery(const uint16_t[2], const char*) { ReplyTime(1); }
void OnXDeltaQuery(const uint16_t[2], const char*) { ReplyTime(2); }
void OnAyValueQuery(const uint16_t[2], const char*) { ReplyLevel(0); }
void OnByValueQuery(const uint16_t[2], const char*) { ReplyLevel(1); }
void OnYDeltaQuery(const uint16_t[2], const char*) { ReplyLevel(2); }

void OnXyQuery(const uint16_t[2], const char*)
{
    TaskForCursor* page = Page();
    if (page == nullptr)
        return;
    // Outside XY the reply is a fixed row of stars, so the query is still answered.
    if (IsMultiScope(*page) || !IsXy(*page)) {
        scpi::ReplyText("*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*");
        return;
    }
    // The flag passed on is true for the amplitude type, whose item value is not 0.
    scpi::ReplyText(page->Layer().JoinReadoutTexts(Item(*page, ci::kTypeXy) != 0).c_str());
}

void OnMeasureQuery(const uint16_t[2], const char*)
{
    if (TaskForCursor* page = Page())
        scpi::ReplyText(MeasureReply(*page).c_str());
}

}  // namespace cursor_scpi
