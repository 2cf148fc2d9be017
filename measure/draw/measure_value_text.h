#pragma once
// How the Measure displays print a split value: its unit text and suffix by the unit code's
// family, and the colours they share.

#include <array>
#include <cstdint>
#include <string>

#include "core/text/unit_scaling.h"
#include "measure/engine/measure_vocabulary.h"

namespace measure_colour {
inline constexpr uint32_t kKey = 0xFFF200;
inline constexpr uint32_t kValue = 0xE6E6E6;
inline constexpr uint32_t kHighlight = 0x3399FF;
inline constexpr uint32_t kWhite = 0xFFFFFF;
}  // namespace measure_colour

// Source colour and badge picture by channel index (CH1, CH2, index 2, MATH).
inline constexpr std::array<uint32_t, 4> kMeasureSourceColours{0xFFCC00, 0x00CCCC, 0xFF0000, 0xFF0000};
inline constexpr std::array<uint16_t, 4> kMeasureBadges{36, 37, 40, 40};

uint32_t MeasureSourceColour(ChannelIndex ch);

struct UnitTexts {
    std::string unit;
    std::string suffix;
};

// 8-bit (Latin-1) texts of the unit code's family; `unitKind` is the source's unit for the
// volts families.
UnitTexts UnitTextsOf(uint16_t code, int unitKind);
// "%.2f%s%s" of the mantissa, unit and suffix, or "%d" of the mantissa for Pulse; `prefix`
// goes first (" ", ": " or nothing).
std::string FormatMeasureValue(const char* prefix, int item, const ScaledValue& value, int unitKind);
// A DVM mantissa with three decimals below 10, two below 100, one below 1000, else none.
std::string FormatDvmNumber(double mantissa);
