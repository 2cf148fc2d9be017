/*
 * Turns raw doubles into readout text and a matching number. The formatters follow one path: a
 * scaling helper splits the value into a mantissa and a prefix code, the code selects the unit
 * text, and the mantissa times the prefix's multiplier becomes the stored value.
 */
#include "measure/cursor/cursor_value_text.h"

#include <cmath>

#include "acquisition/horizontal/horizontal_tables.h"
#include "core/text/unit_scaling.h"
#include "framework/draw/readout_texts.h"
#include "framework/menu/sys_tools.h"

namespace {

constexpr double kPixelsPerDivision = 50.0;
constexpr double kSmallestTime = 1e-12;
constexpr int kLowByte = 0xFF;

// Building a std::string from a null pointer is undefined, so a missing unit text becomes an empty
// one.
std::string TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

double CursorSecondsPerPixel(int timebaseIndex) { return horizontal::TimebaseSeconds(timebaseIndex) / kPixelsPerDivision; }

CursorValueText CursorTimeText(double seconds)
{
    ScaledValue split;
    ScaleTimeUnit(split, seconds);
    return {readout_text::Format("%.2lf%s", split.value, std::string(readout_text::TimeUnit(split.code)).c_str()),
            split.value * DownPrefixScale(split.code & kLowByte)};
}

// The sign of t is dropped: -0.002 s gives 1/0.002, or 500 Hz.
void FormatInverse(std::string& text, double& hertz, double t)
{
    if (std::fabs(t) < kSmallestTime) {
        text = kNoCursorValue;
        return;
    }
    ScaledValue split;
    ScaleFreqUnit(split, 1.0 / std::fabs(t));
    text = readout_text::Format("%.1lf%s", split.value, std::string(readout_text::FrequencyUnit(split.code)).c_str());
    hertz = split.value * UpPrefixScale(split.code & kLowByte);
}

CursorValueText CursorQuantityText(double v, int unitKind, int decimals)
{
    ScaledValue split;
    ScaleMicroToMega(split, v);
    return {readout_text::Format("%.*lf%s", decimals, split.value, TextOrEmpty(SysTools::UnitText(unitKind, split.code)).c_str()),
            split.value * UnitPrefixScale(unitKind, split.code)};
}

CursorValueText CursorQuantityText11(double v, int unitKind)
{
    ScaledValue split;
    ScaleFemtoToPeta(split, v);
    // This must come before the return, because the code selects both the unit text and the
    // multiplier.
    if (std::fabs(split.value) < kSmallestTime)
        split.code = si_code::kNone;
    return {readout_text::Format("%.2lf%s", split.value, TextOrEmpty(SysTools::UnitText11(unitKind, split.code)).c_str()),
            split.value * UnitPrefixScale11(unitKind, split.code)};
}
