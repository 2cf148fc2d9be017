#pragma once
// What the vertical system and the trigger control ask of the horizontal system after their own
// changes. The horizontal system implements it; the composition root wires it.

class HorizontalControl {
public:
    virtual ~HorizontalControl() = default;
    // Register 288 from the serial-bus display, the export dot count and the zoom factor.
    virtual int ApplyDotMode() = 0;
    // Step 0 re-applies the current time base of the source.
    virtual int StepTimebase(int source, int step) = 0;
    // The zoom window's time base; -1 unless zoom or XY is on.
    virtual int ApplyWindowTimebase(int source, int step) = 0;
};
