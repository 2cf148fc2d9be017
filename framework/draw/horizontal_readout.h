#pragma once
// What the screen readouts read of the horizontal system. The horizontal system implements
// it; the composition root hands it to the drawer. Sources are indices 0..10, taken first.

#include <cstdint>

// The memory overview bar of a horizontal record, in pixels of the 149-pixel bar.
struct MemoryBarMarks {
    uint16_t triggerPx = 0;
    uint16_t triggerOutside = 0;
    uint16_t windowStartPx = 0;
    uint16_t windowEndPx = 0;
};

class HorizontalReadout {
public:
    virtual ~HorizontalReadout() = default;
    // Index into the time/div table.
    virtual int GetTimebaseIndex(int source) const = 0;
    // The zoom window's index into the time/div table.
    virtual int GetWindowTimebaseIndex(int source) const = 0;
    // Samples per second of a channel's record.
    virtual double GetSampleRate(int source) const = 0;
    // Trigger pixel 0..700 on the screen.
    virtual int GetTrigPx(int source) const = 0;
    // Horizontal offset of a channel in seconds.
    virtual double GetHorizOffset(int source) const = 0;
    // Depth in points chosen by the automatic depth; 0 while a fixed depth is chosen.
    virtual double GetAutoDepth(int source) const = 0;
    virtual MemoryBarMarks GetMemoryBarMarks(int source) const = 0;
};
