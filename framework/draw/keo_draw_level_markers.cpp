// Trigger level markers at the right edge of the graticule and the offset labels beside the
// traces, with the lines and texts shown for three seconds after a change.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/text/unit_scaling.h"
#include "framework/draw/keo_draw.h"
#include "framework/draw/readout_layout.h"
#include "framework/draw/readout_texts.h"
#include "framework/draw/trigger_readout.h"
#include "framework/draw/vertical_readout.h"
#include "framework/menu/sys_tools.h"

namespace {

// Draws the trigger level glyphs on the right and the source labels on the left, with extra lines
// and values for three seconds after a move. DrawLevelMarkers decides whether levels are shown and
// calls DrawLevelMarker for each; that one compares the code with the last one seen and starts a
// timer shared by both levels, which DrawLevelMarkers later ends. DrawOffsetLabels places its
// texts by the rows in markers_, which must be set beforehand, and adds offsets just while the
// trigger level flag is clear.
constexpr int64_t kChangeShownMs = 3000;
constexpr int kLevelGlyph = 8;
constexpr int kDash = 5;
constexpr int kTextBoxHeight = 19;
constexpr uint32_t kBlack = 0x000000;
constexpr std::array<uint32_t, 4> kTriggerSourceColours{0xFFCC00, 0x00CCCC, 0x009900, 0xAC04E4};
constexpr int kSingleLevel = 1;  // the level of single-level types; level 0 is the second one
// A selection of 0 or 1 names one level; 2 stands for both.
constexpr int kBothLevelsSelected = 2;

bool HasTwoLevels(int type) { return type >= 3 && type <= 6; }
// Type 6 has two levels too but is left out here, so its selected level is dashed and its
// unselected one solid.
bool SolidWhenSelected(int type) { return type >= 3 && type <= 5; }

// Text on a translucent black box 2 pixels larger on each side.
void DrawShadedText(keo_draw& draw, int row, int col, const std::string& text, uint32_t colour, int layer)
{
    const int width = draw.TextWidth(Draw::kNarrowText, text.c_str());
    // Empty text would otherwise leave a bare box 4 pixels wide.
    if (width <= 0)
        return;
    // The shade goes down first, or it would darken the text as well.
    draw.ShadeRect(row - 2, col - 2, width + 4, kTextBoxHeight, kBlack, layer);
    draw.DrawText(row, col, text.c_str(), colour, layer);
}

// The format must take a double and then a string. A null unit becomes empty text, since "%s"
// needs a valid pointer.
std::string ScaledText(const char* format, double value, int unitKind)
{
    ScaledValue scaled;
    ScaleMicroToMega(scaled, value);
    const char* unit = SysTools::UnitText(unitKind, scaled.code);
    return readout_text::Format(format, scaled.value, unit ? unit : "");
}

}  // namespace

// While the levels are hidden this returns before the expiry step, so a running change is closed
// on the first visible pass after its time is up.
void keo_draw::DrawLevelMarkers()
{
    if (!HasReadoutInputs())
        return;
    const SysRunState& state = *state_;
    const int coupling = state.GetTrigCoupling();
    const bool hidden = view_.fftView == 2 || (state.GetIndependentMode() != 0 && state.GetRollMode() == 0) ||
                        view_.timeBaseMode != 0 || state.GetTrigSource() > 3 || coupling == 1 || coupling == 3;
    if (hidden)
        return;
    SetFontSize(2);
    const int type = state.GetTrigType();
    const int levels = HasTwoLevels(type) ? 2 : 1;
    for (int n = 0; n < levels; ++n)
        DrawLevelMarker(n == 0 ? kSingleLevel : 1 - kSingleLevel);
    // Runs after both markers are drawn, and clearing levelChanged_ makes the state's flag be
    // cleared once per change, not on each pass.
    if (levelChanged_ && NowMs() - levelChangeMs_ >= kChangeShownMs) {
        levelChanged_ = false;
        state_->ClearTrigLevelActive();
    }
}

void keo_draw::DrawLevelMarker(int level)
{
    SysRunState& state = *state_;
    const int source = inputs_.trigger->GetSource();
    // At two rows per code this keeps the full-window marker between rows 34 and 434.
    const int code = std::clamp<int>(inputs_.trigger->GetLevelDrawCode(source, level), -100, 100);

    const size_t slot = static_cast<size_t>(level);
    // The first code seen for a level is just remembered, so the first drawing does not count as a
    // change.
    if (levelSeen_[slot] && lastLevelCodes_[slot] != code) {
        levelChangeMs_ = NowMs();
        levelChanged_ = true;
    }
    levelSeen_[slot] = true;
    lastLevelCodes_[slot] = static_cast<int16_t>(code);

    const bool mathShown = readout::Shown(view_.sourceMask, source_id::kMath);
    const bool fftWithMath = view_.fftView >= 1 && view_.fftView <= 3 && mathShown;
    // The full window uses two rows per code, with code 0 at row 234. Split and FFT windows use
    // one row per code around their own centres, and channel 2's window lies lower. Zoom uses 1.4
    // rows, truncated: code 33 gives 46 and so row 259.
    int row = (117 - code) * 2;
    if (view_.SplitMultiScope())
        row = (source == source_id::kCh2 ? 333 + 8 : 133) - code;
    else if (fftWithMath)
        row = 133 - code;
    else if (view_.zoom != 0)
        row = 305 - static_cast<int>(1.4 * code);

    const int glyphCol = view_.menuShown && !view_.videoBusy ? 653 : 733;
    DrawBigGlyph(row - 6, glyphCol, kLevelGlyph, readout::kTextColour, 1);
    // With two levels the second call overwrites this, leaving the position of level 0.
    levelMarker_ = {row - 6, glyphCol};

    // The time is shared, so moving one level also brings up the line of the other.
    if (!levelChanged_ || NowMs() - levelChangeMs_ >= kChangeShownMs)
        return;
    const int sourceCode = state.GetTrigSource();
    const uint32_t colour = sourceCode >= 0 && sourceCode < static_cast<int>(kTriggerSourceColours.size())
                                ? kTriggerSourceColours[static_cast<size_t>(sourceCode)]
                                : readout::kTextColour;
    const int lineStart = view_.fftView != 0 && mathShown ? 400 : 53;
    const int lineRow = row - 1;
    const int type = state.GetTrigType();
    const int selection = state.GetTrigLevelSel();
    const bool selected = selection == kBothLevelsSelected || selection == level;
    // Solid when both sides agree: for types 3 to 5 the selected level is solid and the other
    // dashed, and for the remaining types it is the reverse.
    const bool solid = selected == SolidWhenSelected(type);
    // Black dashes directly above and below set the selected line off from the traces.
    if (selected) {
        DrawDashedLine(lineRow - 1, lineStart, lineRow - 1, glyphCol, kBlack, kDash, 1);
        DrawDashedLine(lineRow + 1, lineStart, lineRow + 1, glyphCol, kBlack, kDash, 1);
    }
    if (solid)
        DrawLine(lineRow, lineStart, lineRow, glyphCol, colour, 1);
    else
        DrawDashedLine(lineRow, lineStart, lineRow, glyphCol, colour, kDash, 1);

    if (state.GetTrigLevelActive() == 0)
        return;
    const int textCol = fftWithMath ? 423 : 53;
    // Near the bottom the text moves above the line: for row 434 it starts at row 413.
    const int textRow = row > 410 ? row - 21 : row;
    DrawShadedText(*this, textRow, textCol,
                   ScaledText("%3.2f %s", inputs_.trigger->GetLevelVolts(source, level), inputs_.vertical->GetChUnit(source)),
                   readout::kTextColour, 1);
}

void keo_draw::DrawOffsetLabels()
{
    if (!HasReadoutInputs() || view_.timeBaseMode != 0 || view_.fftView == 2)
        return;
    constexpr std::array<int, 5> kLabelled{source_id::kCh1, source_id::kCh2, source_id::kMath, source_id::kRefA,
                                           source_id::kRefB};
    // Paired by index with kLabelled, so the two lists must keep the same order and length.
    constexpr std::array<uint32_t, 5> kColours{0xFFCC00, 0x00CCCC, 0xFF0000, 0xB0B000, 0x00A4A4};
    const VerticalReadout& vertical = *inputs_.vertical;
    const int active = state_->GetActiveCh();
    // Offsets appear for three seconds after a position change, but not while the trigger level
    // text is active.
    const bool recentMove = NowMs() - vertical.GetPosChangeTime() < kChangeShownMs &&
                            state_->GetTrigLevelActive() == 0;
    SetFontSize(2);
    // Draws one source's label, its offset, or both as in "label   offset"; a source with neither
    // gets nothing. Math is skipped while it shows an FFT.
    const auto drawLabel = [&](size_t i) {
        const int source = kLabelled[i];
        if (!readout::Shown(view_.sourceMask, source) || (source == source_id::kMath && view_.mathIsFft))
            return;
        const char* labelBytes = vertical.HasChLabel(source) ? vertical.GetChLabel(source) : nullptr;
        const std::string label = labelBytes ? std::string(labelBytes, strnlen(labelBytes, 8)) : std::string();
        std::string text = label;
        if (recentMove) {
            float volts = 0;
            vertical.GetChOffset(source, &volts, nullptr);
            const std::string offset = ScaledText("%3.2f%s", volts, vertical.GetChUnit(source));
            text = label.empty() ? offset : readout_text::Format("%s   %s", label.c_str(), offset.c_str());
        }
        if (text.empty())
            return;
        int low = 35;
        int high = 415;
        if (view_.SplitMultiScope()) {
            low = source == source_id::kCh2 ? 243 : 43;
            high = source == source_id::kCh2 ? 418 : 218;
        } else if (view_.zoom != 0) {
            low = 170;
            high = 430;
        }
        // Keeps the text within its own window when the trace marker lies outside: in split view a
        // channel 2 marker at row 460 gives a label at row 418.
        const int row = std::clamp<int>(markers_[static_cast<size_t>(source)].row, low, high);
        DrawShadedText(*this, row, 53, text, kColours[i], 1);
    };
    // The active source is left for a second pass, so that its label ends up on top where labels
    // overlap.
    for (size_t i = 0; i < kLabelled.size(); ++i)
        if (kLabelled[i] != active)
            drawLabel(i);
    for (size_t i = 0; i < kLabelled.size(); ++i)
        if (kLabelled[i] == active)
            drawLabel(i);
}
