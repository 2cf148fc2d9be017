/*
 * Gives the CURSor handlers their common ground: access to the bound page, tests of the current
 * display, parameter parsing and reply formatting. A handler calls Page() first and stops on null,
 * since the other helpers take the page by reference. Replies all leave through scpi::ReplyText.
 */
#include "measure/cursor_scpi/cursor_scpi_support.h"

#include <string>

#include "core/state/sys_run_state.h"
#include "framework/draw/readout_texts.h"
#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_parameters.h"
#include "measure/cursor_scpi/cursor_scpi_binding.h"

namespace cursor_scpi {

TaskForCursor* Page()
{
    CursorScpiBinding* binding = BoundCursorScpi();
    return binding != nullptr ? &binding->Page() : nullptr;
}

// Hands out the layer's live record; code that needs a stable view calls CopyCursorParams instead.
CursorParams& Params(TaskForCursor& page) { return *page.Layer().GetCursorParams(); }

bool IsMultiScope(const TaskForCursor& page) { return page.Services().state.IsMultiScope() != 0; }

bool IsXy(TaskForCursor& page) { return Params(page).timeBaseMode != 0; }

bool IsShown(const TaskForCursor& page, int source)
{
    // The range is tested before the shift, because shifting by a negative or too large count is
    // undefined.
    return source >= 0 && source < 16 && (page.Services().state.GetSourceOnMask() >> source & 1u) != 0;
}

bool IsSelected(const TaskForCursor& page, int source)
{
    return source >= 0 && source < 32 && (page.GetSourceMask() >> source & 1u) != 0;
}

uint32_t Item(const TaskForCursor& page, int32_t itemId) { return page.Menu().GetValueLow(itemId); }

void Redraw(TaskForCursor& page) { page.Services().state.RequestRedraw(); }

std::optional<int32_t> WholeNumber(const char* parameter)
{
    return parameter != nullptr ? ParseScpiInteger(parameter) : std::nullopt;
}

const char* NameOf(const ScpiKeywordRow* rows, int value)
{
    // The row with the empty text ends the list and is never compared, so its value 0 cannot
    // match.
    for (const ScpiKeywordRow* row = rows; row->text[0] != '\0'; ++row)
        if (row->value == value)
            return row->text;
    return nullptr;
}

void ReplyName(const ScpiKeywordRow* rows, int value)
{
    const char* name = NameOf(rows, value);
    scpi::ReplyText(name != nullptr ? name : "");
}

void ReplyInteger(int value) { scpi::ReplyText(std::to_string(value).c_str()); }

void ReplyValue(std::optional<double> value)
{
    if (!value) {
        ReplyNone();
        return;
    }
    scpi::ReplyText(readout_text::Format("%e", *value).c_str());
}

std::optional<double> FieldValue(uint8_t valid, double value)
{
    // The flag alone is not enough: a field marked valid may still hold the never-read marker.
    if (valid == 0 || value == kUnsetCursorValue)
        return std::nullopt;
    return value;
}

void ReplyNone() { scpi::ReplyText("*"); }

}  // namespace cursor_scpi
