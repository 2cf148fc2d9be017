#pragma once
// The state of a bus unit's popup value editor: open or not, the digit under the cursor or
// the exit position after the last one, and whether the knob moves the cursor or changes the
// digit. Not saved; closed on every page switch.

#include <cstdint>

struct PopupEditor {
    int16_t open = 0;
    int16_t cursor = 0;  // -1 on the exit position
    uint8_t exitFlag = 0;
    uint8_t editMode = 0;  // 0: the knob moves the cursor, 1: it changes the digit

    void Open()
    {
        Reset();
        open = 1;
    }
    void Close()
    {
        Reset();
        open = 0;
    }
    void Reset()
    {
        cursor = 0;
        exitFlag = 0;
        editMode = 0;
    }
    // One step around the ring of `digits` positions and the exit position.
    void MoveCursor(bool right, int digits)
    {
        if (exitFlag != 0) {
            exitFlag = 0;
            cursor = static_cast<int16_t>(right ? 0 : digits - 1);
        } else if ((right && cursor >= digits - 1) || (!right && cursor <= 0)) {
            exitFlag = 1;
            cursor = -1;
        } else {
            cursor = static_cast<int16_t>(cursor + (right ? 1 : -1));
        }
    }
};
