/*
 * Turns measured values into the text the displays print. A unit code carries its family in the
 * high byte and its prefix in the low byte: UnitTextsOf splits it and FormatMeasureValue puts the
 * result after the number. Codes out of range give empty texts, so a value is then printed without
 * a unit.
 */
#include "measure/draw/measure_value_text.h"

#include <cmath>
#include <cstdio>

#include "framework/menu/sys_tools.h"

namespace {

// Indexed by prefix, each step a thousand times smaller; \xB5 is the Latin-1 micro sign.
constexpr std::array<const char*, 5> kTimeUnits{"s", "ms", "\xB5s", "ns", "ps"};
constexpr std::array<const char*, 4> kFrequencyUnits{"Hz", "kHz", "MHz", "GHz"};

std::string Pick(const auto& table, size_t index) { return index < table.size() ? table[index] : ""; }

std::string SourceUnit(int kind, int prefix)
{
    const char* text = SysTools::UnitText(kind, prefix);
    return text != nullptr ? text : "";
}

}  // namespace

uint32_t MeasureSourceColour(ChannelIndex ch)
{
    // A channel outside the table gets the first colour.
    const size_t index = Slot(ch);
    return index < kMeasureSourceColours.size() ? kMeasureSourceColours[index] : kMeasureSourceColours[0];
}

UnitTexts UnitTextsOf(uint16_t code, int unitKind)
{
    // For example, 0x0102 is family 1, prefix 2, which gives microseconds, and family 5 adds an
    // "s" after the source's unit.
    const size_t prefix = code & 0xFF;
    switch (code >> 8) {
    case 0x0:
        return {SourceUnit(unitKind, static_cast<int>(prefix)), ""};
    case 0x1:
        return {Pick(kTimeUnits, prefix), ""};
    case 0x2:
        return {Pick(kFrequencyUnits, prefix), ""};
    case 0x3:
        return {"%", ""};
    case 0x4:
        return {"", "\xB0"};
    case 0x5:
        return {SourceUnit(unitKind, static_cast<int>(prefix)), "s"};
    default:
        return {};
    }
}

std::string FormatMeasureValue(const char* prefix, int item, const ScaledValue& value, int unitKind)
{
    char text[64];
    if (item == item::kPulse) {
        // A pulse count has no unit, and the cast drops any fraction.
        std::snprintf(text, sizeof(text), "%s%d", prefix, static_cast<int>(value.value));
    } else {
        const UnitTexts units = UnitTextsOf(value.code, unitKind);
        std::snprintf(text, sizeof(text), "%s%.2f%s%s", prefix, value.value, units.unit.c_str(),
                      units.suffix.c_str());
    }
    return text;
}

std::string FormatDvmNumber(double mantissa)
{
    // The sign plays no part in the choice of decimals: -123.44 prints as "-123.4".
    const double magnitude = std::fabs(mantissa);
    const char* format = magnitude < 10 ? "%.3lf" : magnitude < 100 ? "%.2lf" : magnitude < 1000 ? "%.1lf" : "%.0lf";
    char text[32];
    std::snprintf(text, sizeof(text), format, mantissa);
    return text;
}
