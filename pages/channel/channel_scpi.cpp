// The channel commands: one table template, made once per channel. Setters set an item and
// run its handler with code 255, as a key would; queries read the items or the state. Each
// handler runs as a SCPI job under _SysMutex and finds its page through the bound pointer.

#include "pages/channel/channel_scpi.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "acquisition/vertical/vertical_tables.h"
#include "core/panel/front_panel.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_parameters.h"
#include "framework/tasks/sys_mutex_wait.h"
#include "framework/tasks/task_manager.h"
#include "pages/channel/channel_menu.h"
#include "pages/channel/channel_page.h"
#include "pages/channel/channel_probe_tables.h"
#include "pages/system/system_scpi_support.h"

namespace {

namespace ci = channel_item;

constexpr KeyArg kApply{menu_key::kApply, 1, 0};
// Time in milliseconds that Select gives a posted key before the next command can run.
constexpr int64_t kSelectSettleMs = 20;
// The numbers are item values and also index the reply arrays below, so keywords, replies and the
// menu's options must keep the same order.
constexpr ScpiKeywordRow kCouplingKeywords[] = {{"DC", 0}, {"AC", 1}, {"GND", 2}, {"", 0}};
constexpr ScpiKeywordRow kBwLimitKeywords[] = {{"FULL", 0}, {"20M", 1}, {"", 0}};
constexpr ScpiKeywordRow kProbeTypeKeywords[] = {{"VOLTs", 0}, {"AMPeres", 1}, {"", 0}};
constexpr ScpiKeywordRow kUnitKeywords[] = {{"VOLTs", 0}, {"AMPeres", 1}, {"WATTs", 2}, {"UNKNown", 3}, {"", 0}};
// These are the voltage item's codes. The custom code has no keyword, since a plain number selects
// it.
constexpr ScpiKeywordRow kVoltProbeKeywords[] = {{"0.001X", 0}, {"0.01X", 1}, {"0.1X", 2},  {"1X", 3}, {"10X", 4},
                                                 {"100X", 5},   {"1000X", 6}, {"2000X", 7}, {"", 0}};
// The values index kCurrentProbeSensitivities: 50mV/A is 2, which holds 50.0.
constexpr ScpiKeywordRow kCurrentProbeKeywords[] = {{"5mV/A", 0}, {"10mV/A", 1}, {"50mV/A", 2}, {"100mV/A", 3}, {"", 0}};

constexpr std::array<std::string_view, 3> kCouplingReplies{"DC", "AC", "GND"};
constexpr std::array<std::string_view, 2> kBwLimitReplies{"FULL", "20M"};
constexpr std::array<std::string_view, 2> kProbeTypeReplies{"VOLTs", "AMPeres"};
constexpr std::array<std::string_view, 4> kUnitReplies{"VOLTs", "AMPeres", "WATTs", "UNKNown"};

// A number the current probe's PROBe reads as a ratio r, turned into mV per A.
constexpr double kNegativeRatioSensitivity = 999999.94;
// The two constants fit together: 1000 / 2e7 is 5e-5, so larger ratios stay at the sensitivity
// reached at the limit.
constexpr double kLargestRatio = 2e7;
constexpr double kLargeRatioSensitivity = 5e-5;

std::optional<int16_t> Keyword(const ScpiKeywordRow* rows, const char* parameter)
{
    // A negative row means no match. The empty result lets setters leave the page untouched on an
    // unknown word.
    const int row = scpi::FindKeyword(rows, parameter);
    return row < 0 ? std::nullopt : std::optional(rows[row].value);
}

template <size_t N>
void ReplyChoice(const std::array<std::string_view, N>& replies, int value)
{
    // A value outside the list sends no reply at all. The text is copied into a string because a
    // string_view does not promise the ending 0 that the reply function needs.
    if (value >= 0 && value < static_cast<int>(N))
        scpi::ReplyText(std::string(replies[static_cast<size_t>(value)]).c_str());
}

bool ChannelOn(const TaskForChannel& page)
{
    // On or off comes from the shared source mask, not from a menu item, so changes made elsewhere
    // show up here too.
    return ((page.Services().state.GetSourceOnMask() >> page.Layout().channel) & 1u) != 0;
}

void SetAndRun(TaskForChannel& page, int32_t itemId, int value)
{
    // The value must be in the item before the handler runs, because kApply makes the handler act
    // on what the item holds. No range check is done here; callers pass keyword values or
    // constants.
    page.Menu().SetItemValue(itemId, static_cast<MenuValue>(value));
    page.RunItem(itemId, kApply);
}

// The key is posted as an event, so its effect comes later and must not be relied on in the same
// handler.
void PostChannelKey(TaskForChannel& page) { page.Services().panel.PostKeyEvent(page.Layout().key, 0); }

void Redraw(TaskForChannel& page) { page.Services().state.RequestRedraw(); }

// --- handlers, by channel ---

template <int Ch>
void Key(const uint16_t[2], const char*)
{
    if (TaskForChannel* page = BoundChannelPage(Ch))
        PostChannelKey(*page);
}

template <int Ch>
void KeyLock(const uint16_t[2], const char* parameter)
{
    TaskForChannel* page = BoundChannelPage(Ch);
    // Both the page and the keyword must be present; otherwise the lock stays as it is.
    if (const std::optional<int16_t> flag = FindKeywordValue(kScpiOnOffKeywords, parameter); page && flag)
        page->Services().panel.SetKeyLock(page->Layout().key, *flag);
}

template <int Ch>
void KeyLockQuery(const uint16_t[2], const char*)
{
    // Without a bound page no reply is sent, and the same holds for the other queries.
    if (TaskForChannel* page = BoundChannelPage(Ch))
        ReplyInteger(page->Services().panel.GetKeyLock(page->Layout().key));
}

template <int Ch>
void KeyLedQuery(const uint16_t[2], const char*)
{
    // The reply is worked out from the channel's on state, so it equals that of the display query.
    if (TaskForChannel* page = BoundChannelPage(Ch))
        ReplyInteger(ChannelOn(*page) ? 1 : 0);
}

template <int Ch>
void Coupling(const uint16_t[2], const char* parameter)
{
    TaskForChannel* page = BoundChannelPage(Ch);
    const std::optional<int16_t> value = Keyword(kCouplingKeywords, parameter);
    // An unknown word or an unbuilt page ends the command before anything has changed.
    if (!page || !value)
        return;
    SetAndRun(*page, ci::kCoupling, *value);
    // The page key handler runs after the value is applied, as it would after a press on the front
    // panel, and the refresh command follows it.
    page->OnPageKey(kApply);
    page->Services().hwCmds.Execute(HwCommand::Make(hw_cmd::kChannelRefresh, Ch));
}

template <int Ch>
void CouplingQuery(const uint16_t[2], const char*)
{
    if (TaskForChannel* page = BoundChannelPage(Ch))
        ReplyChoice(kCouplingReplies, page->ItemValue(ci::kCoupling));
}

template <int Ch>
void BwLimit(const uint16_t[2], const char* parameter)
{
    TaskForChannel* page = BoundChannelPage(Ch);
    const std::optional<int16_t> value = Keyword(kBwLimitKeywords, parameter);
    if (!page || !value)
        return;
    SetAndRun(*page, ci::kBwLimit, *value);
    // The second soft key's code is passed here instead of kApply, so the page handles this like a
    // press on that key.
    page->OnPageKey(KeyArg{menu_key::kSoftKey1 + 1, 1, 0});
}

template <int Ch>
void BwLimitQuery(const uint16_t[2], const char*)
{
    if (TaskForChannel* page = BoundChannelPage(Ch))
        ReplyChoice(kBwLimitReplies, page->ItemValue(ci::kBwLimit));
}

template <int Ch>
void Display(const uint16_t[2], const char* parameter)
{
    TaskForChannel* page = BoundChannelPage(Ch);
    if (!page)
        return;
    const std::optional<int16_t> wanted = FindKeywordValue(kScpiOnOffKeywords, parameter);
    const bool on = ChannelOn(*page);
    // The channel key is posted only if the state has to change. To switch off, the channel is
    // first made active and its page brought to the front, so that the key meets the page in that
    // state.
    if (wanted && *wanted == 0 && on) {
        const AcquisitionServices& s = page->Services();
        s.state.SetActiveCh(static_cast<int16_t>(Ch));
        if (s.tasks.GetCurTaskId() != page->Layout().taskId)
            s.tasks.ShowTask(page->Layout().taskId, -1);
        PostChannelKey(*page);
    } else if (wanted && *wanted == 1 && !on) {
        // Switching on needs no preparation; the key alone is posted.
        PostChannelKey(*page);
    } else if (wanted) {
        // The channel is already in the wanted state, so neither a key nor a redraw is needed.
        return;
    }
    Redraw(*page);
}

template <int Ch>
void DisplayQuery(const uint16_t[2], const char*)
{
    if (TaskForChannel* page = BoundChannelPage(Ch))
        ReplyInteger(ChannelOn(*page) ? 1 : 0);
}

template <int Ch>
void Invert(const uint16_t[2], const char* parameter)
{
    TaskForChannel* page = BoundChannelPage(Ch);
    const std::optional<int16_t> value = FindKeywordValue(kScpiOnOffKeywords, parameter);
    if (!page || !value)
        return;
    // The word is turned into a value before anything is touched, and the item's handler then
    // passes it on to the hardware.
    SetAndRun(*page, ci::kInvert, *value);
    page->OnPageKey(kApply);
}

template <int Ch>
void InvertQuery(const uint16_t[2], const char*)
{
    if (TaskForChannel* page = BoundChannelPage(Ch))
        ReplyInteger(page->ItemValue(ci::kInvert));
}

void SetVoltProbe(TaskForChannel& page, const char* parameter)
{
    // A number must not be taken for a shortened keyword: "1" is a ratio of 1, not "10X".
    const int row = scpi::FindKeywordNoDigit(kVoltProbeKeywords, parameter);
    // A matching keyword picks a table code, and OnVoltProbe then hides the custom item.
    if (row >= 0) {
        SetAndRun(page, ci::kVoltProbe, kVoltProbeKeywords[row].value);
        return;
    }
    const std::optional<double> ratio = ParseLeadingNumber(parameter);
    // A parameter that is neither a keyword nor starts with a number changes nothing.
    if (!ratio)
        return;
    // The custom code is set first because TakeCustomValue passes a ratio to the hardware only
    // while that code is chosen. For 25 the item becomes 25.0, is stored and applied, and the
    // probe handler then shows the item.
    page.Menu().SetItemValue(ci::kVoltProbe, kCustomProbeCode);
    // The clamp keeps the item within its limits from the start: 50000 becomes 20000 and 0 becomes
    // 0.001.
    page.SetRealValue(ci::kVoltCustom, std::clamp(*ratio, kVoltCustomLimits.min, kVoltCustomLimits.max));
    page.RunItem(ci::kVoltCustom, kApply);
    page.RunItem(ci::kVoltProbe, kApply);
}

void SetCurrentProbe(TaskForChannel& page, const char* parameter)
{
    const ChannelItems& it = page.Layout().items;
    const int row = scpi::FindKeywordNoDigit(kCurrentProbeKeywords, parameter);
    // A sensitivity such as 50mV/A is matched here; a bare number goes on and is read as a ratio.
    if (row >= 0) {
        SetAndRun(page, it.currentProbe, kCurrentProbeKeywords[row].value);
        return;
    }
    const std::optional<double> ratio = ParseLeadingNumber(parameter);
    if (!ratio)
        return;
    // The item holds mV per A; a ratio of 0 asks for the largest sensitivity.
    const double sensitivity = *ratio < 0              ? kNegativeRatioSensitivity
                               : *ratio > kLargestRatio ? kLargeRatioSensitivity
                               : *ratio == 0.0          ? kCurrentCustomLimits.max
                                                        : 1000.0 / *ratio;
    // A number selects the custom code even if it matches a table entry: a ratio of 20 is stored
    // as a custom 50 mV/A, not as code 2.
    page.Menu().SetItemValue(it.currentProbe, kCustomCurrentProbe);
    // The value may still lie below the limit; running the custom item clamps it. A ratio of 3e7
    // gives 5e-5, is raised to 0.05 mV/A and so works as a ratio of 20000.
    page.SetRealValue(it.currentCustom, sensitivity);
    page.RunItem(it.currentCustom, kApply);
    page.RunItem(it.currentProbe, kApply);
}

template <int Ch>
void Probe(const uint16_t[2], const char* parameter)
{
    TaskForChannel* page = BoundChannelPage(Ch);
    // The null test comes first because both branches parse the parameter.
    if (!page || !parameter)
        return;
    // The same command sets either probe: the chosen type decides which keywords apply and which
    // item takes the number.
    if (page->CurrentProbeChosen())
        SetCurrentProbe(*page, parameter);
    else
        SetVoltProbe(*page, parameter);
    page->OnPageKey(KeyArg{menu_key::kSoftKey1, 1, 0});
    Redraw(*page);
}

template <int Ch>
void ProbeQuery(const uint16_t[2], const char*)
{
    if (TaskForChannel* page = BoundChannelPage(Ch))
        ReplyScientific(page->ProbeRatio());
}

template <int Ch>
void ProbeType(const uint16_t[2], const char* parameter)
{
    TaskForChannel* page = BoundChannelPage(Ch);
    const std::optional<int16_t> type = Keyword(kProbeTypeKeywords, parameter);
    if (!page || !type)
        return;
    // When the type is already chosen the switch is skipped, which avoids setting unit and ratio
    // again; the page key and the redraw still follow.
    if (*type != page->ItemValue(ci::kVoltProbeType)) {
        // The switch runs through the item whose handler acts on the wanted type: the voltage
        // page's item leads to current, the current page's item to voltage.
        if (*type == kCurrentProbe)
            SetAndRun(*page, ci::kVoltProbeType, kCurrentProbe);
        else
            SetAndRun(*page, page->Layout().items.currentProbeType, kVoltageProbe);
    }
    page->OnPageKey(KeyArg{menu_key::kSoftKey1 + 1, 1, 0});
    Redraw(*page);
}

template <int Ch>
void ProbeTypeQuery(const uint16_t[2], const char*)
{
    if (TaskForChannel* page = BoundChannelPage(Ch))
        ReplyChoice(kProbeTypeReplies, page->ItemValue(ci::kVoltProbeType));
}

template <int Ch>
void Units(const uint16_t[2], const char* parameter)
{
    TaskForChannel* page = BoundChannelPage(Ch);
    const std::optional<int16_t> unit = Keyword(kUnitKeywords, parameter);
    if (!page || !unit)
        return;
    if (!page->CurrentProbeChosen()) {
        // Amperes belong to the current probe, so asking for them with a voltage probe changes the
        // probe type, and the switch sets the unit itself.
        if (*unit == kUnitAmperes) {
            SetAndRun(*page, ci::kVoltProbeType, kCurrentProbe);
            page->OnPageKey(kApply);
        } else {
            SetAndRun(*page, ci::kVoltUnit, *unit);
        }
    } else if (*unit != kUnitAmperes) {
        // A current probe allows no other unit, so the type changes first. That switch sets volts,
        // and the requested unit has to follow it: WATTs passes through 0 and ends at 2.
        SetAndRun(*page, page->Layout().items.currentProbeType, kVoltageProbe);
        SetAndRun(*page, ci::kVoltUnit, *unit);
        page->OnPageKey(kApply);
    } else {
        SetAndRun(*page, ci::kVoltUnit, kUnitAmperes);
    }
    Redraw(*page);
}

template <int Ch>
void UnitsQuery(const uint16_t[2], const char*)
{
    TaskForChannel* page = BoundChannelPage(Ch);
    if (!page)
        return;
    // Each probe type has its own unit item, and only the chosen type's item matches the channel.
    const int32_t item = page->CurrentProbeChosen() ? page->Layout().items.currentUnit : ci::kVoltUnit;
    ReplyChoice(kUnitReplies, page->ItemValue(item));
}

template <int Ch>
void Vernier(const uint16_t[2], const char* parameter)
{
    TaskForChannel* page = BoundChannelPage(Ch);
    const std::optional<int16_t> value = FindKeywordValue(kScpiOnOffKeywords, parameter);
    if (!page || !value)
        return;
    // The handler does the hardware work; the redraw then brings the changed setting to the
    // screen.
    SetAndRun(*page, ci::kVernier, *value);
    Redraw(*page);
}

template <int Ch>
void VernierQuery(const uint16_t[2], const char*)
{
    if (TaskForChannel* page = BoundChannelPage(Ch))
        ReplyInteger(page->ItemValue(ci::kVernier));
}

template <int Ch>
void Select(const uint16_t[2], const char*)
{
    TaskForChannel* page = BoundChannelPage(Ch);
    if (!page)
        return;
    PostChannelKey(*page);
    // Handlers run under _SysMutex, so the wait has to give it up; otherwise the main loop could
    // not handle the posted key. The page is not used after the wait, during which other code may
    // run.
    WaitWithoutSysMutex(page->Services().clock, kSelectSettleMs);
}

template <int Ch>
void SelectQuery(const uint16_t[2], const char*)
{
    // The answer is read from the shared state, so it turns to 1 only after the posted key has
    // been handled.
    if (TaskForChannel* page = BoundChannelPage(Ch))
        ReplyInteger(page->Services().state.GetActiveCh() == Ch ? 1 : 0);
}

// --- the table ---

constexpr ScpiCommandRow Row(std::string_view head, std::string_view tail, ScpiHandler handler)
{
    // The pattern starts as zeros, and those left after the copy end the text. Head and tail
    // together must be shorter than the pattern; as the tables are built at compile time, a write
    // past its end stops the build.
    ScpiCommandRow row{0, {}, handler};
    char* out = std::copy(head.begin(), head.end(), row.pattern);
    std::copy(tail.begin(), tail.end(), out);
    return row;
}

// A handler's parameters do not tell it the channel, so the channel is a template argument and
// each table gets its own set of functions. A new row also needs a larger kChannelScpiRows, or the
// initializer has too many entries to compile. The row with a null handler must stay last, as it
// marks the end.
template <int Ch>
constexpr std::array<ScpiCommandRow, kChannelScpiRows + 1> MakeTable()
{
    const ChannelLayout& l = LayoutOf(Ch);
    const std::string_view chan = l.scpiChannel;
    return {{
        Row(l.scpiKey, "", Key<Ch>),
        Row(l.scpiKey, ":LOCK", KeyLock<Ch>),
        Row(l.scpiKey, ":LOCK?", KeyLockQuery<Ch>),
        Row(l.scpiKey, ":LED?", KeyLedQuery<Ch>),
        Row(chan, ":COUPling", Coupling<Ch>),
        Row(chan, ":COUPling?", CouplingQuery<Ch>),
        Row(chan, ":BWLimit", BwLimit<Ch>),
        Row(chan, ":BWLimit?", BwLimitQuery<Ch>),
        Row(chan, ":DISPlay", Display<Ch>),
        Row(chan, ":DISPlay?", DisplayQuery<Ch>),
        Row(chan, ":INVert", Invert<Ch>),
        Row(chan, ":INVert?", InvertQuery<Ch>),
        Row(chan, ":PROBe", Probe<Ch>),
        Row(chan, ":PROBe?", ProbeQuery<Ch>),
        Row(chan, ":PROBe:TYPe", ProbeType<Ch>),
        Row(chan, ":PROBe:TYPe?", ProbeTypeQuery<Ch>),
        Row(chan, ":UNITs", Units<Ch>),
        Row(chan, ":UNITs?", UnitsQuery<Ch>),
        Row(chan, ":VERNier", Vernier<Ch>),
        Row(chan, ":VERNier?", VernierQuery<Ch>),
        Row(chan, ":SELect", Select<Ch>),
        Row(chan, ":SELect?", SelectQuery<Ch>),
        ScpiCommandRow{0, {}, nullptr},
    }};
}

// Both tables are compile-time constants, so they are ready before any page exists; the handlers
// look up their page when they run.
constexpr auto kCh1Table = MakeTable<0>();
constexpr auto kCh2Table = MakeTable<1>();

}  // namespace

const ScpiCommandRow* ChannelScpiTable(const ChannelLayout& layout)
{
    // Any channel other than 0 gets the second table. The pointer is to static data and stays
    // valid for the whole run.
    return layout.channel == 0 ? kCh1Table.data() : kCh2Table.data();
}
