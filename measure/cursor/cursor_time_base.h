#pragma once
// Which time base and which origin column turn a YT cursor column into a time: CH1's (its
// zoom window's while zoomed), from the trigger column, or from the screen centre on slow
// time bases.

class HorizontalReadout;
class SysRunState;

int YtCursorTimebaseIndex(const SysRunState& state, const HorizontalReadout& horizontal);
// The origin column of the YT cursors for a time-base index of CH1.
int YtCursorOrigin(int timebaseIndex, const HorizontalReadout& horizontal);
// The origin column of a source's own trigger column (references, the multi-scope displays).
int TriggerOrigin(int source, const HorizontalReadout& horizontal);
