// The Cursor page's command table. Matching takes the first row in table order.

#include "framework/scpi/scpi_command_row.h"
#include "measure/cursor_page/cursor_page.h"
#include "measure/cursor_scpi/cursor_scpi_handlers.h"

namespace {

using namespace cursor_scpi;

// The "?" is part of the row text, so a setting and its query are separate rows with separate
// handlers. By SCPI convention the capitals are the short form: CURS:TYPE? and CURSOR:TYPE? name
// the same command. The row with empty text and no handler marks the end, so new rows go above it.
constexpr ScpiCommandRow kCursorRows[] = {
    {0, "KEY:CURSor", OnKey},
    {0, "KEY:CURSor:LOCK", OnKeyLock},
    {0, "KEY:CURSor:LOCK?", OnKeyLockQuery},
    {0, "KEY:CURSor:LED?", OnKeyLedQuery},
    {0, "CURSor:MODE", OnMode},
    {0, "CURSor:MODE?", OnModeQuery},
    {0, "CURSor:TYPE", OnType},
    {0, "CURSor:TYPE?", OnTypeQuery},
    {0, "CURSor:SOURce", OnSource},
    {0, "CURSor:SOURce?", OnSourceQuery},
    {0, "CURSor:CURAX", OnCurAx},
    {0, "CURSor:CURAX?", OnCurAxQuery},
    {0, "CURSor:CURBX", OnCurBx},
    {0, "CURSor:CURBX?", OnCurBxQuery},
    {0, "CURSor:CURAY", OnCurAy},
    {0, "CURSor:CURAY?", OnCurAyQuery},
    {0, "CURSor:CURBY", OnCurBy},
    {0, "CURSor:CURBY?", OnCurByQuery},
    {0, "CURSor:AXValue?", OnAxValueQuery},
    {0, "CURSor:AYValue?", OnAyValueQuery},
    {0, "CURSor:BXValue?", OnBxValueQuery},
    {0, "CURSor:BYValue?", OnByValueQuery},
    {0, "CURSor:XDELta?", OnXDeltaQuery},
    {0, "CURSor:YDELta?", OnYDeltaQuery},
    {0, "CURSor:XY?", OnXyQuery},
    {0, "CURSor:MEASure?", OnMeasureQuery},
    {0, "CURSor:XUNITs", OnXUnits},
    {0, "CURSor:XUNITs?", OnXUnitsQuery},
    {0, "", nullptr},
};

}  // namespace

// Only a pointer is returned, without a length, so the end row is what bounds the table. The array
// is static and outlives any page.
const ScpiCommandRow* TaskForCursor::ScpiTable() { return kCursorRows; }
