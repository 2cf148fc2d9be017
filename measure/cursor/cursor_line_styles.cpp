/*
 * Picks a style for each of the four cursor lines from the cursor type, the selected line and the
 * track flag. The selected line names a pair, and the type must show that pair.
 */
#include "measure/cursor/cursor_line_styles.h"

namespace {

using enum CursorLineStyle;

struct PairStyles {
    CursorLineStyle a;
    CursorLineStyle b;
};

// The selected pair: `selectedB` names the line that moves alone.
PairStyles SelectedPair(bool selectedB, bool track)
{
    // The partner is solid in track mode because one knob step then moves both lines.
    const CursorLineStyle partner = track ? kSolid : kDashed;
    return selectedB ? PairStyles{partner, kSolid} : PairStyles{kSolid, partner};
}

}  // namespace

CursorLineStyles CursorLineStylesFor(int type, uint8_t selectedLine, bool track)
{
    const bool vertical = selectedLine == cursor_line::kAx || selectedLine == cursor_line::kBx;
    const bool horizontal = selectedLine == cursor_line::kAy || selectedLine == cursor_line::kBy;
    const bool selectedB = selectedLine == cursor_line::kBx || selectedLine == cursor_line::kBy;
    CursorLineStyles styles;
    // A pair the type lacks skips both branches and all four lines stay kNone. For kScreen with
    // kBy selected and no track, BY is solid and AY, AX and BX are dashed.
    if (vertical && (type == cursor_type::kTime || type == cursor_type::kScreen)) {
        const PairStyles pair = SelectedPair(selectedB, track);
        styles.verticalA = pair.a;
        styles.verticalB = pair.b;
        if (type == cursor_type::kScreen)
            styles.horizontalA = styles.horizontalB = kDashed;
    } else if (horizontal && (type == cursor_type::kVoltage || type == cursor_type::kScreen)) {
        const PairStyles pair = SelectedPair(selectedB, track);
        styles.horizontalA = pair.a;
        styles.horizontalB = pair.b;
        if (type == cursor_type::kScreen)
            styles.verticalA = styles.verticalB = kDashed;
    }
    return styles;
}
