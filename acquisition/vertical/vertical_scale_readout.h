#pragma once
// What the trigger control reads of the vertical system beyond the screen readouts: the
// scale a level code is measured in and the position the frame in memory was taken with.
// The vertical system implements it; the composition root wires it.

#include "framework/draw/vertical_readout.h"

class VerticalScaleReadout : public VerticalReadout {
public:
    // Index into the volts/div table; -1 for a refused source.
    virtual int GetChScaleIndex(int source) const = 0;
    // Volts/div with the probe; -1.0 for a refused source.
    virtual float GetChRealScale(int source) const = 0;
    // The vernier's volts/div, 1.0 for a source other than a channel; -1.0 for a refused one.
    virtual float GetChFineScale(int source) const = 0;
    // 1.0 for a refused source.
    virtual float GetProbeRatio(int source) const = 0;
    // Position code the frame in memory was taken with; 0 for a refused source.
    virtual int GetChAcqPos(int source) const = 0;
};
