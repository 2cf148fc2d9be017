// The measurement queries: one item of one source, the range items, the two-source items and
// MEASure:DATA?. Each brings its results up to date first (measure_query_run.h).

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "core/state/sys_run_state.h"
#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_parameters.h"
#include "measure/engine/measure_bank.h"
#include "measure/page/measure_page.h"
#include "measure/scpi/measure_query_run.h"
#include "measure/scpi/measure_scpi_binding.h"
#include "measure/scpi/measure_scpi_handlers.h"
#include "measure/scpi/measure_scpi_keywords.h"
#include "measure/scpi/measure_scpi_parse.h"

namespace measure_scpi {

namespace {

namespace mi = measure_item;
namespace kw = measure_keywords;

// The math option, and the ceiling for stored source options.
constexpr uint32_t kLastSourceOption = 2;
// Room for 36 fields of at most 14 characters, "-1.234560e+00," for instance, which makes 504.
constexpr size_t kDataReplyBytes = 512;

std::optional<ChannelIndex> ChannelNamed(const std::string& text)
{
    const std::optional<int16_t> option = FindKeywordValue(kw::kSourceWithDigits, text.c_str());
    if (!option)
        return std::nullopt;
    return ChannelOf(static_cast<SourceOption>(*option));
}

// The parameter's source, or "MasterSrc" without one.
std::optional<ChannelIndex> QuerySource(const TaskForMeasure& page, const char* parameter)
{
    // No parameter at all selects the menu's master source, whereas an unknown name yields nothing
    // and so no reply.
    if (parameter == nullptr)
        return ChannelOfItem(page, mi::kMasterSrc);
    return ChannelNamed(parameter);
}

// The shift binds tighter than the &: mask 2 with slot 1 gives 2 >> 1 & 1 = 1.
bool Shown(const TaskForMeasure& page, ChannelIndex ch)
{
    return (page.Services().state.GetSourceOnMask() >> Slot(ch) & 1u) != 0;
}

int16_t RunStatus(const TaskForMeasure& page) { return page.Services().state.GetRunStatus(0); }

void ReplyValue(TaskForMeasure& page, ChannelIndex ch, int itemId, bool trace)
{
    // Preset so that the trace prints a defined number when the engine has no value.
    float value = 0.0f;
    const int result = GetMeasureValue(page.Engine(), ch, itemId, &value);
    if (trace)
        std::printf("111 ret = %d, value = %.2f", result, static_cast<double>(value));
    if (result == 0)
        ReplyNumber(value);
    else
        ReplyInvalid();
}

// Steps C2 to C4 for a resolved source; `timedAlways` keeps the timed path in every run state.
void MeasureSingle(MeasureScpiBinding& binding, ChannelIndex ch, int itemId, bool timedAlways, bool trace)
{
    TaskForMeasure& page = binding.Page();
    // Tested before any fetch, so a hidden source is answered at once and leaves bank and cache
    // untouched.
    if (!Shown(page, ch)) {
        ReplyInvalid();
        return;
    }
    const bool math = ch == ChannelIndex::kMath;
    QuerySpec spec;
    spec.item = itemId;
    // A single run reads `first` alone; setting both keeps the spec from naming an unrelated
    // source.
    spec.first = spec.second = ch;
    // Math goes direct even with timedAlways, which overrides just the stopped and scanning
    // states.
    spec.direct = timedAlways ? math : TakesDirectPath(math, RunStatus(page));
    spec.trace = trace;
    UpdateQueryResults(binding, spec);
    ReplyValue(page, ch, itemId, trace);
}

// Resolves the binding and the source, then leaves the work to MeasureSingle. The first trace line
// comes before the source is resolved, so a refused parameter still shows up on the console.
void SingleQuery(const char* parameter, int itemId, bool timedAlways, bool trace)
{
    MeasureScpiBinding* binding = BoundMeasureScpi();
    if (binding == nullptr)
        return;
    if (trace)
        std::printf("\nRun Func: %s, para = %s", "Scpi_Measure_Vpp", parameter != nullptr ? parameter : "");
    const std::optional<ChannelIndex> ch = QuerySource(binding->Page(), parameter);
    if (!ch)
        return;
    if (trace)
        std::printf("masterCh = %d\n", static_cast<int>(Slot(*ch)));
    MeasureSingle(*binding, *ch, itemId, timedAlways, trace);
}

}  // namespace

ChannelIndex ChannelOfItem(const TaskForMeasure& page, int32_t sourceItem)
{
    // The menu value is bounded before the cast, so a stored 7 is read as 2, math.
    const uint32_t option = std::min(page.Menu().GetValueLow(sourceItem), kLastSourceOption);
    return ChannelOf(static_cast<SourceOption>(option));
}

void ReplyNumber(double value)
{
    char text[32];
    // Six decimals and an exponent: 0.5 becomes "5.000000e-01". The longest result fits the 32
    // bytes easily.
    std::snprintf(text, sizeof(text), "%e", value);
    scpi::ReplyText(text);
}

void ReplyInvalid() { scpi::ReplyText("*"); }

void ItemQuery(const char* parameter, int itemId) { SingleQuery(parameter, itemId, false, false); }

void VppQuery(const char* parameter) { SingleQuery(parameter, item::kPkPk, false, true); }

// The one caller that sets timedAlways: its samples come from its own fetch even when the
// acquisition is stopped.
void AmplitudeQuery(const char* parameter) { SingleQuery(parameter, item::kAmpl, true, false); }

// Accepts a range, a source, or a range and a source. "CYCLe,CHAN2" measures cycleItem on channel
// 2, "CYCLe" alone takes the master source, and "CHAN2" alone measures displayItem.
void RangeQuery(const char* parameter, int displayItem, int cycleItem)
{
    MeasureScpiBinding* binding = BoundMeasureScpi();
    if (binding == nullptr)
        return;
    const TaskForMeasure& page = binding->Page();
    bool cycle = false;
    std::optional<ChannelIndex> ch = ChannelOfItem(page, mi::kMasterSrc);
    if (parameter != nullptr) {
        const std::optional<ParameterParts> parts = SplitAtFirstComma(parameter);
        if (!parts)
            return;
        // The range is tried first, and a text that is no range is then read as a source.
        if (const std::optional<int16_t> range = FindKeywordValue(kw::kRange, parts->first.c_str())) {
            cycle = *range == kw::kCycleRange;
            // An unknown source empties `ch`, so the command ends without a reply and does not
            // fall back to the master.
            if (parts->second)
                ch = ChannelNamed(*parts->second);
        } else {
            // A source alone means the display range; what follows its comma is ignored.
            ch = ChannelNamed(parts->first);
        }
    }
    if (ch)
        MeasureSingle(*binding, *ch, cycle ? cycleItem : displayItem, false, false);
}

// Both sources come from the menu or both from the parameter, never one from each. The run stores
// the two-source result with the first source, which is why the reply is read from there.
void PairQuery(const char* parameter, int itemId)
{
    MeasureScpiBinding* binding = BoundMeasureScpi();
    if (binding == nullptr)
        return;
    TaskForMeasure& page = binding->Page();
    std::optional<ChannelIndex> first = ChannelOfItem(page, mi::kMasterSrc);
    std::optional<ChannelIndex> second = ChannelOfItem(page, mi::kSlaveSrc);
    if (parameter != nullptr) {
        const std::optional<ParameterParts> parts = SplitAtFirstComma(parameter);
        if (!parts || !parts->second)
            return;
        first = ChannelNamed(parts->first);
        second = ChannelNamed(*parts->second);
    }
    // Unknown names end in silence, while known but hidden sources get the invalid mark below.
    if (!first || !second)
        return;
    if (!Shown(page, *first) || !Shown(page, *second)) {
        ReplyInvalid();
        return;
    }
    // A source has no delay or phase against itself, so the answer is zero without a fetch or a
    // measuring run. Other items of an equal pair are still measured.
    const bool delayOrPhase = itemId == item::kRiseDelay || itemId == item::kFallDelay || itemId == item::kPhase;
    if (delayOrPhase && *first == *second) {
        ReplyNumber(0.0);
        return;
    }
    QuerySpec spec;
    spec.kind = QueryRunKind::kPair;
    spec.item = itemId;
    spec.first = *first;
    spec.second = *second;
    // One math source is enough to send the whole pair down the direct path.
    spec.direct = TakesDirectPath(*first == ChannelIndex::kMath || *second == ChannelIndex::kMath, RunStatus(page));
    UpdateQueryResults(*binding, spec);
    ReplyValue(page, *first, itemId, false);
}

// Builds one reply from a single kAll run, so the fields share one update. Field order comes from
// MeasureDataOrder, and a value that can't be given keeps its place as "*", so clients can rely on
// positions.
void DataQuery(const char*)
{
    MeasureScpiBinding* binding = BoundMeasureScpi();
    if (binding == nullptr)
        return;
    TaskForMeasure& page = binding->Page();
    const ChannelIndex master = ChannelOfItem(page, mi::kMasterSrc);
    const ChannelIndex slave = ChannelOfItem(page, mi::kSlaveSrc);
    std::string reply;
    reply.reserve(kDataReplyBytes);
    // A hidden master answers 36 times "*," without measuring, whatever the slave's state.
    if (!Shown(page, master)) {
        for (size_t field = 0; field < std::size(MeasureDataOrder); ++field)
            reply += "*,";
        scpi::ReplyText(reply.c_str());
        return;
    }
    QuerySpec spec;
    spec.kind = QueryRunKind::kAll;
    spec.first = master;
    spec.second = slave;
    // With the slave hidden the master's own items are still measured; just the two-source fields
    // become "*".
    spec.secondOn = Shown(page, slave);
    // A math slave leaves the fetch to the main loop even while it is off.
    spec.direct = TakesDirectPath(master == ChannelIndex::kMath || slave == ChannelIndex::kMath, RunStatus(page));
    UpdateQueryResults(*binding, spec);
    for (const int itemId : MeasureDataOrder) {
        float value = 0.0f;
        // Decided before the bank is asked, so a two-source field does not depend on what the bank
        // holds for it when no slave was measured.
        const bool pairWithoutSlave = !spec.secondOn && IsTwoSourceItem(itemId);
        if (pairWithoutSlave || GetMeasureValue(page.Engine(), master, itemId, &value) != 0) {
            reply += "*,";
            continue;
        }
        char field[32];
        // The comma is part of each field, so the reply ends with one, as the all-invalid reply
        // does.
        std::snprintf(field, sizeof(field), "%e,", static_cast<double>(value));
        reply += field;
    }
    scpi::ReplyText(reply.c_str());
}

}  // namespace measure_scpi
