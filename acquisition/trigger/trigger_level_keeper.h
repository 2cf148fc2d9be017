#pragma once
// What the vertical system asks of the trigger control when a channel's position, scale or
// probe changes: the levels on that channel move with it or keep their volts. The trigger
// control implements it; the composition root wires it.

#include "framework/draw/trigger_readout.h"

class TriggerLevelKeeper : public TriggerReadout {
public:
    // A two-source trigger type borrows the moved channel as its source for a moment.
    virtual int SetSource(int source) = 0;
    virtual int SetLevel(int source, int level, int code) = 0;
    virtual float SetLevelVolts(int source, int level, float volts) = 0;
    // Step 0 re-applies the selected levels.
    virtual int StepLevel(int step) = 0;
    // After a probe change the levels keep their codes and take new volts.
    virtual void LevelVoltsFromPosition(int source, float probeRatio) = 0;
    // Both levels' volts from their codes at the source's present scale and position.
    virtual void UpdateLevelVolts(int source) = 0;
};
