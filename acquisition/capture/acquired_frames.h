#pragma once
// What the vertical system and the trigger control ask of the acquisition core: whether a
// frame is in memory, and to show it again after a setting changed. The acquisition core
// implements it; the composition root wires it.

#include <cstdint>

class AcquiredFrames {
public:
    virtual ~AcquiredFrames() = default;
    // A frame was read and is not yet turned into traces.
    virtual void SetNewFrame() = 0;
    virtual uint32_t GetFrameCount() const = 0;
};
