#pragma once
// What the horizontal system asks of the vertical system when it reprograms the screen window.
// The vertical system implements it; the composition root wires it.

class VerticalRefresh {
public:
    virtual ~VerticalRefresh() = default;
    // Registers 212, 218 and 220 from the live and acquired positions of both channels.
    virtual int WritePositionRegisters() = 0;
    // The fine-gain words of both channels, without the cap of a single channel's change.
    virtual int ApplyFineGainBoth() = 0;
};
