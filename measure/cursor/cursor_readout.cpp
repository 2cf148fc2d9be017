// The readout table of the YT and multi-scope displays: a time row of the cursor columns and
// one row per chosen source with its values at the cursor lines, kept for the cursor queries.

#include <cmath>
#include <string>

#include "acquisition/capture/acquired_frames.h"
#include "acquisition/vertical/vertical_scale_readout.h"
#include "acquisition/vertical/vertical_tables.h"
#include "core/state/run_codes.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/text/unit_scaling.h"
#include "framework/draw/horizontal_readout.h"
#include "measure/cursor/cursor_draw.h"
#include "measure/cursor/cursor_time_base.h"
#include "measure/cursor/cursor_value_text.h"

namespace {

// 25 codes and 50 rows a division make one code two rows high, the ratio PositionRow uses.
constexpr int kCodesPerDivision = 25;
constexpr int kRowsPerDivision = 50;
// Codes 250 to 255 count as no sample in IsValidCode, but the logic math row does not apply this
// limit.
constexpr uint8_t kFirstInvalidCode = 250;
// A logic math point is high when the trace lies this many rows above the math position.
constexpr int kLogicHighRows = 44;

struct SourceNames {
    int source;
    const char* timeName;
    const char* levelName;
};

constexpr SourceNames kSourceNames[] = {
    {source_id::kCh1, "YCH1", "YCH1"},   {source_id::kCh2, "YCH2", "YCH2"},   {source_id::kMath, "YMath", "YMath"},
    {source_id::kRefA, "YRefA", "RefA"}, {source_id::kRefB, "YRefB", "RefB"},
};

// An unlisted source gets the CH1 names, so callers can use the result without a test.
const SourceNames& NamesOf(int source)
{
    for (const SourceNames& names : kSourceNames)
        if (names.source == source)
            return names;
    return kSourceNames[0];
}

bool HasBit(uint32_t mask, int bit) { return bit >= 0 && bit < 32 && (mask >> bit & 1u) != 0; }
bool IsShown(const CursorReadoutInputs& in, int source) { return HasBit(in.state.GetSourceOnMask(), source); }
// Code 0 means no sample, since the trace copies clear their points to 0.
bool IsValidCode(uint8_t code) { return code != 0 && code < kFirstInvalidCode; }

// The screen row of a source's position code: 2 rows a code, code 227 on row 33.
int PositionRow(int positionCode) { return (227 - positionCode) * 2 + 33; }

// Volts per code (or per row, with `perDivision` 50) of a source, in its own unit.
double UnitsPer(const CursorReadoutInputs& in, int source, int perDivision)
{
    // The scale is a value per division with a prefix code, which the multiplier brings to the
    // plain unit. A value of 2 with multiplier 1 gives 0.08 for 25 codes a division and 0.04 for
    // 50 rows.
    ScaledValue scale;
    in.vertical.GetChScaleValue(source, &scale);
    const int unit = in.vertical.GetChUnit(source);
    const double multiplier =
        source == source_id::kMath ? UnitPrefixScale11(unit, scale.code) : UnitPrefixScale(unit, scale.code);
    return scale.value / perDivision * multiplier;
}

CursorValueText QuantityText(const CursorReadoutInputs& in, int source, double v)
{
    const int unit = in.vertical.GetChUnit(source);
    return source == source_id::kMath ? CursorQuantityText11(v, unit) : CursorQuantityText(v, unit, 2);
}

std::string LogicText(int bit) { return std::to_string(bit); }

}  // namespace

// Reads the first half of the copy at a grid column, so column 250 is point 200. A source without
// a copy or a column left of the grid returns 0, which callers take as no sample.
uint8_t _cursor_draw::CodeAt(int source, uint16_t x) const
{
    const int copy = TraceCopyOf(source);
    const int point = x - cursor_grid::kLeft;
    if (copy < 0 || point < 0 || point >= static_cast<int>(kTracePoints))
        return 0;
    return static_cast<uint8_t>(traces_[static_cast<size_t>(copy)][static_cast<size_t>(point)] & 0xFF);
}

// Appends one row and stores the same three values for the queries. The inverse column starts out
// empty, and a caller that wants it fills in the row just added. The valid flags of the record are
// not touched here.
void _cursor_draw::AddTimeRow(const char* name, double tA, double tB, bool hertz, CursorValueRecord& values)
{
    CursorReadoutRow row;
    row.source = kCursorTimeRowSource;
    row.name = name;
    row.inverse = kNoCursorValue;
    // In hertz the delta is the inverse of the time distance and not the difference of the two
    // frequencies: for 1 ms and 3 ms it is formed from 2 ms.
    const double delta = std::fabs(tB - tA);
    if (hertz) {
        FormatInverse(row.a, values.a, tA);
        FormatInverse(row.b, values.b, tB);
        FormatInverse(row.delta, values.delta, delta);
    } else {
        const CursorValueText a = CursorTimeText(tA);
        const CursorValueText b = CursorTimeText(tB);
        const CursorValueText d = CursorTimeText(delta);
        row.a = a.text;
        row.b = b.text;
        row.delta = d.text;
        values.a = a.value;
        values.b = b.value;
        values.delta = d.value;
    }
    readoutRows_.push_back(std::move(row));
}

// Times count from the trigger origin, so a line left of it is negative: xA 250 with the origin at
// 400 gives -150 pixels times the seconds per pixel. Grid positions are used, not screen
// positions, so the window's scale does not enter.
void _cursor_draw::BuildXRows(const CursorReadoutInputs& in)
{
    const HorizontalReadout& horizontal = in.horizontal;
    const int tb = YtCursorTimebaseIndex(in.state, horizontal);
    const int origin = YtCursorOrigin(tb, horizontal);
    const double perPixel = CursorSecondsPerPixel(tb);
    const CursorLineSet& lines = params_.lines[0];
    AddTimeRow("X", (lines.xA - origin) * perPixel, (lines.xB - origin) * perPixel, params_.xUnit != 0, timeValues_);

    const bool referenceShown = IsShown(in, source_id::kRefA) || IsShown(in, source_id::kRefB);
    const int last = in.state.GetLastRefSource();
    // Without a shown reference there is no second row, and refTimeValues_ keeps the values of the
    // last time there was one.
    if (!referenceShown || !IsReference(last))
        return;
    // A reference has an origin and a timebase of its own, so the same lines can stand for other
    // times than in the X row.
    const int refOrigin = TriggerOrigin(last, horizontal);
    const double refPerPixel = CursorSecondsPerPixel(horizontal.GetTimebaseIndex(last));
    AddTimeRow("Ref X", (lines.xA - refOrigin) * refPerPixel, (lines.xB - refOrigin) * refPerPixel,
               params_.xUnit != 0, refTimeValues_);
}

void _cursor_draw::AddBlankSampleRow(int source)
{
    CursorReadoutRow row;
    row.source = static_cast<uint8_t>(source);
    row.name = NamesOf(source).timeName;
    row.a = row.b = row.delta = row.inverse = kNoCursorValue;
    // Indexing adds the record if the source had none. Just the valid flags are reset here, so the
    // flags decide whether a, b and delta may be used.
    CursorValueRecord& values = sourceTimeValues_[static_cast<uint8_t>(source)];
    values.validA = values.validB = values.validDelta = 0;
    readoutRows_.push_back(std::move(row));
}

// Reads the trace code at both lines and turns its distance from the source's position into a
// value. With position 127, code 152 and 1 V a division this is 25 * 0.04 = 1 V. The codes come
// from the trace copies, so these must be refreshed before the readout is built.
void _cursor_draw::AddSampleRow(const CursorReadoutInputs& in, int source, const CursorLineSet& lines)
{
    CursorReadoutRow row;
    row.source = static_cast<uint8_t>(source);
    row.name = NamesOf(source).timeName;
    row.inverse = kNoCursorValue;
    CursorValueRecord& values = sourceTimeValues_[static_cast<uint8_t>(source)];
    const int position = in.vertical.GetChPos(source);
    const double perCode = UnitsPer(in, source, kCodesPerDivision);
    const auto sample = [&](uint16_t x, std::string& text, double& stored, uint8_t& valid) {
        const uint8_t code = CodeAt(source, x);
        valid = IsValidCode(code) ? 1 : 0;
        if (valid == 0) {
            text = kNoCursorValue;
            stored = kUnsetCursorValue;
            // This return value is never used: without both samples valid, no delta is formed.
            return 0.0;
        }
        const double v = (code - position) * perCode;
        const CursorValueText shown = QuantityText(in, source, v);
        text = shown.text;
        stored = shown.value;
        return v;
    };
    const double a = sample(lines.xA, row.a, values.a, values.validA);
    const double b = sample(lines.xB, row.b, values.b, values.validB);
    values.validDelta = values.validA != 0 && values.validB != 0 ? 1 : 0;
    if (values.validDelta != 0) {
        // The text is made from the unrounded samples, while the stored delta is the difference of
        // the two stored values.
        row.delta = QuantityText(in, source, std::fabs(b - a)).text;
        values.delta = std::fabs(values.b - values.a);
    } else {
        row.delta = kNoCursorValue;
        values.delta = kUnsetCursorValue;
    }
    readoutRows_.push_back(std::move(row));
}

// Gives 0 or 1 for each line, from how far the trace lies above the math position. With position
// 127 on row 233, code 150 on row 187 is 46 rows higher and reads 1. Code 149 on row 189 is
// exactly 44 rows higher and still reads 0.
void _cursor_draw::AddLogicMathSampleRow(const CursorReadoutInputs& in, const CursorLineSet& lines)
{
    CursorReadoutRow row;
    row.source = static_cast<uint8_t>(source_id::kMath);
    row.name = NamesOf(source_id::kMath).timeName;
    row.inverse = kNoCursorValue;
    CursorValueRecord& values = sourceTimeValues_[static_cast<uint8_t>(source_id::kMath)];
    const int positionRow = PositionRow(in.vertical.GetChPos(source_id::kMath));
    const auto bit = [&](uint16_t x, std::string& text, double& stored, uint8_t& valid) {
        const uint8_t code = CodeAt(source_id::kMath, x);
        // Unlike IsValidCode this rejects only code 0, so codes from 250 up still give a bit.
        valid = code != 0 ? 1 : 0;
        if (valid == 0) {
            text = kNoCursorValue;
            stored = kUnsetCursorValue;
            return 0;
        }
        const int high = positionRow - PositionRow(code) > kLogicHighRows ? 1 : 0;
        text = LogicText(high);
        stored = high;
        return high;
    };
    const int a = bit(lines.xA, row.a, values.a, values.validA);
    const int b = bit(lines.xB, row.b, values.b, values.validB);
    values.validDelta = values.validA != 0 && values.validB != 0 ? 1 : 0;
    row.delta = values.validDelta != 0 ? LogicText(std::abs(b - a)) : std::string(kNoCursorValue);
    values.delta = values.validDelta != 0 ? std::abs(b - a) : kUnsetCursorValue;
    readoutRows_.push_back(std::move(row));
}

// The X rows come first, then one row for each source that is both in the mask and shown. Row
// order here is the order of the table.
void _cursor_draw::BuildTimeRows(const CursorReadoutInputs& in, uint32_t sourceMask)
{
    BuildXRows(in);
    // Before the first frame of a ready instrument the channels have no samples to show, so they
    // get blank rows. Sources that are not channels are still read from their copies.
    const bool noFrameYet =
        in.frames.GetFrameCount() == 0 && in.state.GetRunStatus(0) == run_status::kReady;
    for (const int source : {source_id::kCh1, source_id::kCh2, source_id::kMath, source_id::kRefA, source_id::kRefB}) {
        if (!HasBit(sourceMask, source) || !IsShown(in, source))
            continue;
        if (noFrameYet && IsChannel(source))
            AddBlankSampleRow(source);
        else if (source == source_id::kMath && in.math.IsLogicMathResult() != 0)
            AddLogicMathSampleRow(in, params_.lines[0]);
        else
            AddSampleRow(in, source, params_.lines[0]);
    }
}

// The value comes from where the horizontal lines stand and not from the trace, so no trace copy
// is read and there is no invalid case. With the position on row 233 and a line on row 133, 100
// rows at 1 V a division give 100 * 0.02 = 2 V.
void _cursor_draw::AddLevelRow(const CursorReadoutInputs& in, int source, const CursorLineSet& lines)
{
    CursorReadoutRow row;
    row.source = static_cast<uint8_t>(source);
    row.name = NamesOf(source).levelName;
    row.inverse = kNoCursorValue;
    CursorValueRecord& values = sourceLevelValues_[static_cast<uint8_t>(source)];
    const int positionRow = PositionRow(in.vertical.GetChPos(source));
    const int unit = in.vertical.GetChUnit(source);
    const bool logic = source == source_id::kMath && in.math.IsLogicMathResult() != 0;
    if (logic) {
        // The same threshold as for the sampled bit, applied to the line's own row: more than 44
        // rows above the math position reads 1.
        const int a = positionRow - lines.yA > kLogicHighRows ? 1 : 0;
        const int b = positionRow - lines.yB > kLogicHighRows ? 1 : 0;
        row.a = LogicText(a);
        row.b = LogicText(b);
        row.delta = LogicText(std::abs(b - a));
        values.a = a;
        values.b = b;
        values.delta = std::abs(b - a);
        readoutRows_.push_back(std::move(row));
        return;
    }
    const auto level = [&](uint16_t y) {
        // MATH levels step in whole codes: 101 rows become trunc(50.5) = 50 codes, which at 1 V a
        // division is 2 V. Truncation goes towards zero, so lines above and below the position
        // behave alike.
        if (source == source_id::kMath) {
            const double voltsPerDiv = VoltsPerDivAt(in.vertical.GetChScaleIndex(source_id::kMath));
            return std::trunc((positionRow - y) / 2.0) * voltsPerDiv / kCodesPerDivision;
        }
        return (positionRow - y) * UnitsPer(in, source, kRowsPerDivision);
    };
    const double a = level(lines.yA);
    const double b = level(lines.yB);
    const CursorValueText shownA = CursorQuantityText(a, unit, 2);
    const CursorValueText shownB = CursorQuantityText(b, unit, 2);
    // The delta is taken from the levels before they are formatted, so rounding in the A and B
    // texts does not add up in it.
    const CursorValueText shownDelta = CursorQuantityText(std::fabs(b - a), unit, 2);
    row.a = shownA.text;
    row.b = shownB.text;
    row.delta = shownDelta.text;
    values.a = shownA.value;
    values.b = shownB.value;
    values.delta = shownDelta.value;
    readoutRows_.push_back(std::move(row));
}

void _cursor_draw::BuildLevelRows(const CursorReadoutInputs& in, uint32_t sourceMask)
{
    // A hidden source gets no row here, and its record from an earlier readout stays in the map.
    for (const int source : {source_id::kCh1, source_id::kCh2, source_id::kMath, source_id::kRefA, source_id::kRefB})
        if (HasBit(sourceMask, source) && IsShown(in, source))
            AddLevelRow(in, source, params_.lines[0]);
}

void _cursor_draw::BuildYtRows(const CursorReadoutInputs& in, uint32_t sourceMask)
{
    // Only the rows are emptied. Value records not rebuilt by the chosen type keep their last
    // contents, and an unknown type leaves the table without rows.
    readoutRows_.clear();
    switch (in.ytType) {
    case cursor_type::kTime:
        BuildTimeRows(in, sourceMask);
        break;
    case cursor_type::kVoltage:
        BuildLevelRows(in, sourceMask);
        break;
    // The SCREEN type joins the times of the vertical lines with the levels of the horizontal
    // lines and samples no trace.
    case cursor_type::kScreen:
        BuildXRows(in);
        BuildLevelRows(in, sourceMask);
        break;
    default:
        break;
    }
}

// Uses the chosen channel's own origin, timebase and line set, since each scope has its own. Times
// stay in seconds whatever xUnit says, because the inverse of the distance has a column of its
// own.
void _cursor_draw::BuildMultiScopeXRow(const CursorReadoutInputs& in)
{
    const int scope = params_.msSource == source_id::kCh2 ? source_id::kCh2 : source_id::kCh1;
    const int origin = TriggerOrigin(scope, in.horizontal);
    const double perPixel = CursorSecondsPerPixel(in.horizontal.GetTimebaseIndex(scope));
    const CursorLineSet& lines = params_.msLines[static_cast<size_t>(scope)];
    const double tA = (lines.xA - origin) * perPixel;
    const double tB = (lines.xB - origin) * perPixel;
    AddTimeRow("X", tA, tB, false, timeValues_);
    // AddTimeRow has just appended the X row, so back() is that row; nothing may be added in
    // between.
    FormatInverse(readoutRows_.back().inverse, timeValues_.inverse, std::fabs(tB - tA));
}

void _cursor_draw::BuildMultiScopeTimeRows(const CursorReadoutInputs& in)
{
    BuildMultiScopeXRow(in);
    const int scope = params_.msSource == source_id::kCh2 ? source_id::kCh2 : source_id::kCh1;
    // A hidden channel still gets a row here, a blank one that also resets its valid flags,
    // whereas the level table leaves it out.
    if (IsShown(in, scope))
        AddSampleRow(in, scope, params_.msLines[static_cast<size_t>(scope)]);
    else
        AddBlankSampleRow(scope);
}

void _cursor_draw::BuildMultiScopeLevelRows(const CursorReadoutInputs& in)
{
    const int scope = params_.msSource == source_id::kCh2 ? source_id::kCh2 : source_id::kCh1;
    if (IsShown(in, scope))
        AddLevelRow(in, scope, params_.msLines[static_cast<size_t>(scope)]);
}

// Works like BuildYtRows for the one chosen channel, and the same vector holds the rows of either
// display.
void _cursor_draw::BuildMultiScopeRows(const CursorReadoutInputs& in)
{
    readoutRows_.clear();
    switch (in.msType) {
    case cursor_type::kTime:
        BuildMultiScopeTimeRows(in);
        break;
    case cursor_type::kVoltage:
        BuildMultiScopeLevelRows(in);
        break;
    case cursor_type::kScreen:
        BuildMultiScopeXRow(in);
        BuildMultiScopeLevelRows(in);
        break;
    default:
        break;
    }
}

// The rows must be built before the table is drawn, as the drawing call is handed no rows of its
// own. A layout code not listed draws nothing and leaves the rows and values of the last readout
// in place.
void _cursor_draw::DrawYtReadout(Draw& screen, const CursorReadoutInputs& in)
{
    constexpr uint32_t kLowHalf = 0xFFFF;
    switch (in.layoutCode) {
    case cursor_layout::kNormal:
    case cursor_layout::kZoom: {
        // The zoom layout takes only bits 0 to 15 of the source mask, so sources marked in the
        // upper half get no row.
        BuildYtRows(in, in.layoutCode == cursor_layout::kZoom ? in.sourceMask & kLowHalf : in.sourceMask);
        const CursorWindow& window = params_.windows[0];
        // The table starts 2 pixels inside the window's top left corner, at column 52 and row 35
        // for the default window.
        DrawYtTable(screen, window.left + 2, window.top + 2);
        break;
    }
    case cursor_layout::kMultiScope:
    case cursor_layout::kMultiScopeSplit:
        BuildMultiScopeRows(in);
        DrawMultiScopeTable(screen);
        break;
    default:
        break;
    }
}
