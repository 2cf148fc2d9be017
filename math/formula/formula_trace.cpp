/*
 * Turns the screen codes of two channels into volts, evaluates a formula over them and turns the
 * result back into screen codes; a separate function builds the trace's label. The channel buffers
 * carry their scale at index 0, so point i sits at i + 1 in them and in the result. Code 0 stands
 * for a point that is not shown.
 */
#include "math/formula/formula_trace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr int kLowestCode = 27;
constexpr int kHighestCode = 227;
constexpr size_t kLabelMax = 40;
constexpr size_t kLabelKept = 32;

constexpr std::array<const char*, 39> kVoltsPerDivTexts{
    "100u", "200u", "500u", "1m",   "2m",   "5m",   "10m",  "20m",  "50m",  "100m", "200m", "500m", "1",
    "2",    "5",    "10",   "20",   "50",   "100",  "200",  "500",  "1k",   "2k",   "5k",   "10k",  "20k",
    "50k",  "100k", "200k", "500k", "1M",   "2M",   "5M",   "10M",  "20M",  "50M",  "100M", "200M", "500M"};

void FillVolts(FormulaBuffer buffer, const FormulaChannel& channel)
{
    buffer[0] = channel.voltsPerCode;
    for (size_t i = 0; i < kFormulaTracePoints; ++i)
        buffer[i + 1] = static_cast<float>(channel.codes[i] - channel.position) * channel.voltsPerCode;
}

uint8_t CodeOf(float value, const FormulaTraceInput& in)
{
    if (!std::isfinite(value))
        return 0;
    // Compared before any conversion, so a huge value cannot overflow the integer.
    const double offset = std::trunc(static_cast<double>(value / in.mathVoltsPerCode) + 0.5);
    // At 0.04 volts per code and position 127, 1.0 V gives 25.5, cut to 25, and so code 152.
    const double code = offset + in.mathPosition;
    // Written as a negated range test so that NaN, as from a zero value over a zero scale, also
    // ends as 0.
    if (!(code >= kLowestCode && code <= kHighestCode))
        return 0;
    return static_cast<uint8_t>(code);
}

}  // namespace

void ComputeFormulaCodes(const FormulaTraceInput& in, const FormulaItems& items,
                         std::span<uint8_t, kFormulaTracePoints> out)
{
    // Filled with NaN, so a result point the evaluation leaves unwritten becomes code 0.
    std::vector<float> buffers(3 * kFormulaBufferFloats, std::nanf(""));
    const FormulaBuffer ch1(buffers.data(), kFormulaBufferFloats);
    const FormulaBuffer ch2(buffers.data() + kFormulaBufferFloats, kFormulaBufferFloats);
    const FormulaBuffer result(buffers.data() + 2 * kFormulaBufferFloats, kFormulaBufferFloats);
    FillVolts(ch1, in.ch1);
    FillVolts(ch2, in.ch2);
    EvalFormula(result, ch1, ch2, items);
    for (size_t i = 0; i < kFormulaTracePoints; ++i)
        out[i] = CodeOf(result[i + 1], in);
    for (size_t column = 0; column < kFormulaTraceColumns; ++column) {
        uint8_t& first = out[column];
        uint8_t& second = out[column + kFormulaTraceColumns];
        // The larger code goes to the first row. A lone code is then copied to the other row: 0
        // and 150 become 150 and 150, while two zeros stay blank.
        if (first < second)
            std::swap(first, second);
        if (second == 0)
            second = first;
        const auto c = static_cast<int>(column);
        const bool before = c < in.firstColumn;
        const bool after = in.lastColumn < static_cast<int>(kFormulaTraceColumns) - 1 && c >= in.lastColumn &&
                           c < static_cast<int>(kFormulaTraceColumns) - 1;
        if (before || after)
            first = second = 0;
    }
}

std::string BuildFormulaLabel(bool logic, int scaleIndex, std::string_view shownText)
{
    std::string label;
    if (logic) {
        label = "Logic ";
    } else {
        // Clamped to 0..38, the ends of the table; index 12 gives "1U ".
        const auto index = static_cast<size_t>(std::clamp(scaleIndex, 0, static_cast<int>(kVoltsPerDivTexts.size()) - 1));
        label = std::string(kVoltsPerDivTexts[index]) + "U ";
    }
    label += shownText;
    // The prefix counts towards the limit: 41 characters become 32 plus six dots, 38 in all.
    if (label.size() > kLabelMax)
        label = label.substr(0, kLabelKept) + "......";
    return label;
}
