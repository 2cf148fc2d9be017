#pragma once
// The state of the multipurpose knob walking a page's list of items; owned by the page.

#include <cstdint>

// A knob list holds at most this many entries; further ids are not reached.
inline constexpr int kMaxKnobItems = 255;

struct KnobList {
    uint16_t toggle = 0;   // 0/1, flipped by the soft keys
    int16_t editing = 0;   // 0/1: the knob edits the item at `position`
    uint8_t position = 0;  // index into `items`
    int16_t cursor = 0;    // option highlighted while editing
    int16_t hold = 0;      // 0/1, flipped by PAUSE
    int16_t pauseEnabled = 0;  // 1 while editing an item with the hold flag
    uint8_t entryFlag = 0;     // 1 after Select while editing a number-entry item
    const int32_t* items = nullptr;  // item ids ended by -1; each read as its low 16 bits

    // Leaves the item being edited, and the hold its PAUSE set: a hold kept past the end of
    // editing would route every later Select to a closed editor.
    void StopEditing()
    {
        editing = 0;
        hold = 0;
        pauseEnabled = 0;
    }
};
