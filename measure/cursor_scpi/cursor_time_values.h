#pragma once
// The times of the cursor lines that the value queries answer, computed from the cursor record
// and the horizontal system rather than from the last readout, so that a query right after a
// move sees the new place. Each is rebuilt from its split mantissa, as the screen shows it.

#include <optional>

#include "measure/cursor/cursor_params.h"

class HorizontalReadout;
class SysRunState;

// Which time of a line pair: line A, line B, or their distance.
enum class CursorTimePart { kA = 0, kB = 1, kDelta = 2 };

struct CursorTimeInputs {
    const SysRunState& state;
    const HorizontalReadout& horizontal;
    const CursorParams& params;
};

// The YT lines of CH1, CH2 or MATH in the page's unit; 0 for any other source. None for a
// frequency of a time too close to 0.
std::optional<double> CursorTimeValue(const CursorTimeInputs& in, int source, CursorTimePart part);
// The YT lines against the time base of the reference drawn last; none while no reference is
// shown, 0 when no reference was drawn or for a source other than REFA and REFB.
std::optional<double> CursorRefTimeValue(const CursorTimeInputs& in, int source, CursorTimePart part);
// The multi-scope lines of the command source against scope `scope`'s time base, in seconds;
// 0 for a scope other than 0 and 1.
std::optional<double> CursorScopeTimeValue(const CursorTimeInputs& in, int scope, int lineScope,
                                           CursorTimePart part);
