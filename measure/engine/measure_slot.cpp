/*
 * Decides which quantity an item id stands for and splits a value into mantissa and unit code to
 * suit. ValidSlot joins the two forms, so a slot's plain value and its split come from the same
 * number.
 */
#include "measure/engine/measure_slot.h"

#include "measure/engine/measure_vocabulary.h"

UnitFamily FamilyOfItem(int id)
{
    switch (id) {
    case item::kFreq:
        return UnitFamily::kHertz;
    case item::kPduty:
    case item::kNduty:
    case item::kOverSht:
    case item::kPersht:
    case item::kPulse:
        return UnitFamily::kPercent;
    case item::kArea:
    case item::kCycArea:
        return UnitFamily::kVoltSeconds;
    case item::kPhase:
        return UnitFamily::kDegrees;
    default:
        // Relies on the order of the ids: those up to kAcRms are volts, later ones seconds, unless
        // a case above names them.
        return id <= item::kAcRms ? UnitFamily::kVolts : UnitFamily::kSeconds;
    }
}

ScaledValue ScaleInFamily(UnitFamily family, float value)
{
    ScaledValue scaled;
    const auto v = static_cast<double>(value);
    switch (family) {
    case UnitFamily::kVolts:
        ScaleMicroToMega(scaled, v);
        break;
    case UnitFamily::kSeconds:
        ScaleTimeUnit(scaled, v);
        break;
    case UnitFamily::kHertz:
        ScaleFreqUnit(scaled, v);
        break;
    case UnitFamily::kVoltSeconds:
        ScaleMicroToMega(scaled, v);
        // Works because the volts family is 0: the high byte is still free, so a code of 0x0003
        // becomes 0x0503.
        scaled.code |= static_cast<uint16_t>(UnitFamily::kVoltSeconds);
        break;
    case UnitFamily::kPercent:
    case UnitFamily::kDegrees:
        scaled = {v, static_cast<uint16_t>(family)};
        break;
    }
    return scaled;
}

MeasureSlot ValidSlot(UnitFamily family, float value)
{
    // Negative zero compares equal to 0.0f, so it is replaced before the split as well.
    const float stored = value == 0.0f ? 0.0f : value;
    return {kSlotValid, stored, ScaleInFamily(family, stored)};
}
