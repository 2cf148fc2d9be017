// The FFT span of the Math page: knob steps on the span items, the bin width at the current
// rate, and the texts that describe the FFT (span, scale, start, centre and end, the levels).

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "acquisition/capture/dso_core.h"
#include "acquisition/vertical/vertical_tables.h"
#include "acquisition/vertical/ysystem.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/text/unit_scaling.h"
#include "framework/draw/readout_texts.h"
#include "framework/menu/menu_block.h"
#include "framework/menu/menu_keys.h"
#include "framework/menu/sys_tools.h"
#include "framework/prompts/prompt_messages.h"
#include "math/fft/fft_span.h"
#include "math/page/math_fft_state.h"
#include "math/page/math_item_text.h"
#include "math/page/math_page.h"
#include "math/waveform/math_labels.h"

namespace {

namespace item = math_item;

// Keeps the FFT span as two bin numbers in the Start and End items and derives the other values
// from them. Knob keys, refreshes and SetFftSpan all go through ApplyFftSpan, which bounds the
// edges, stores them, works out the bin and column widths at the current decimated rate and
// rewrites the texts in the shared FFT state. The readout scale and the level labels combine these
// widths with the position and scale of the Math channel. The frequency readouts and the scale
// label therefore need an ApplyFftSpan call before them.
constexpr int32_t kLimitPrompt = 7;
constexpr uint16_t kKnobLeft = 83;
constexpr uint16_t kKnobRight = 84;
constexpr int32_t kFastKnobCount = 11;
constexpr int32_t kFastKnobFactor = 5;
// The whole spectrum, zero to half the rate, is spread over this many columns, which makes seven
// divisions of 50.
constexpr int32_t kOverviewColumns = 350;
constexpr int32_t kGridDivisions = 50;  // 50 columns a division
constexpr int kDecibelUnit = 4;
// Code from which the level labels count down, one division a label.
constexpr int kTopLevel = 227;

// The prefix goes through a std::string so that %s gets a terminated text; the temporary lives
// until Format has returned.
std::string FrequencyText(double hertz)
{
    ScaledValue split;
    ScaleFreqUnit(split, hertz);
    return readout_text::Format("%.2lf%sHz", split.value, std::string(readout_text::PointPrefix(split.code)).c_str());
}

}  // namespace

// The source is taken at its acquisition scale, the Math channel at its display scale, so changing
// the Math scale rescales the trace without touching voltsPerCode.
FftLevelScale TaskForMath::FftScale() const
{
    const Ysystem& vertical = services_.vertical;
    const int source = ItemValue(item::kFftSource) == 1 ? source_id::kCh2 : source_id::kCh1;
    const float sourceVoltsPerDiv = VoltsPerDivAt(vertical.GetChAcqScaleIndex(source));
    const int mathIndex = vertical.GetChScaleIndex(source_id::kMath);
    FftLevelScale scale;
    scale.decibels = ItemValue(item::kVertical) == 1;
    scale.position = static_cast<float>(vertical.GetChPos(source_id::kMath));
    scale.voltsPerCode = static_cast<double>(sourceVoltsPerDiv) / kCodesPerDiv;
    // In volts the gain is a ratio of scales: a source at 1 V/div shown at 0.5 V/div gets a gain
    // of 2. In decibels it is the number of decibels in one code instead.
    scale.gain = scale.decibels ? static_cast<float>(DecibelsPerDivAt(mathIndex) / kCodesPerDiv)
                                : sourceVoltsPerDiv / VoltsPerDivAt(mathIndex);
    return scale;
}

// With volts set, the readout stays in volts even when the display is in decibels; BuildPeakCsv
// relies on this.
FftReadoutScale TaskForMath::FftReadout(bool volts) const
{
    const Ysystem& vertical = services_.vertical;
    const int mathIndex = vertical.GetChScaleIndex(source_id::kMath);
    FftReadoutScale readout;
    readout.hzPerBin = fft_->hzPerBin;
    readout.hzPerColumn = fft_->hzPerColumn;
    readout.startBin = ItemValue(item::kStartFreq);
    readout.position = static_cast<float>(vertical.GetChPos(source_id::kMath));
    readout.unitsPerCode = (volts || ItemValue(item::kVertical) != 1 ? VoltsPerDivAt(mathIndex)
                                                                       : DecibelsPerDivAt(mathIndex)) /
                           kCodesPerDiv;
    return readout;
}

std::string TaskForMath::BuildPeakCsv() const
{
    // Taking more elements than a span holds is undefined, so the stored count is bounded before
    // it selects the entries.
    const auto count = static_cast<size_t>(std::clamp(fft_->peaks.count, 0, kFftColumns));
    return ::BuildPeakCsv(std::span(fft_->peaks.list).first(count), FftReadout(true));
}

// Each edge is bounded to 0..half on its own; keeping start below end is up to the caller. The
// Apply key carries no knob step, so ApplyFftSpan just recomputes what depends on the edges.
void TaskForMath::SetFftSpan(int32_t start, int32_t end)
{
    const int32_t half = FftHalfPoints();
    Menu().SetItemValue(item::kStartFreq, static_cast<MenuValue>(std::clamp(start, 0, half)));
    Menu().SetItemValue(item::kEndFreq, static_cast<MenuValue>(std::clamp(end, 0, half)));
    ApplyFftSpan(KeyArg{menu_key::kApply, 1, 0}, 0);
}

// Key codes other than the two knob codes leave the step at zero, which turns the call into a
// refresh of widths, texts and columns at the current rate.
void TaskForMath::ApplyFftSpan(KeyArg key, int32_t)
{
    // Raised to the minimum first, because half divides further down and must not be zero.
    fft_->points = std::max(fft_->points, kMinFftPoints);
    const int32_t half = FftHalfPoints();
    const int32_t oldStart = ItemValue(item::kStartFreq);
    const int32_t oldEnd = ItemValue(item::kEndFreq);
    int32_t step = 0;
    if (key.code == kKnobLeft || key.code == kKnobRight) {
        step = std::max<int32_t>(key.count, 1);
        // A fast turn is multiplied: a count of 10 moves 10 bins, a count of 11 moves 55. A count
        // of zero still moves one bin.
        if (step >= kFastKnobCount)
            step *= kFastKnobFactor;
        if (key.code == kKnobLeft)
            step = -step;
    }
    FftSpanEdges span{std::clamp(oldStart, 0, half), std::clamp(oldEnd, 0, half)};
    if (step != 0) {
        // The knob flag of the menu items decides what moves, not the item whose handler made the
        // call.
        const auto targeted = [&](int32_t itemId) { return menu_flag::Has(Menu().GetItemFlags(itemId), menu_flag::kKnobSelected); };
        int32_t startMove = 0;
        int32_t endMove = 0;
        // Zero selects the Start and End pair, other values Centre and Width. With tracking on, a
        // Start step moves End by the same amount and so keeps the width; an End step leaves Start
        // alone.
        if (ItemValue(item::kFreqSel) == 0) {
            if (targeted(item::kStartFreq)) {
                startMove = step;
                endMove = ItemValue(item::kTracking) != 0 ? step : 0;
            } else if (targeted(item::kEndFreq)) {
                endMove = step;
            }
        } else if (targeted(item::kCentreFreq)) {
            startMove = endMove = step;
        } else if (targeted(item::kBandwidth)) {
            // Both edges move apart, so the width changes by two bins a step: 100..200 with a step
            // of 3 becomes 97..203, if no limit is met.
            startMove = -step;
            endMove = step;
        }
        if (MoveFftSpan(span, half, startMove, endMove))
            services_.prompts.Show(kLimitPrompt);
    }
    // Written back without a knob step too, so that an item value outside 0..half is replaced by
    // the bounded one.
    Menu().SetItemValue(item::kStartFreq, static_cast<MenuValue>(span.start));
    Menu().SetItemValue(item::kEndFreq, static_cast<MenuValue>(span.end));
    const int32_t width = span.end - span.start;

    const double rate = services_.core.CalcDecimatedRate();
    fft_->spanRate = rate;
    // Half the rate is spread over half bins: 1.024 MSa/s with 512 bins gives 1000 Hz a bin. A
    // span of 256 bins on 640 columns is then 400 Hz a column.
    fft_->hzPerBin = rate * 0.5 / half;
    fft_->hzPerColumn = width * fft_->hzPerBin / std::max(fft_->width, 1);

    const Ysystem& vertical = services_.vertical;
    const int mathIndex = vertical.GetChScaleIndex(source_id::kMath);
    const bool decibels = ItemValue(item::kVertical) == 1;
    const int source = ItemValue(item::kFftSource) == 1 ? source_id::kCh2 : source_id::kCh1;
    // The probe ratio enters the volts label here, so 0.1 V/div with a ratio of 10 reads as 1
    // V/div.
    const double voltsPerDiv = static_cast<double>(vertical.GetProbeRatio(source)) * VoltsPerDivAt(mathIndex);
    const std::string scaleText =
        decibels ? FormatWithSiPrefix(DecibelsPerDivAt(mathIndex)) + "dB" : MathScaleLabel(voltsPerDiv, 0);
    ScaledValue split;
    // This Hz/div belongs to the whole spectrum and ignores the span: 1.024 MSa/s gives about
    // 73.14 kHz. The one in scaleLabel follows the span through hzPerColumn.
    ScaleFreqUnit(split, rate * 0.5 / kOverviewColumns * kGridDivisions);
    fft_->record.spanLabel = readout_text::Format("%.2lf%sHz/div  %s %d Points", split.value,
                                           std::string(readout_text::PointPrefix(split.code)).c_str(),
                                           scaleText.c_str(), half);
    ScaleFreqUnit(split, rate);
    ScaledValue perDiv;
    ScaleFreqUnit(perDiv, fft_->hzPerColumn * kGridDivisions);
    fft_->record.scaleLabel = readout_text::Format("%s  %.2lf%sSa/s  %.2lf%sHz/div", scaleText.c_str(), split.value,
                                            std::string(readout_text::PointPrefix(split.code)).c_str(),
                                            perDiv.value, std::string(readout_text::PointPrefix(perDiv.code)).c_str());
    services_.state.SetMathScaleText(scaleText.c_str());
    fft_->record.start = FrequencyText(span.start * fft_->hzPerBin);
    fft_->record.end = FrequencyText(span.end * fft_->hzPerBin);
    // The half width is rounded down, so a span of 100..103 has its centre at bin 101.
    fft_->record.centre = FrequencyText((span.start + width / 2) * fft_->hzPerBin);
    const std::array<std::pair<int32_t, std::string>, 4> itemTexts{{
        {item::kStartFreq, fft_->record.start},
        {item::kEndFreq, fft_->record.end},
        {item::kCentreFreq, fft_->record.centre},
        {item::kBandwidth, FrequencyText(width * fft_->hzPerBin)},
    }};
    for (size_t i = 0; i < itemTexts.size(); ++i) {
        // Copied into the page's state because itemTexts is gone when this method returns, while
        // the menu is given a pointer.
        WidenInto(fft_->spanTexts[i], itemTexts[i].second.c_str());
        Menu().BindItemData(itemTexts[i].first, fft_->spanTexts[i].data());
    }
    // Bins are mapped to overview columns in 64 bits, so the product cannot overflow. With 512
    // bins, bin 128 lands on column 87 and an end at 512 on 350.
    fft_->startColumn = static_cast<int32_t>(static_cast<int64_t>(span.start) * kOverviewColumns / half);
    fft_->endColumn = static_cast<int32_t>(static_cast<int64_t>(span.end) * kOverviewColumns / half);
    UpdateFftLevelLabels();
    if (span.start != oldStart || span.end != oldEnd)
        ResetFftTraces();
}

const FftDisplayRecordProvider& TaskForMath::FftTexts() const { return fft_->record; }

void TaskForMath::UpdateFftLevelLabels()
{
    const Ysystem& vertical = services_.vertical;
    const int position = vertical.GetChPos(source_id::kMath);
    const int mathIndex = vertical.GetChScaleIndex(source_id::kMath);
    const bool decibels = ItemValue(item::kVertical) == 1;
    const double perCode = (decibels ? DecibelsPerDivAt(mathIndex) : VoltsPerDivAt(mathIndex)) / kCodesPerDiv;
    FftDisplayRecord& record = fft_->record;
    for (int k = 1; k <= FftDisplayRecordProvider::kLevelCount; ++k) {
        // Codes above the Math position times the units of one code. If a division is 25 codes and
        // the position 127, the fourth label is 227 - 127 - 100 = 0.
        const double value = (kTopLevel - position - kCodesPerDiv * k) * perCode;
        ScaledValue split;
        ScaleMicroToMega(split, value);
        const auto level = static_cast<size_t>(k - 1);
        record.levelValues[level] = readout_text::Format("%.2lf", split.value);
        const char* unit = SysTools::UnitText(decibels ? kDecibelUnit : 0, split.code);
        // A zero level shows no unit, and a null unit text must not reach the string assignment.
        record.levelUnits[level] = value != 0.0 && unit != nullptr ? unit : "";
    }
    record.updated = true;
}

// Passes on the scale label as ApplyFftSpan last built it, so a change of scale or rate shows here
// after that call.
void TaskForMath::FftLabel()
{
    const bool decibels = ItemValue(item::kVertical) == 1;
    services_.vertical.SetChUnit(source_id::kMath, decibels ? kDecibelUnit : 0);
    services_.state.SetMathLabel(fft_->record.scaleLabel.c_str());
}
