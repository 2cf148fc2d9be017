/*
 * Picks the time-base index and the zero-time column for YT cursors, both taken from CH1, so that
 * a cursor column can be turned into a time.
 */
#include "measure/cursor/cursor_time_base.h"

#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/horizontal_readout.h"
#include "measure/cursor/cursor_params.h"

namespace {

// From this index on (50 ms/div and slower) the screen centre is the time origin.
constexpr int kCentreOriginIndex = 26;
constexpr int kScreenCentre = 400;

}  // namespace

int YtCursorTimebaseIndex(const SysRunState& state, const HorizontalReadout& horizontal)
{
    return state.GetZoomMode() != 0 ? horizontal.GetWindowTimebaseIndex(source_id::kCh1)
                                    : horizontal.GetTimebaseIndex(source_id::kCh1);
}

int YtCursorOrigin(int timebaseIndex, const HorizontalReadout& horizontal)
{
    return timebaseIndex >= kCentreOriginIndex ? kScreenCentre : TriggerOrigin(source_id::kCh1, horizontal);
}

// The trigger pixel is counted from the grid's left edge, so that edge is added to get a screen
// column.
int TriggerOrigin(int source, const HorizontalReadout& horizontal)
{
    return horizontal.GetTrigPx(source) + cursor_grid::kLeft;
}
