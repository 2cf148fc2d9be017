#pragma once
// One measured item: its validity, its value in base units and the value split into a
// mantissa and a unit code. High byte of the code = quantity, low byte = prefix.

#include <cstdint>

#include "core/text/unit_scaling.h"

struct MeasureSlot {
    int16_t state = 0;  // 1 valid; anything else (a never-written slot too) invalid
    float value = 0.0f;
    ScaledValue scaled;
};

inline constexpr int16_t kSlotValid = 1;
inline constexpr int16_t kSlotInvalid = -1;
inline constexpr uint16_t kClearedUnitCode = 0xFFFF;
inline constexpr MeasureSlot kClearedSlot{kSlotInvalid, -1.0f, {-1.0, kClearedUnitCode}};

inline bool IsValid(const MeasureSlot& slot) { return slot.state == kSlotValid; }

// The quantity of an item, as the high byte of its unit code.
enum class UnitFamily : uint16_t {
    kVolts = 0,
    kSeconds = 256,
    kHertz = 512,
    kPercent = 768,
    kDegrees = 1024,
    kVoltSeconds = 1280,
};

UnitFamily FamilyOfItem(int id);

// The split of a value in its family: volts by ScaleMicroToMega, seconds by ScaleTimeUnit,
// hertz by ScaleFreqUnit, percent and degrees unsplit, volt-seconds the volts split with
// 0x500 in the code.
ScaledValue ScaleInFamily(UnitFamily family, float value);

// A valid slot of the value: +0.0 for any zero.
MeasureSlot ValidSlot(UnitFamily family, float value);
