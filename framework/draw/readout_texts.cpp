/*
 * Turns state codes and measured values into the short texts of the readouts. Codes go through one
 * bounds-checked table lookup, while numbers are first scaled to a value and a unit code, whose
 * unit text is then looked up and printed behind the value.
 */
#include "framework/draw/readout_texts.h"

#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/text/unit_scaling.h"

namespace readout_text {

namespace {

template <size_t N>
std::string_view Lookup(const std::array<std::string_view, N>& table, int index)
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || index >= static_cast<int>(N))
        return {};
    return table[static_cast<size_t>(index)];
}

// The micro sign is the single byte 0xB5, as in Latin-1, not UTF-8. The escape ends at "s" because
// that is no hex digit.
constexpr std::array<std::string_view, 5> kTimeUnits{"s", "ms", "\xB5s", "ns", "ps"};
constexpr std::array<std::string_view, 4> kFrequencyUnits{"Hz", "kHz", "MHz", "GHz"};
constexpr std::array<std::string_view, 5> kPointPrefixes{"", "k", "M", "G", "T"};
constexpr std::array<std::string_view, 7> kDepthChoices{"Auto", "7k", "70k", "700k", "7M", "28M", "56M"};
constexpr std::array<std::string_view, 8> kProbeTexts{"0.001X", "0.01X", "0.1X", "1X",
                                                      "10X",    "100X",  "1000X", "2000X"};
constexpr std::array<std::string_view, 17> kTriggerTypeNames{
    "E", "P", "Video", "S", "R", "W", "D", "T", "Dur", "SH", "N", "Pa", "U", "I2C", "SPI", "CAN", "LIN"};
constexpr std::array<std::string_view, 5> kCouplingNames{"DC", "AC", "HF", "LF", "NF"};
constexpr std::array<std::string_view, 5> kConditionLetters{"H", "L", "X", "R", "F"};

}  // namespace

// Subtracting the first code makes the table start at 0; the table order must follow the code
// order.
std::string_view TimeUnit(int code) { return Lookup(kTimeUnits, code - time_code::kSeconds); }
std::string_view FrequencyUnit(int code) { return Lookup(kFrequencyUnits, code - freq_code::kNone); }
std::string_view PointPrefix(int code) { return Lookup(kPointPrefixes, code - freq_code::kNone); }
std::string_view DepthChoice(int code) { return Lookup(kDepthChoices, code); }
std::string_view ProbeText(int code) { return Lookup(kProbeTexts, code); }
std::string_view TriggerTypeName(int type) { return Lookup(kTriggerTypeNames, type); }
std::string_view CouplingName(int coupling) { return Lookup(kCouplingNames, coupling); }
std::string_view ConditionLetter(int code) { return Lookup(kConditionLetters, code); }

std::string Format(const char* format, ...)
{
    // Longer results are cut to 159 characters plus the closing zero.
    std::array<char, 160> text{};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    return text.data();
}

// Decimals shrink as the ratio grows: 2.5 gives "2.500X", 250 gives "250.0X".
std::string CustomProbeText(double ratio)
{
    if (ratio < 0.001)
        return Format("%0.5fX", ratio);
    if (ratio < 10)
        return Format("%3.3fX", ratio);
    if (ratio < 100)
        return Format("%3.2fX", ratio);
    if (ratio < 1000)
        return Format("%3.1fX", ratio);
    return Format("%5.1fX", ratio);
}

std::string DepthText(int choice, double autoDepth)
{
    // Choice 3 gives "700kpts"; an unknown choice gives an empty text, without a bare "pts".
    if (choice != 0) {
        const std::string_view text = DepthChoice(choice);
        return text.empty() ? std::string() : Format("%spts", std::string(text).c_str());
    }
    ScaledValue depth;
    ScaleFreqUnit(depth, autoDepth);
    const std::string prefix(PointPrefix(depth.code));
    // Whole values drop the decimal: 7 with prefix "k" reads "7kpts ", 1.4 reads "1.4kpts ".
    if (depth.value == std::floor(depth.value))
        return Format("%d%spts ", static_cast<int>(depth.value), prefix.c_str());
    return Format("%.1lf%spts ", depth.value, prefix.c_str());
}

std::string HorizontalOffsetText(double seconds)
{
    ScaledValue offset;
    ScaleTimeUnit(offset, seconds);
    // The unit table has nothing above seconds, so 2500 s becomes "2.50ks" here. fabs treats
    // negative offsets alike.
    if (offset.code == time_code::kSeconds && std::fabs(offset.value) >= 1000)
        return Format("%.2lfks", offset.value / 1000);
    return Format("%.2lf%s", offset.value, std::string(TimeUnit(offset.code)).c_str());
}

}  // namespace readout_text
