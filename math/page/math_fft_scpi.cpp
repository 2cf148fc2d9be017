// The FFT commands of the Math table: window, vertical type, points, span, detection and
// markers. A setter writes the item the key would and runs its handler with code 255.

#include "math/page/math_fft_scpi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "acquisition/vertical/vertical_tables.h"
#include "acquisition/vertical/ysystem.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_parameters.h"
#include "math/fft/fft_span.h"
#include "math/fft/fft_waterfall.h"
#include "math/page/math_fft_state.h"
#include "math/page/math_page.h"
#include "math/page/math_scpi_parse.h"
#include "math/page/math_scpi_replies.h"

namespace {

namespace item = math_item;

// Stands for a change that has already been written to the item. The handlers shown take this code
// as programmatic, so OnFftPoints, for one, acts at once and goes on to compare the memory depth
// with the new point count.
constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};
constexpr int32_t kWaterfallPointsPrompt = 118;
constexpr int32_t kStoppedPrompt = 79;
constexpr int32_t kMinAverageCount = 2;
constexpr int32_t kMaxAverageCount = 512;
// The volt threshold reaches 4 divisions of the math scale.
constexpr double kThresholdDivisions = 4.0;
// Indexed by mark type: the menu item whose page is opened for OFF, AUTO, THReshold and MANUal.
// THReshold is 2 and so opens the page of item 49.
constexpr std::array<int32_t, 4> kMarkTypeItems{item::kMarkType, 42, 49, 56};
// Indexed by mark type too. Each type that marks keeps a source of its own; OFF has none, and -1
// says so to the callers.
constexpr std::array<int32_t, 4> kMarkSourceItems{-1, item::kAutoMarkSource, item::kThresholdMarkSource,
                                                  item::kManualMarkSource};

// The value is at once the option stored in the menu item and the position in kWindowNames, so
// both tables must change together. The digits are second spellings of the same options.
constexpr ScpiKeywordRow kWindowKeywords[] = {
    {"HAMMing", 0}, {"BMAN", 1}, {"RECTangular", 2}, {"HANNing", 3}, {"FLATtop", 4}, {"0", 0},
    {"1", 1},       {"2", 2},    {"3", 3},           {"4", 4},       {"", 0},
};
constexpr const char* kWindowNames[] = {"HAMMing", "BMAN", "RECTangular", "HANNing", "FLATtop"};
constexpr ScpiKeywordRow kVerticalKeywords[] = {{"VRMS", 0}, {"DBRMS", 1}, {"0", 0}, {"1", 1}, {"", 0}};
constexpr const char* kVerticalNames[] = {"VRMS", "DBRMS"};
// The option is also the shift that gives the FFT length, each step doubling it, so the rows can't
// be reordered.
constexpr ScpiKeywordRow kPointKeywords[] = {
    {"8K", 0}, {"16K", 1}, {"32K", 2}, {"64K", 3}, {"128K", 4}, {"256K", 5}, {"512K", 6}, {"1M", 7}, {"", 0},
};
constexpr const char* kPointNames[] = {"8K", "16K", "32K", "64K", "128K", "256K", "512K", "1M"};
// The real-time trace can't be switched off, so its options start at PPEAK. The same word has
// another value here than in kDetectorKeywords: SAMPle is 2 here and 3 there.
constexpr ScpiKeywordRow kRealTimeKeywords[] = {
    {"PPEAK", 0}, {"NPEAK", 1}, {"SAMPle", 2}, {"AVERage", 3}, {"", 0},
};
constexpr const char* kRealTimeNames[] = {"PPEAK", "NPEAK", "SAMPle", "AVERage"};
constexpr ScpiKeywordRow kDetectorKeywords[] = {
    {"OFF", 0}, {"PPEAK", 1}, {"NPEAK", 2}, {"SAMPle", 3}, {"AVERage", 4}, {"", 0},
};
constexpr const char* kDetectorNames[] = {"OFF", "PPEAK", "NPEAK", "SAMPle", "AVERage"};
// The values serve as indexes into kMarkTypeItems and kMarkSourceItems, and MarkType's result is
// compared with the fft_marker constants.
constexpr ScpiKeywordRow kMarkTypeKeywords[] = {
    {"OFF", 0}, {"AUTO", 1}, {"THReshold", 2}, {"MANUal", 3}, {"", 0},
};
constexpr const char* kMarkTypeNames[] = {"OFF", "AUTO", "THReshold", "MANUal"};
// The values index kTraceItems in OnMarkSource, which finds the detector item behind each trace.
constexpr ScpiKeywordRow kMarkSourceKeywords[] = {
    {"REALtime", 0}, {"AVERage", 1}, {"MAXHold", 2}, {"MINHold", 3}, {"", 0},
};
constexpr const char* kMarkSourceNames[] = {"REALtime", "AVERage", "MAXHold", "MINHold"};
constexpr const char* kOffOnNames[] = {"OFF", "ON"};

// The page and the keyword's value of a setter; nothing for an unknown keyword.
std::optional<int16_t> SetterValue(TaskForMath*& page, const ScpiKeywordRow* keywords, const char* parameter)
{
    // A returned value implies a page that isn't null, which is why callers test only the value
    // before they use the page.
    page = MathSetterPage(parameter);
    return page != nullptr ? FindKeywordValue(keywords, parameter) : std::nullopt;
}

// Sets `itemId` and runs `apply` with code 255.
template <typename Apply>
void SetItem(const ScpiKeywordRow* keywords, const char* parameter, int32_t itemId, Apply apply)
{
    TaskForMath* page = nullptr;
    const std::optional<int16_t> value = SetterValue(page, keywords, parameter);
    if (!value)
        return;
    // The item goes first because the handler is given a key that carries no choice and reads the
    // setting back from the menu.
    page->Menu().SetItemValue(itemId, static_cast<MenuValue>(*value));
    apply(*page);
    RedrawMath(*page);
}

// The array's length is deduced and travels with it, so a name table can't be passed with the
// wrong size. Without a bound page no reply is sent.
template <size_t N>
void ReplyItem(const char* const (&names)[N], int32_t itemId)
{
    if (TaskForMath* page = BoundMathPage())
        ReplyMathName(names, page->ItemValue(itemId));
}

// The bins of a frequency at the current bin width; nothing without a usable width or number.
std::optional<double> BinsOf(const TaskForMath& page, const char* parameter)
{
    const double hzPerBin = page.Fft().hzPerBin;
    const std::optional<double> hertz = ParseFrequency(parameter);
    // Written as !(width > 0) and not as width <= 0 so that a NaN width is turned away as well.
    if (!hertz || !std::isfinite(*hertz) || !(hzPerBin > 0.0) || !std::isfinite(hzPerBin))
        return std::nullopt;
    // At 500 Hz per bin, 1 MHz gives 2000 bins. The fraction is kept; each caller decides how to
    // round. A very small width can still carry the quotient to infinity, hence the second test.
    const double bins = *hertz / hzPerBin;
    return std::isfinite(bins) ? std::optional<double>(bins) : std::nullopt;
}

// Shared path of the four span setters. `place` gets the present edges, the asked position in bins
// and the highest bin, and returns the new edges; storing them and redrawing are done here once.
template <typename Place>
void SetFrequency(const char* parameter, Place place)
{
    TaskForMath* page = MathSetterPage(parameter);
    if (page == nullptr)
        return;
    const std::optional<double> bins = BinsOf(*page, parameter);
    if (!bins)
        return;
    // Half the FFT length is the highest bin a span edge may take.
    const double half = page->FftHalfPoints();
    const FftSpanEdges span{page->ItemValue(item::kStartFreq), page->ItemValue(item::kEndFreq)};
    // The wide clamp keeps the number within int32_t before `place` converts it, since converting
    // an out-of-range double is undefined. With half at 4096, a request for 1e12 bins arrives as
    // 8192, still beyond the top, and the edge setters then limit it themselves.
    const FftSpanEdges placed = place(span, std::clamp(*bins, -half, 2.0 * half), static_cast<int32_t>(half));
    page->SetFftSpan(placed.start, placed.end);
    RedrawMath(*page);
}

// Edges are stored as bins, so an answer is the frequency of the bin in use and may differ a
// little from the frequency that was sent.
void ReplyBins(double bins)
{
    if (TaskForMath* page = BoundMathPage())
        ReplyMathNumber(bins * page->Fft().hzPerBin);
}

// Numbers outside the range are pulled to its nearer end and not refused: an average count of 1000
// becomes 512. Only the item is written; no handler runs.
void SetNumberItem(const char* parameter, int32_t itemId, int32_t low, int32_t high)
{
    TaskForMath* page = MathSetterPage(parameter);
    if (page == nullptr)
        return;
    char* end = nullptr;
    // strtol stops at the first character that isn't part of the number, so "16x" reads as 16. On
    // overflow it returns the largest or smallest long, which the clamp below still brings into
    // range.
    const long value = std::strtol(parameter, &end, 10);
    // No digits were read, so the item keeps its value.
    if (end == parameter)
        return;
    page->Menu().SetItemValue(itemId, static_cast<MenuValue>(std::clamp<long>(value, low, high)));
    RedrawMath(*page);
}

void ReplyNumberItem(int32_t itemId)
{
    if (TaskForMath* page = BoundMathPage())
        scpi::ReplyText(std::to_string(page->ItemValue(itemId)).c_str());
}

// Clamped because the result is used directly as an index into arrays of four.
int32_t MarkType(const TaskForMath& page) { return std::clamp(page.ItemValue(item::kMarkType), 0, 3); }

}  // namespace

namespace math_fft_scpi {

void OnWindow(const uint16_t[2], const char* parameter)
{
    SetItem(kWindowKeywords, parameter, item::kWindow, [](TaskForMath& page) { page.OnFftWindow(kApplyKey); });
}
void OnWindowQuery(const uint16_t[2], const char*) { ReplyItem(kWindowNames, item::kWindow); }

// The handler also sets the marker threshold to zero, as its unit changes with the type. A remote
// program must therefore send the vertical type before the threshold level.
void OnVertical(const uint16_t[2], const char* parameter)
{
    SetItem(kVerticalKeywords, parameter, item::kVertical, [](TaskForMath& page) { page.OnFftVertical(kApplyKey); });
}
void OnVerticalQuery(const uint16_t[2], const char*) { ReplyItem(kVerticalNames, item::kVertical); }

// Doesn't go through SetItem, since each refusal has to come before the item is written and
// OnFftPoints itself may decline.
void OnPoints(const uint16_t[2], const char* parameter)
{
    TaskForMath* page = nullptr;
    const std::optional<int16_t> option = SetterValue(page, kPointKeywords, parameter);
    if (!option)
        return;
    if (RefusedDuringPassFail(*page))
        return;
    // A waterfall's spectra must each fit one slot of the ring.
    if (*option > kLargestWaterfallPointsOption && fft_display::IsWaterfall(page->ItemValue(item::kModeSel))) {
        // The limit is tested against the display mode chosen in the menu; both the item and the
        // running FFT stay as they were.
        page->Services().prompts.Show(kWaterfallPointsPrompt);
        return;
    }
    // Refused before the item changes, so POINts? always answers the count in force.
    if (page->IsStopped()) {
        page->Services().prompts.Show(kStoppedPrompt);
        return;
    }
    // With the math trace hidden OnFftPoints returns without doing anything, so a written item
    // would no longer match the length in use.
    if (!page->IsMathShown())
        return;
    page->Menu().SetItemValue(item::kPoints, static_cast<MenuValue>(*option));
    page->OnFftPoints(kApplyKey);
    RedrawMath(*page);
}
void OnPointsQuery(const uint16_t[2], const char*) { ReplyItem(kPointNames, item::kPoints); }

// Answers the centre of the span, the counterpart of OnCentre. The half width is divided as an
// integer: edges 100 and 205 give 100 + 52 = bin 152.
void OnFrequencyQuery(const uint16_t[2], const char*)
{
    if (TaskForMath* page = BoundMathPage()) {
        const int32_t start = page->ItemValue(item::kStartFreq);
        ReplyBins(start + (page->ItemValue(item::kEndFreq) - start) / 2);
    }
}

void OnStart(const uint16_t[2], const char* parameter)
{
    SetFrequency(parameter, [](FftSpanEdges span, double bins, int32_t) {
        // The start is cut down to a whole bin, 2.7 becoming 2, and stays at least kMinFftSpanBins
        // below the end, which doesn't move. The inner max keeps the upper bound from falling
        // below 0, as std::clamp needs ordered bounds.
        return FftSpanEdges{std::clamp(static_cast<int32_t>(std::trunc(bins)), 0, std::max(span.end - kMinFftSpanBins, 0)),
                            span.end};
    });
}
void OnStartQuery(const uint16_t[2], const char*)
{
    if (TaskForMath* page = BoundMathPage())
        ReplyBins(page->ItemValue(item::kStartFreq));
}

void OnEnd(const uint16_t[2], const char* parameter)
{
    SetFrequency(parameter, [](FftSpanEdges span, double bins, int32_t half) {
        // Adding 0.5 before the cut rounds to the nearest bin: 2.5 becomes 3 and 2.4 becomes 2.
        const auto end = static_cast<int32_t>(std::trunc(bins + 0.5));
        // The mirror of the start: that edge stays fixed and the end keeps the minimum distance
        // above it. The min with half holds the lower bound at or under the upper one when the
        // start lies close to the top.
        return FftSpanEdges{span.start, std::clamp(end, std::min(span.start + kMinFftSpanBins, half), half)};
    });
}
void OnEndQuery(const uint16_t[2], const char*)
{
    if (TaskForMath* page = BoundMathPage())
        ReplyBins(page->ItemValue(item::kEndFreq));
}

// Only the rounding is done here; CentreFftSpan works out both edges from the old span, the new
// centre and the highest bin.
void OnCentre(const uint16_t[2], const char* parameter)
{
    SetFrequency(parameter, [](FftSpanEdges span, double bins, int32_t half) {
        return CentreFftSpan(span, static_cast<int32_t>(std::trunc(bins + 0.5)), half);
    });
}

// The frequency is a distance here and not a position, yet it converts to bins in the same way.
void OnWidth(const uint16_t[2], const char* parameter)
{
    SetFrequency(parameter, [](FftSpanEdges span, double bins, int32_t half) {
        return WidenFftSpan(span, static_cast<int32_t>(std::trunc(bins + 0.5)), half);
    });
}
void OnWidthQuery(const uint16_t[2], const char*)
{
    if (TaskForMath* page = BoundMathPage())
        ReplyBins(page->ItemValue(item::kEndFreq) - page->ItemValue(item::kStartFreq));
}

// OnFftDetector ends by resetting the traces, so changing the real-time detector also restarts the
// average and both hold traces.
void OnRealTime(const uint16_t[2], const char* parameter)
{
    SetItem(kRealTimeKeywords, parameter, item::kRealTime,
            [](TaskForMath& page) { page.OnFftDetector(kApplyKey, item::kRealTime); });
}
void OnRealTimeQuery(const uint16_t[2], const char*) { ReplyItem(kRealTimeNames, item::kRealTime); }

// Besides the trace itself this governs the average count item, which is greyed while the detector
// is OFF.
void OnAverage(const uint16_t[2], const char* parameter)
{
    SetItem(kDetectorKeywords, parameter, item::kAverageDetector,
            [](TaskForMath& page) { page.OnFftDetector(kApplyKey, item::kAverageDetector); });
}
void OnAverageQuery(const uint16_t[2], const char*) { ReplyItem(kDetectorNames, item::kAverageDetector); }

void OnAverageCount(const uint16_t[2], const char* parameter)
{
    SetNumberItem(parameter, item::kAverageCount, kMinAverageCount, kMaxAverageCount);
}
void OnAverageCountQuery(const uint16_t[2], const char*) { ReplyNumberItem(item::kAverageCount); }

// OFF also takes the hold trace from the screen, through the handler.
void OnMaxHold(const uint16_t[2], const char* parameter)
{
    SetItem(kDetectorKeywords, parameter, item::kMaxHold,
            [](TaskForMath& page) { page.OnFftDetector(kApplyKey, item::kMaxHold); });
}
void OnMaxHoldQuery(const uint16_t[2], const char*) { ReplyItem(kDetectorNames, item::kMaxHold); }

void OnMinHold(const uint16_t[2], const char* parameter)
{
    SetItem(kDetectorKeywords, parameter, item::kMinHold,
            [](TaskForMath& page) { page.OnFftDetector(kApplyKey, item::kMinHold); });
}
void OnMinHoldQuery(const uint16_t[2], const char*) { ReplyItem(kDetectorNames, item::kMinHold); }

// Restarts the accumulated data only; the detectors keep their settings.
void OnResetTraces(const uint16_t[2], const char*)
{
    if (TaskForMath* page = BoundMathPage()) {
        page->ResetFftTraces();
        RedrawMath(*page);
    }
}

void OnMarkType(const uint16_t[2], const char* parameter)
{
    TaskForMath* page = nullptr;
    const std::optional<int16_t> type = SetterValue(page, kMarkTypeKeywords, parameter);
    if (!type)
        return;
    page->Menu().SetItemValue(item::kMarkType, static_cast<MenuValue>(*type));
    // The value comes from the keyword table and is 0 to 3, so it needs no clamp before it is used
    // as an index.
    page->Menu().SetPage(kMarkTypeItems[static_cast<size_t>(*type)]);
    // Runs after the item is written because the handler reads the type from it: for MANUal it
    // puts the marker on the peak, and for each type it drops the old peak list.
    page->OnMarkType(kApplyKey);
    RedrawMath(*page);
}
void OnMarkTypeQuery(const uint16_t[2], const char*) { ReplyItem(kMarkTypeNames, item::kMarkType); }

void OnMarkSource(const uint16_t[2], const char* parameter)
{
    TaskForMath* page = nullptr;
    const std::optional<int16_t> source = SetterValue(page, kMarkSourceKeywords, parameter);
    if (!source)
        return;
    // The source belongs to the mark type in force, so the type has to be sent first. While it is
    // OFF the command changes nothing.
    const int32_t itemId = kMarkSourceItems[static_cast<size_t>(MarkType(*page))];
    // A trace that is off has nothing to search.
    constexpr std::array<int32_t, 4> kTraceItems{-1, item::kAverageDetector, item::kMaxHold, item::kMinHold};
    // REALtime maps to -1, as that trace can't be off and needs no test.
    const int32_t traceItem = kTraceItems[static_cast<size_t>(*source)];
    // MAXHold is ignored while the max hold detector is OFF. AVERage has a second way in: it is
    // accepted when spectrum averaging is on, even with its own detector OFF.
    if (itemId < 0 || (traceItem >= 0 && page->ItemValue(traceItem) == 0 &&
                       !(traceItem == item::kAverageDetector && page->ItemValue(item::kSpectrumAverage) != 0)))
        return;
    page->Menu().SetItemValue(itemId, static_cast<MenuValue>(*source));
    RedrawMath(*page);
}
void OnMarkSourceQuery(const uint16_t[2], const char*)
{
    if (TaskForMath* page = BoundMathPage()) {
        const int32_t itemId = kMarkSourceItems[static_cast<size_t>(MarkType(*page))];
        // With marking OFF there is no source item, and the answer is REALtime.
        ReplyMathName(kMarkSourceNames, itemId >= 0 ? page->ItemValue(itemId) : 0);
    }
}

void OnMarkPoints(const uint16_t[2], const char* parameter)
{
    SetNumberItem(parameter, item::kMarkPoints, 1, fft_marker::kMaxPoints);
}
void OnMarkPointsQuery(const uint16_t[2], const char*) { ReplyNumberItem(item::kMarkPoints); }

void OnThresholdLevel(const uint16_t[2], const char* parameter)
{
    TaskForMath* page = MathSetterPage(parameter);
    if (page == nullptr)
        return;
    const Ysystem& vertical = page->Services().vertical;
    // The limit follows the math scale at the time of the command: at 0.5 V per division the level
    // reaches 2 V.
    const double reach = kThresholdDivisions * VoltsPerDivAt(vertical.GetChScaleIndex(source_id::kMath));
    // The second argument is true for DBRMS, so the same text is read according to the vertical
    // type now set.
    const std::optional<double> read = ParseThresholdLevel(parameter, page->ItemValue(item::kVertical) == 1, reach);
    if (!read)
        return;
    const double level = *read;
    // The menu item holds whole numbers only, while the exact level goes to the FFT state. A level
    // of -12.6 is stored as -12 in the item and as -12.6 in the state, and the query answers the
    // latter.
    page->Menu().SetItemValue(item::kMarkThreshold, static_cast<MenuValue>(static_cast<int16_t>(std::trunc(level))));
    page->SetMarkThresholdLevel(static_cast<float>(level));
    RedrawMath(*page);
}
void OnThresholdLevelQuery(const uint16_t[2], const char*)
{
    if (TaskForMath* page = BoundMathPage())
        ReplyMathNumber(page->Fft().thresholdLevel);
}

void OnManualPeak(const uint16_t[2], const char*)
{
    TaskForMath* page = BoundMathPage();
    // Nothing happens while IsMultiScope reports anything but 0.
    if (page == nullptr || page->Services().state.IsMultiScope() != 0)
        return;
    page->OnSetToPeak({kSetToPeakKey, 1, 0});
    RedrawMath(*page);
}

void OnTracking(const uint16_t[2], const char* parameter)
{
    // The empty handler is deliberate in effect: the item alone holds this setting, and the redraw
    // follows as for the others.
    SetItem(kScpiOnOffKeywords, parameter, item::kTracking, [](TaskForMath&) {});
}
void OnTrackingQuery(const uint16_t[2], const char*) { ReplyItem(kOffOnNames, item::kTracking); }

void OnMarkList(const uint16_t[2], const char* parameter)
{
    TaskForMath* page = nullptr;
    const std::optional<int16_t> on = SetterValue(page, kScpiOnOffKeywords, parameter);
    if (!on)
        return;
    // The list switch exists twice, once for AUTO and once for THReshold, and only the one of the
    // present type is written. For OFF and MANUal the value is dropped.
    const int32_t type = MarkType(*page);
    if (type == fft_marker::kAuto || type == fft_marker::kThreshold)
        page->Menu().SetItemValue(type == fft_marker::kAuto ? item::kAutoMarkList : item::kThresholdMarkList,
                                  static_cast<MenuValue>(*on));
    RedrawMath(*page);
}
void OnMarkListQuery(const uint16_t[2], const char*)
{
    TaskForMath* page = BoundMathPage();
    if (page == nullptr)
        return;
    const int32_t type = MarkType(*page);
    // Stays 0 for the types that have no list. The answer is a digit, unlike the ON or OFF of the
    // tracking query.
    int32_t shown = 0;
    if (type == fft_marker::kAuto || type == fft_marker::kThreshold)
        shown = page->ItemValue(type == fft_marker::kAuto ? item::kAutoMarkList : item::kThresholdMarkList);
    scpi::ReplyText(std::to_string(shown).c_str());
}

void OnMarkData(const uint16_t[2], const char*)
{
    if (TaskForMath* page = BoundMathPage()) {
        const std::string csv = page->BuildPeakCsv();
        // The length is passed along, so the block doesn't depend on a terminating zero. `csv` has
        // to stay alive until the call returns.
        scpi::ReplyBlock(reinterpret_cast<const uint8_t*>(csv.data()), static_cast<uint32_t>(csv.size()));
    }
}

}  // namespace math_fft_scpi
