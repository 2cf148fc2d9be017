#pragma once
// How cursor lines move and where they are shown: the knob's step, one knob step of a pair
// of lines, the screen position of a line set in its window, and the sample-code rows.

#include <cstdint>

#include "framework/tasks/key_arg.h"
#include "measure/cursor/cursor_params.h"

// The limits a line never leaves.
struct CursorRange {
    int low;
    int high;
};

// Where one knob step of a pair stops: the independent clamp, the track mode's blocking
// edges, and the range the track mode shifts the leading line back into.
struct CursorPairLimits {
    CursorRange clamp;
    CursorRange trackEdges;
};

// The pixels of one knob event: its step count, or 15 for a fast coarse turn.
int CursorStepSize(KeyArg key);

// One line moved by a signed step and clamped.
void MoveCursorLine(uint16_t& line, int delta, CursorRange clamp);
// Track mode: both lines move together keeping their distance; nothing moves while either
// sits on the edge ahead, and a leading line past the clamp is shifted back onto it.
void MoveCursorPair(uint16_t& a, uint16_t& b, int delta, const CursorPairLimits& limits);

// The screen fields of `lines` from its grid fields and `window`.
void MapCursorLineSet(CursorLineSet& lines, const CursorWindow& window);

// The screen row of an 8-bit sample code: 227 on row 33, 27 on row 433.
int16_t CursorCodeToRow(uint8_t code);

// An XY amplitude line's column (vertical lines) and row (horizontal lines) for a sample code.
struct XyLinePlace {
    uint16_t x;
    uint16_t y;
};
XyLinePlace XyLineFromCode(uint8_t code);

// One knob event on the line set of the YT or multi-scope display: the pair the type and the
// selected line name moves, by a line (independent) or together (track).
struct YtKnobState {
    int type;
    uint8_t selectedLine;
    bool track;
    CursorRange horizontalTrackEdges;  // where track mode stops the horizontal pair
};
void StepYtLines(CursorLineSet& lines, KeyArg key, const YtKnobState& state);
