// The texts of numeric item values: the fixed formats and the step-record text with the
// characters the knob changes.

#include <cctype>
#include <cmath>
#include <cstring>

#include "core/text/unit_scaling.h"
#include "framework/draw/keo_draw.h"
#include "framework/draw/readout_texts.h"
#include "framework/menu/menu_value_text.h"
#include "framework/menu/sys_tools.h"

namespace {

// Turns numeric item values into text without touching the drawer's state. FormatItemValue picks a
// fixed format by flag and reads the same 64 bits either as an integer or as a double.
// FormatStepText scales a time value and also reports which characters the current step changes,
// as the count before them and the count marked.
constexpr size_t kStepNumberChars = 6;

// Copies the bit pattern instead of converting the number; a cast would turn the bits into a huge
// integer value.
double AsDouble(uint64_t bits)
{
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int PrefixOf(const ScaledValue& scaled) { return scaled.code & 0xFF; }

// Index of the digit at decade `exponent` of the number, or -1.
int DigitIndex(const std::string& number, int exponent)
{
    const size_t point = number.find('.');
    const int pointIndex = static_cast<int>(point == std::string::npos ? number.size() : point);
    // In "12.34" the point is at index 2, so exponent 0 gives index 1, the '2', and exponent -1
    // gives index 3, the '3'. Without a point the end of the text takes its place.
    const int index = exponent >= 0 ? pointIndex - 1 - exponent : pointIndex - exponent;
    if (index < 0 || index >= static_cast<int>(number.size()) || !std::isdigit(static_cast<unsigned char>(number[static_cast<size_t>(index)])))
        return -1;
    return index;
}

}  // namespace

// The flags are tested in order and the first match wins, so a value with several flags gets the
// earliest format. Integer formats use the low 32 bits; no match gives "NULL".
std::string keo_draw::FormatItemValue(uint64_t flags, uint64_t value)
{
    namespace f = menu_value_flag;
    const auto whole = static_cast<int32_t>(static_cast<uint32_t>(value));
    const double real = AsDouble(value);
    if (flags & f::kPercent)
        return readout_text::Format("%d%%", whole);
    if (flags & f::kDecimal)
        return readout_text::Format("%d", whole);
    if (flags & f::kHex)
        return whole >= 0 && whole < 16 ? readout_text::Format("0x0%x", static_cast<unsigned>(whole))
                                        : readout_text::Format("0x%x", static_cast<unsigned>(whole));
    if (flags & f::kTime) {
        ScaledValue time;
        ScaleTimeUnit(time, real);
        return readout_text::Format("%3.2f %s", time.value, std::string(readout_text::TimeUnit(time.code)).c_str());
    }
    if (flags & f::kRatio)
        return real < 1000 ? readout_text::Format("  %3.3fmV/A", real) : readout_text::Format("  %3.3fV/A", real / 1000);
    if (flags & f::kVolts)
        return readout_text::Format("  %3.3f V", real);
    if (flags & f::kTimes)
        return readout_text::Format("  %3.3fX", real);
    if (flags & f::kDecibel)
        return readout_text::Format("%3.3lf dB", real);
    return "NULL";
}

StepText keo_draw::FormatStepText(const ItemStep& step, double value)
{
    ScaledValue scaledValue;
    ScaledValue scaledStep;
    ScaleTimeUnit(scaledValue, value);
    ScaleTimeUnit(scaledStep, step.currentStep);
    const int valuePrefix = PrefixOf(scaledValue);
    const int stepPrefix = PrefixOf(scaledStep);
    std::string number;
    if (valuePrefix == stepPrefix) {
        // With equal prefixes the number is shown whole, and the cast drops any fraction.
        number = readout_text::Format("%d", static_cast<int>(scaledValue.value));
    } else {
        // The mask keeps the bits of the step's prefix that the value's prefix lacks, so there is
        // at least one decimal. The text is then cut to six characters, not rounded: 12.3456789
        // becomes "12.345".
        const int decimals = ((255 - valuePrefix) & stepPrefix) * 3 + 1;
        number = readout_text::Format("%.*lf", decimals, scaledValue.value).substr(0, kStepNumberChars);
    }
    const std::string unit(readout_text::TimeUnit(scaledValue.code));
    StepText text{number + unit, 0, 0};
    // A fine step marks the unit instead of a digit.
    if (step.fine != 0) {
        text.before = static_cast<int>(number.size());
        text.marked = static_cast<int>(unit.size());
        return text;
    }
    const double prefixScale = DownPrefixScale(valuePrefix);
    // The logarithm needs a positive ratio; otherwise the text is returned with nothing marked.
    if (prefixScale <= 0 || step.currentStep <= 0)
        return text;
    // Finds the decade of the step in the displayed unit. The small addend keeps a logarithm just
    // below a whole number from being floored one too low. A step of 10 units gives exponent 1,
    // which marks the '5' in "250".
    const int exponent = static_cast<int>(std::floor(std::log10(step.currentStep / prefixScale) + 1e-9));
    const int digit = DigitIndex(number, exponent);
    if (digit >= 0) {
        text.before = digit;
        text.marked = 1;
    }
    return text;
}
