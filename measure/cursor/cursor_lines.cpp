// The cursor layer's lines: the trace copies the tracking marks and readouts take their codes
// from, and the lines, labels and marks of the YT and multi-scope displays.

#include <algorithm>
#include <array>

#include "acquisition/capture/dso_core.h"
#include "core/state/run_codes.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/util/decade_math.h"
#include "framework/draw/readout_layout.h"
#include "measure/cursor/cursor_draw.h"

namespace {

constexpr int kScreenLayer = 1;
constexpr int kLabelFont = 1;
constexpr int kDash = 4;
constexpr uint32_t kLineColour = readout::kWhite;
// 700 points, one for each pixel column of the grid. The two halves of a copy serve different
// users: DrawMarks reads the second half, CodeAt the first.
constexpr size_t kHalf = _cursor_draw::kTracePoints / 2;
constexpr float kRollPoints = 7000.0f;
constexpr int kMarkHalfWidth = 6;
constexpr int kLabelGap = 3;
constexpr int kLabelRoom = 20;
constexpr int kLabelRowBelowTop = 32;
constexpr int kLabelRowAboveLine = 18;

struct MarkSource {
    int source;
    uint32_t colour;
};

// The order in which a hidden cursor source falls back to a shown one.
constexpr std::array<MarkSource, 5> kMarkSources{{
    {source_id::kCh1, readout::kCh1Colour},
    {source_id::kCh2, readout::kCh2Colour},
    {source_id::kMath, readout::kMathColour},
    {source_id::kRefA, readout::kRefAColour},
    {source_id::kRefB, readout::kRefBColour},
}};

// The range test comes first because shifting a 32-bit value by a negative count or by 32 and more
// is undefined.
bool HasBit(uint32_t mask, int bit) { return bit >= 0 && bit < 32 && (mask >> bit & 1u) != 0; }

// The request is value-initialised, so the fields not set here go out as zero.
void RequestTraces(DsoCore& core, uint16_t flags, uint16_t mask)
{
    SampleRequest request{};
    request.Flags = flags;
    request.Mask = mask;
    core.Request(&request);
}

void DrawStyledLine(Draw& screen, int col0, int row0, int col1, int row1, CursorLineStyle style)
{
    if (style == CursorLineStyle::kSolid)
        screen.DrawLineXY(col0, row0, col1, row1, kLineColour, kScreenLayer);
    else if (style == CursorLineStyle::kDashed)
        screen.DrawDashedLineXY(col0, row0, col1, row1, kLineColour, kDash, kScreenLayer);
}

}  // namespace

// Requests the shown channels from the core first, then copies the words, because the copies take
// what the core holds at that moment. A channel outside `sourceMask` only has its first half
// cleared, so the readout finds code 0 there, while its second half keeps older points.
void _cursor_draw::CopyYtTraces(const CursorTraceInputs& in, uint32_t sourceMask)
{
    const uint16_t shown = in.state.GetSourceOnMask();
    const int16_t status = in.state.GetRunStatus(0);
    RequestTraces(in.core, request_flag::kPostMaskAlt, static_cast<uint16_t>(shown & 0x3u));
    for (const int channel : {source_id::kCh1, source_id::kCh2}) {
        auto& copy = traces_[static_cast<size_t>(channel)];
        std::fill_n(copy.begin(), kHalf, 0);
        if (!HasBit(sourceMask, channel))
            continue;
        in.core.CopyTraceWords(channel, copy);
        // Blanking applies only in independent mode 1 while the run is not stopped and the roll
        // has not wrapped yet. In the other cases the whole copy counts as captured.
        if (in.state.GetIndependentMode() != 1 || status == run_status::kStop || in.core.GetRollWrapped() == 1)
            continue;
        BlankUnrolled(copy, in.core.GetRollIndex());
    }
    // These sources are not cleared when their bit is missing: their copies keep the words of the
    // last time they were chosen.
    for (const int source : {source_id::kMath, source_id::kRefA, source_id::kRefB})
        if (HasBit(sourceMask, source))
            in.core.CopyTraceWords(source, traces_[static_cast<size_t>(TraceCopyOf(source))]);
}

// Scales the roll index to points and clears the left part of each half, since a roll fills the
// trace from the right. Index 3500 gives 3500 / 7000 * 700 = 350 reached points, so points 0 to
// 349 and 700 to 1049 become 0. Index 0 clears the whole copy.
void _cursor_draw::BlankUnrolled(std::span<uint16_t, kTracePoints> copy, uint32_t rollIndex)
{
    // An index past the record blanks nothing.
    const float reached = static_cast<float>(rollIndex) / kRollPoints * static_cast<float>(kHalf);
    // The clamp keeps kHalf - n from wrapping round as an unsigned number when the index is larger
    // than kRollPoints.
    const auto n = static_cast<size_t>(std::clamp(static_cast<int>(reached), 0, static_cast<int>(kHalf)));
    std::fill_n(copy.begin(), kHalf - n, 0);
    std::fill_n(copy.begin() + kHalf, kHalf - n, 0);
}

// A source other than CH2 counts as CH1, the same choice the multi-scope lines and rows make. The
// first half is cleared before the visibility test, so a hidden channel leaves code 0 for the
// readout and not its old trace.
void _cursor_draw::CopyMultiScopeTrace(const CursorTraceInputs& in)
{
    const int channel = params_.msSource == source_id::kCh2 ? source_id::kCh2 : source_id::kCh1;
    auto& copy = traces_[static_cast<size_t>(channel)];
    std::fill_n(copy.begin(), kHalf, 0);
    if (!HasBit(in.state.GetSourceOnMask(), channel))
        return;
    RequestTraces(in.core, request_flag::kPostMaskAlt, static_cast<uint16_t>(1u << channel));
    in.core.CopyTraceWords(channel, copy);
}

// Fills two copies of their own, so the YT copies of the same channels stay untouched. Both are
// cleared whole before the core writes into them.
void _cursor_draw::CopyXyTraces(const CursorTraceInputs& in)
{
    constexpr uint16_t kBothChannels = 0x3;
    if (params_.source <= 2)
        RequestTraces(in.core, request_flag::kPostMask, kBothChannels);
    for (const auto& [channel, index] : {std::pair{source_id::kCh1, kXyTraceCh1}, std::pair{source_id::kCh2, kXyTraceCh2}}) {
        auto& copy = traces_[static_cast<size_t>(index)];
        copy.fill(0);
        in.core.CopyTraceWords(channel, copy);
        // The last point of each half is not drawn by the acquisition core.
        copy[kHalf - 1] = copy[kHalf - 2];
        copy[kTracePoints - 1] = copy[kTracePoints - 2];
    }
}

// Draws a short level line where the trace crosses each vertical cursor. The point comes from the
// second half at the line's screen column, so screenXA 250 reads point 700 + 250 - 50 = 900. The
// low byte of that word is the code, and a column outside the grid gets no mark.
void _cursor_draw::DrawMarks(Draw& screen, int copy, uint32_t colour, const CursorWindow& window,
                             const CursorLineSet& lines)
{
    for (const uint16_t x : {lines.screenXA, lines.screenXB}) {
        if (x < cursor_grid::kLeft || x > cursor_grid::kRight)
            continue;
        // A line on the grid's right edge reads the last point.
        const size_t point = std::min<size_t>(kHalf + x - cursor_grid::kLeft, kTracePoints - 1);
        const auto code = static_cast<uint8_t>(traces_[static_cast<size_t>(copy)][point] & 0xFF);
        // A code outside the span has no row in the window, so the line goes without a mark.
        if (!IsInSpan200(code))
            continue;
        const int row = MapSpan200(code, window.top, window.bottom);
        // The mark reaches 6 pixels to either side but stays inside the grid: at column 52 it runs
        // from 50 to 58.
        const int first = std::clamp(x - kMarkHalfWidth, int{cursor_grid::kLeft}, int{cursor_grid::kRight});
        const int end = std::clamp(x + kMarkHalfWidth, int{cursor_grid::kLeft}, int{cursor_grid::kRight});
        screen.DrawLineXY(first, row, end, row, colour, kScreenLayer);
    }
}

// Marks follow one source only. It is the cursor source if that is shown, otherwise the first
// shown entry of kMarkSources: with MATH chosen but hidden, and CH2 and REF A shown, CH2 is taken.
void _cursor_draw::DrawTrackMarks(Draw& screen, const CursorLineView& view)
{
    if (view.type != cursor_type::kTime)
        return;
    const MarkSource* chosen = nullptr;
    for (const MarkSource& candidate : kMarkSources)
        if (candidate.source == params_.source && HasBit(view.sourceOnMask, candidate.source))
            chosen = &candidate;
    // The null test makes the first shown entry win, as later entries find `chosen` already set.
    for (const MarkSource& candidate : kMarkSources)
        if (chosen == nullptr && HasBit(view.sourceOnMask, candidate.source))
            chosen = &candidate;
    // The chosen source must also carry cursors, because CopyYtTraces refreshes only the copies of
    // sources in that mask.
    if (chosen == nullptr || !HasBit(view.sourceMask, chosen->source))
        return;
    DrawMarks(screen, TraceCopyOf(chosen->source), chosen->colour, params_.windows[0], params_.lines[0]);
}

void _cursor_draw::DrawMultiScopeTrackMarks(Draw& screen, const CursorLineView& view)
{
    const int16_t channel = params_.msSource;
    // The channel indexes arrays of two below, so other values must leave here.
    // DrawMultiScopeCursors still draws lines for them, using the CH1 set.
    if (view.type != cursor_type::kTime || (channel != source_id::kCh1 && channel != source_id::kCh2))
        return;
    const auto at = static_cast<size_t>(channel);
    // Indexing the colour by channel relies on CH1 and CH2 being the first two entries of
    // kMarkSources, in that order.
    DrawMarks(screen, channel, kMarkSources[at].colour, params_.msWindows[at], params_.msLines[at]);
}

void _cursor_draw::DrawLinesAndLabels(Draw& screen, const CursorWindow& window, const CursorLineSet& lines,
                                      const CursorLineStyles& styles)
{
    const struct {
        CursorLineStyle style;
        uint16_t x;
        const char* label;
    } vertical[] = {{styles.verticalA, lines.screenXA, "AX"}, {styles.verticalB, lines.screenXB, "BX"}};
    for (const auto& line : vertical) {
        if (line.style == CursorLineStyle::kNone)
            continue;
        DrawStyledLine(screen, line.x, window.top, line.x, window.bottom, line.style);
        // The label stands right of its line while there is room, else left of it. With the
        // window's right edge at 750, a line at 729 puts the label at 732 and a line at 730 puts
        // it at 710.
        const int column = line.x + kLabelRoom < window.right ? line.x + kLabelGap : line.x - kLabelRoom;
        screen.DrawTextXY(column, window.top + kLabelRowBelowTop, line.label, kLineColour, kScreenLayer);
    }
    const struct {
        CursorLineStyle style;
        uint16_t y;
        const char* label;
    } horizontal[] = {{styles.horizontalA, lines.screenYA, "AY"}, {styles.horizontalB, lines.screenYB, "BY"}};
    for (const auto& line : horizontal) {
        if (line.style == CursorLineStyle::kNone)
            continue;
        DrawStyledLine(screen, window.left, line.y, window.right, line.y, line.style);
        const int row = line.y + kLabelRoom < window.bottom ? line.y + kLabelGap : line.y - kLabelRowAboveLine;
        screen.DrawTextXY(window.left + kLabelGap, row, line.label, kLineColour, kScreenLayer);
    }
}

// The font must be selected before the labels are drawn. The marks come first, so the cursor lines
// lie over them where they cross.
void _cursor_draw::DrawYtCursors(Draw& screen, const CursorLineView& view)
{
    if (view.hiddenByFftSplit)
        return;
    screen.SelectFont(kLabelFont);
    DrawTrackMarks(screen, view);
    DrawLinesAndLabels(screen, params_.windows[0], params_.lines[0],
                       CursorLineStylesFor(view.type, params_.selectedLine, view.track));
}

void _cursor_draw::DrawMultiScopeCursors(Draw& screen, const CursorLineView& view)
{
    // An unknown source falls back to the CH1 window and lines, which also keeps the index within
    // the two entries.
    const auto at = static_cast<size_t>(params_.msSource == source_id::kCh2 ? 1 : 0);
    screen.SelectFont(kLabelFont);
    DrawMultiScopeTrackMarks(screen, view);
    DrawLinesAndLabels(screen, params_.msWindows[at], params_.msLines[at],
                       CursorLineStylesFor(view.type, params_.msSelectedLine, view.track));
}
