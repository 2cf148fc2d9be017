// The position commands: a column code (x - 50) for the vertical lines and a row code for the
// horizontal ones; in the XY amplitude display codes of 1.4 pixels from column 50 and row 445.

#include <algorithm>
#include <cmath>
#include <optional>

#include "measure/cursor_scpi/cursor_scpi_handlers.h"
#include "measure/cursor_scpi/cursor_scpi_support.h"

namespace cursor_scpi {

namespace {

constexpr int kLastColumnCode = 699;
// Codes 28 to 227 are 200 steps of two pixels, from row 433 up to row 35.
constexpr int kFirstRowCode = 28;
constexpr int kLastRowCode = 227;
constexpr int kBottomRow = 433;
constexpr int kXyBottomRow = 445;
constexpr double kXyPixelsPerCode = 1.4;
// CURAX? replies this when the cursor type has no vertical lines; CURBX? replies 0 in that case.
constexpr int kNoVerticalLineA = -50;

enum class Line { kA, kB };

bool HasVerticalLines(int type) { return type == cursor_type::kTime || type == cursor_type::kScreen; }
bool HasHorizontalLines(int type) { return type == cursor_type::kVoltage || type == cursor_type::kScreen; }

// Any command source other than 1 falls back to scope 0, so the index stays inside the two line
// sets.
size_t ScopeIndex(const TaskForCursor& page) { return page.GetCommandSource() == 1 ? 1 : 0; }

// Clamps before adding the grid's left edge: code 900 becomes 699, column 749, and a negative code
// lands on column 50.
uint16_t ColumnOf(int32_t code) { return static_cast<uint16_t>(std::clamp(code, 0, kLastColumnCode) + cursor_grid::kLeft); }
uint16_t RowOf(int32_t code)
{
    // Rows count downwards on the screen while codes count upwards: code 100 gives 433 - 2 * 72 =
    // 289. Codes below 28 give the bottom row, codes above 227 give row 35.
    return code < kFirstRowCode ? kBottomRow
                                : static_cast<uint16_t>(kBottomRow - 2 * (std::min(code, kLastRowCode) - kFirstRowCode));
}
// Inverse of RowOf: row 289 gives 144 / 2 + 28 = 100. A row at an odd distance from the bottom is
// truncated, so row 290 gives 99.
int RowCode(uint16_t row) { return (kBottomRow - row) / 2 + kFirstRowCode; }
// Takes a distance in pixels from the edge of the XY area: 100 pixels give 71.4 + 28, truncated to
// 99.
int XyCode(double pixels) { return static_cast<int>(std::trunc(pixels / kXyPixelsPerCode + kFirstRowCode)); }
// The clamp to 28..227 also keeps the cast to eight bits lossless.
uint8_t XyLineCode(int32_t code) { return static_cast<uint8_t>(std::clamp(code, kFirstRowCode, kLastRowCode)); }

// Moves line A or B of the vertical pair for whichever display is on. In the multi-scope and YT
// displays a type without vertical lines leaves the column as it was, but the positions are still
// mapped and a redraw requested.
void SetColumn(const char* parameter, Line line)
{
    TaskForCursor* page = Page();
    const std::optional<int32_t> code = WholeNumber(parameter);
    if (page == nullptr || !code)
        return;
    // This is the layer's own record, not a copy, so the assignments below take effect directly.
    CursorParams& params = Params(*page);
    const bool b = line == Line::kB;
    if (IsMultiScope(*page)) {
        CursorLineSet& lines = params.msLines[ScopeIndex(*page)];
        if (HasVerticalLines(page->GetMultiScopeCursorType()))
            (b ? lines.xB : lines.xA) = ColumnOf(*code);
        // The mapping follows the column write, so it works from the new position.
        page->MapScopeCursorPositions();
    } else if (!IsXy(*page)) {
        if (HasVerticalLines(page->GetCursorType()))
            (b ? params.lines[0].xB : params.lines[0].xA) = ColumnOf(*code);
        page->MapCursorPositions();
    } else if (page->GetXyCursorType() == 1) {
        // SetXyLineByCode numbers the four XY lines: 0 and 1 are the X pair, 2 and 3 the Y pair
        // used by SetRow.
        page->SetXyLineByCode(b ? 1 : 0, XyLineCode(*code));
    } else {
        (b ? params.xyTimeXB : params.xyTimeXA) = ColumnOf(*code);
    }
    Redraw(*page);
}

void SetRow(const char* parameter, Line line)
{
    TaskForCursor* page = Page();
    const std::optional<int32_t> code = WholeNumber(parameter);
    if (page == nullptr || !code)
        return;
    CursorParams& params = Params(*page);
    const bool b = line == Line::kB;
    if (IsMultiScope(*page)) {
        CursorLineSet& lines = params.msLines[ScopeIndex(*page)];
        if (HasHorizontalLines(page->GetMultiScopeCursorType()))
            (b ? lines.yB : lines.yA) = RowOf(*code);
        page->MapScopeCursorPositions();
    } else if (IsXy(*page)) {
        // Unlike SetColumn, XY makes no distinction by cursor type here: the code goes to the Y
        // pair either way.
        page->SetXyLineByCode(b ? 3 : 2, XyLineCode(*code));
    } else {
        if (HasHorizontalLines(page->GetCursorType()))
            (b ? params.lines[0].yB : params.lines[0].yA) = RowOf(*code);
        page->MapCursorPositions();
    }
    Redraw(*page);
}

void ReplyColumn(Line line)
{
    TaskForCursor* page = Page();
    if (page == nullptr)
        return;
    CursorParams params;
    // The reply is built from a copy of the parameters, so both the XY test and the line positions
    // below come from that one copy.
    page->Layer().CopyCursorParams(params);
    const bool b = line == Line::kB;
    const int none = b ? 0 : kNoVerticalLineA;
    if (IsMultiScope(*page)) {
        const CursorLineSet& lines = params.msLines[ScopeIndex(*page)];
        ReplyInteger(HasVerticalLines(page->GetMultiScopeCursorType()) ? (b ? lines.xB : lines.xA) - cursor_grid::kLeft
                                                                        : none);
    } else if (params.timeBaseMode != 0 && page->GetXyCursorType() == 1) {
        ReplyInteger(XyCode((b ? params.xyAmpXB : params.xyAmpXA) - cursor_grid::kLeft));
    } else if (params.timeBaseMode != 0) {
        ReplyInteger((b ? params.xyTimeXB : params.xyTimeXA) - cursor_grid::kLeft);
    } else {
        const CursorLineSet& lines = params.lines[0];
        ReplyInteger(HasVerticalLines(page->GetCursorType()) ? (b ? lines.xB : lines.xA) - cursor_grid::kLeft : none);
    }
}

void ReplyRow(Line line)
{
    TaskForCursor* page = Page();
    if (page == nullptr)
        return;
    CursorParams params;
    page->Layer().CopyCursorParams(params);
    const bool b = line == Line::kB;
    if (IsMultiScope(*page)) {
        const CursorLineSet& lines = params.msLines[ScopeIndex(*page)];
        // Without horizontal lines the reply is 0, which CURAY and CURBY cannot set, as their
        // codes start at 28.
        ReplyInteger(HasHorizontalLines(page->GetMultiScopeCursorType()) ? RowCode(b ? lines.yB : lines.yA) : 0);
    } else if (params.timeBaseMode != 0) {
        // The subtraction turns the screen row into a height above row 445: row 345 is 100 pixels
        // up and answers 99.
        ReplyInteger(XyCode(kXyBottomRow - (b ? params.xyAmpYB : params.xyAmpYA)));
    } else {
        const CursorLineSet& lines = params.lines[0];
        ReplyInteger(HasHorizontalLines(page->GetCursorType()) ? RowCode(b ? lines.yB : lines.yA) : 0);
    }
}

}  // namespace

void OnCurAx(const uint16_t[2], const char* parameter) { SetColumn(parameter, Line::kA); }
void OnCurBx(const uint16_t[2], const char* parameter) { SetColumn(parameter, Line::kB); }
void OnCurAy(const uint16_t[2], const char* parameter) { SetRow(parameter, Line::kA); }
void OnCurBy(const uint16_t[2], const char* parameter) { SetRow(parameter, Line::kB); }
void OnCurAxQuery(const uint16_t[2], const char*) { ReplyColumn(Line::kA); }
void OnCurBxQuery(const uint16_t[2], const char*) { ReplyColumn(Line::kB); }
void OnCurAyQuery(const uint16_t[2], const char*) { ReplyRow(Line::kA); }
void OnCurByQuery(const uint16_t[2], const char*) { ReplyRow(Line::kB); }

}  // namespace cursor_scpi
