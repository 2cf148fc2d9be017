// The MEASURE key rows and the Measure page's settings as commands: each sets the item and
// runs its own handler with the no-key code, as a soft key would.

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

#include "core/panel/front_panel.h"
#include "core/state/function_flags.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/scpi/page_key_commands.h"
#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_parameters.h"
#include "measure/engine/measure_statistics.h"
#include "measure/page/measure_page.h"
#include "measure/scpi/measure_scpi_binding.h"
#include "measure/scpi/measure_scpi_handlers.h"
#include "measure/scpi/measure_scpi_keywords.h"
#include "measure/scpi/measure_scpi_parse.h"

namespace measure_scpi {

namespace {

namespace mi = measure_item;
namespace kw = measure_keywords;

constexpr uint16_t kMeasureKey = 52;
constexpr int32_t kNoUserPrompt = 78;
constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};
constexpr KeyArg kSelectKey{menu_key::kSelect, 1, 0};

// Looks the page up afresh for each command, because the binding can be absent. A handler that
// gets null here returns without a reply and without touching any state.
TaskForMeasure* Page()
{
    MeasureScpiBinding* binding = BoundMeasureScpi();
    return binding != nullptr ? &binding->Page() : nullptr;
}

void Redraw(TaskForMeasure& page) { page.Services().state.RequestRedraw(); }

void ReplyItemValue(const TaskForMeasure& page, int32_t itemId)
{
    scpi::ReplyText(std::to_string(page.Menu().GetValueLow(itemId)).c_str());
}

void ReplySourceName(const TaskForMeasure& page, int32_t itemId)
{
    const uint32_t option = page.Menu().GetValueLow(itemId);
    if (option < std::size(kw::kSourceNames))
        scpi::ReplyText(kw::kSourceNames[option]);
}

// Step H6: the first user slot with this item for the page's sources.
int SlotForItem(const TaskForMeasure& page, int itemId)
{
    // A slot matches on the item and on both channels, so the same item held for another source
    // pair does not count. The channels come from the page's current master and slave settings,
    // which means a source change alters the answer. Callers treat a negative result as no match.
    return FindUserSlot(page.Slots(), itemId, static_cast<int>(Slot(ChannelOfItem(page, mi::kMasterSrc))),
                        static_cast<int>(Slot(ChannelOfItem(page, mi::kSlaveSrc))));
}

void SetSource(const char* parameter, int32_t itemId)
{
    TaskForMeasure* page = Page();
    const std::optional<int16_t> option = FindKeywordValue(kw::kSourceWithDigits, parameter);
    if (page == nullptr || !option)
        return;
    page->Menu().SetItemValue(itemId, static_cast<MenuValue>(*option));
    // The master's handler also makes the slave follow it where the mode asks for that.
    page->OnMasterSrc(kApplyKey);
    Redraw(*page);
}

// The null test comes before the lookup so that a command sent without a source ends as nothing,
// the same result as an unknown word. OnThresholdQuery and OnThresholdDefault then return without
// acting.
std::optional<int16_t> ThresholdSource(const char* parameter)
{
    if (parameter == nullptr)
        return std::nullopt;
    return FindKeywordValue(kw::kSource, parameter);
}

double StatisticOf(const MeasureStatRecord& record, int16_t statistic)
{
    switch (statistic) {
    case kw::statistic::kAverage:
        return record.average;
    case kw::statistic::kMinimum:
        return record.minimum;
    case kw::statistic::kMaximum:
        return record.maximum;
    case kw::statistic::kDeviation:
        return record.deviation;
    // The current value answers for every statistic without a case above, so a new keyword needs
    // its own case or it will report the current value.
    default:
        return record.current;
    }
}

}  // namespace

void OnKey(const uint16_t[2], const char*)
{
    if (TaskForMeasure* page = Page())
        PostPageKey(page->Services().panel, kMeasureKey);
}

void OnKeyLock(const uint16_t[2], const char* parameter)
{
    if (TaskForMeasure* page = Page())
        SetPageKeyLock(page->Services().panel, kMeasureKey, parameter);
}

void OnKeyLockQuery(const uint16_t[2], const char*)
{
    if (TaskForMeasure* page = Page())
        ReplyPageKeyLock(page->Services().panel, kMeasureKey);
}

void OnAll(const uint16_t[2], const char* parameter)
{
    TaskForMeasure* page = Page();
    const std::optional<int16_t> on = FindKeywordValue(kScpiOnOffKeywords, parameter);
    if (page == nullptr || !on)
        return;
    page->Menu().SetItemValue(mi::kAllPara, static_cast<MenuValue>(*on));
    page->OnAllPara(kApplyKey);
    Redraw(*page);
}

void OnAllQuery(const uint16_t[2], const char*)
{
    if (TaskForMeasure* page = Page())
        ReplyItemValue(*page, mi::kAllPara);
}

void OnClear(const uint16_t[2], const char*)
{
    TaskForMeasure* page = Page();
    if (page == nullptr || page->GetUserMask() == 0)
        return;
    page->ClearUserItems();
    Redraw(*page);
}

void OnSource(const uint16_t[2], const char* parameter) { SetSource(parameter, mi::kMasterSrc); }

void OnSourceQuery(const uint16_t[2], const char*)
{
    if (TaskForMeasure* page = Page())
        ReplySourceName(*page, mi::kMasterSrc);
}

void OnSlaveSource(const uint16_t[2], const char* parameter) { SetSource(parameter, mi::kSlaveSrc); }

void OnSlaveSourceQuery(const uint16_t[2], const char*)
{
    if (TaskForMeasure* page = Page())
        ReplySourceName(*page, mi::kSlaveSrc);
}

void OnStatisticDisplay(const uint16_t[2], const char* parameter)
{
    TaskForMeasure* page = Page();
    const std::optional<int16_t> on = FindKeywordValue(kScpiOnOffKeywords, parameter);
    if (page == nullptr || !on)
        return;
    // Switching on is refused while no user item is selected: with an empty mask a value of 1
    // shows prompt 78 and returns before the menu changes. Switching off, value 0, gets past this
    // test whatever the mask holds.
    if (*on == 1 && page->GetUserMask() == 0) {
        page->Services().prompts.Show(kNoUserPrompt);
        return;
    }
    page->Menu().SetItemValue(mi::kStatistic, static_cast<MenuValue>(*on));
    page->OnStatistic(kApplyKey);
    Redraw(*page);
}

void OnStatisticDisplayQuery(const uint16_t[2], const char*)
{
    if (TaskForMeasure* page = Page())
        ReplyItemValue(*page, mi::kStatistic);
}

void OnStatisticReset(const uint16_t[2], const char*)
{
    if (TaskForMeasure* page = Page()) {
        page->RestartStatistics();
        Redraw(*page);
    }
}

void OnStatisticItem(const uint16_t[2], const char* parameter)
{
    TaskForMeasure* page = Page();
    const std::optional<int16_t> itemId = FindKeywordValue(kw::kItem, parameter);
    if (page == nullptr || !itemId)
        return;
    // UserSelectKey is given a key and two channels but no item id, so the highlight has to be
    // moved to the wanted item first.
    page->SetHighlightedItem(*itemId);
    // An item that already has a slot gets the no-key code instead of Select, so repeating the
    // command does not press Select on it a second time.
    const bool held = SlotForItem(*page, *itemId) >= 0;
    page->UserSelectKey(held ? kApplyKey : kSelectKey, static_cast<int>(Slot(ChannelOfItem(*page, mi::kMasterSrc))),
                        static_cast<int>(Slot(ChannelOfItem(*page, mi::kSlaveSrc))));
    // Asking for an item's statistics also turns the statistic display on, which
    // OnStatisticItemQuery needs before it will answer.
    page->Menu().SetItemValue(mi::kStatistic, 1);
    page->OnStatistic(kApplyKey);
}

// Expects a statistic and an item separated by a comma, in that order. A display that is off, a
// missing part, an unknown word or an item without a slot gives no reply at all, while an item
// with a slot but no usable record gets the invalid reply.
void OnStatisticItemQuery(const uint16_t[2], const char* parameter)
{
    TaskForMeasure* page = Page();
    if (page == nullptr || parameter == nullptr || page->Menu().GetValueLow(mi::kStatistic) == 0)
        return;
    const std::optional<ParameterParts> parts = SplitAtFirstComma(parameter);
    if (!parts || !parts->second)
        return;
    const std::optional<int16_t> statistic = FindKeywordValue(kw::kStatistic, parts->first.c_str());
    const std::optional<int16_t> itemId = FindKeywordValue(kw::kItem, parts->second->c_str());
    if (!statistic || !itemId)
        return;
    const int slot = SlotForItem(*page, *itemId);
    if (slot < 0)
        return;
    MeasureStatRecord record;
    // The copy has to succeed before the state is read; the short-circuit keeps an unfilled record
    // from being tested. A nonzero return or a state of -1 both mean there is no number to send.
    if (CopyStatRecord(&record, page->Engine(), slot) != 0 || record.state == -1)
        ReplyInvalid();
    else
        ReplyNumber(StatisticOf(record, *statistic));
}

void OnWindow(const uint16_t[2], const char* parameter)
{
    TaskForMeasure* page = Page();
    const std::optional<int16_t> window = FindKeywordValue(kw::kWindow, parameter);
    if (page == nullptr || !window)
        return;
    // The cursor window is refused while the FFT flag is active, and the item keeps its old
    // window. Other windows are not affected by the flag.
    if (*window == kw::kCursorWindow && (page->Services().state.GetFuncActive() & function_flag::kFft) != 0)
        return;
    page->Menu().SetItemValue(mi::kWindow, static_cast<MenuValue>(*window));
    page->OnWindow(kApplyKey);
    page->Services().panel.UpdateLeds(menu_key::kApply);
    Redraw(*page);
}

void OnWindowQuery(const uint16_t[2], const char*)
{
    TaskForMeasure* page = Page();
    const uint32_t window = page != nullptr ? page->Menu().GetValueLow(mi::kWindow) : 0;
    if (page != nullptr && window < std::size(kw::kWindowNames))
        scpi::ReplyText(kw::kWindowNames[window]);
}

void OnThreshold(const uint16_t[2], const char* parameter)
{
    TaskForMeasure* page = Page();
    // The whole parameter is parsed before anything changes, so a malformed one leaves the switch,
    // the source and the levels alone.
    const std::optional<ThresholdArguments> arguments = ParseThresholdArguments(parameter);
    if (page == nullptr || !arguments)
        return;
    page->Menu().SetItemValue(mi::kThresholds, 1);
    page->OnThresholds(kApplyKey);
    // SetThresholdLevel receives a level and a value but no source, so the source is chosen and
    // applied before the loop.
    page->Menu().SetItemValue(mi::kThresholdSource, static_cast<MenuValue>(arguments->sourceOption));
    page->OnThresholdSource(kApplyKey);
    // The order must match the parsed levels, because one index walks both arrays. If only
    // levels[1] is present, the loop sets the middle level and leaves lower and upper untouched.
    constexpr ThresholdLevel kLevels[] = {ThresholdLevel::kLower, ThresholdLevel::kMiddle, ThresholdLevel::kUpper};
    for (size_t level = 0; level < std::size(kLevels); ++level)
        if (arguments->levels[level])
            page->SetThresholdLevel(kLevels[level], *arguments->levels[level]);
    Redraw(*page);
}

void OnThresholdQuery(const uint16_t[2], const char* parameter)
{
    TaskForMeasure* page = Page();
    const std::optional<int16_t> option = ThresholdSource(parameter);
    if (page == nullptr || !option)
        return;
    const MeasureThresholds t = page->GetThresholds(ChannelOf(static_cast<SourceOption>(*option)));
    // Three numbers in %e form take at most 14 characters each, as in -1.797693e+308, so with two
    // commas and the terminator the text needs 45 of the 64 bytes.
    char text[64];
    std::snprintf(text, sizeof(text), "%e,%e,%e", static_cast<double>(t.lower), static_cast<double>(t.middle),
                  static_cast<double>(t.upper));
    scpi::ReplyText(text);
}

void OnThresholdDefault(const uint16_t[2], const char* parameter)
{
    TaskForMeasure* page = Page();
    const std::optional<int16_t> option = ThresholdSource(parameter);
    if (page == nullptr || !option)
        return;
    // The source is applied before thresholds are switched off, so the switch-off handler runs
    // with the named source selected. That source stays selected afterwards.
    page->Menu().SetItemValue(mi::kThresholdSource, static_cast<MenuValue>(*option));
    page->OnThresholdSource(kApplyKey);
    page->Menu().SetItemValue(mi::kThresholds, 0);
    page->OnThresholds(kApplyKey);
    Redraw(*page);
}

}  // namespace measure_scpi
