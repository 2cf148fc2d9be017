#pragma once
// What the screen readouts read of the trigger control. The trigger control implements it;
// the composition root hands it to the drawer.

#include <cstdint>

class TriggerReadout {
public:
    virtual ~TriggerReadout() = default;
    // Adjusted level code of level 0 or 1, relative to the position; 0 when unknown.
    virtual int16_t GetLevelDrawCode(int source, int level) const = 0;
    // Level in volts of CH1 or CH2; 0.0 for other sources.
    virtual float GetLevelVolts(int source, int level) const = 0;
    virtual int GetSource() const = 0;
    // First (0) or second (1) source of a two-source type, else the source.
    virtual int GetSubSource(int index) const = 0;
    // The level the knob moves.
    virtual int GetActiveLevelIndex() const = 0;
    // The acquisition MultiScope settings are shown for.
    virtual int GetAcqSelect() const = 0;
};
