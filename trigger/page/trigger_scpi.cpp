// The "TRIGger" commands and the trigger keys. Every setter changes the Trigger page's items as
// its menu would, runs the item's handler where the row names one and ends in the page's
// dispatcher, which programs the hardware.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "acquisition/trigger/trigger_ctrl.h"
#include "core/fpga/fpga_bus.h"
#include "core/panel/front_panel.h"
#include "core/state/run_codes.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/scpi/page_key_commands.h"
#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_command_row.h"
#include "trigger/page/sbus_scpi.h"
#include "trigger/page/trigger_page.h"
#include "trigger/page/trigger_scpi.h"
#include "trigger/page/trigger_scpi_rows.h"
#include "trigger/page/trigger_scpi_limits.h"

namespace {

using namespace trigger_scpi;
namespace item = trigger_item;
namespace type = trigger_type;

// These codes go to the panel both when a key is posted and when its lock is set or queried, so
// each key's rows must share one constant.
constexpr uint16_t kKeyTrigger = 48;
constexpr uint16_t kKeyForce = 49;
constexpr uint16_t kKeyMode = 50;
constexpr uint16_t kKeySingle = 51;
// Posted by the sweep setter in place of kKeyMode, which the KEY:MODE row posts. No lock row
// exists for it.
constexpr uint16_t kKeyModeFromScpi = 278;

// The keyword list still holds CAN as 15 and LIN as 16, so both words are found and then turned
// away by a comparison with this bound.
constexpr int kLastScpiType = 14;  // the CAN and LIN types are chosen from the menu only
// Sizes kSourceItems. OnSource must refuse any type above it before indexing that table.
constexpr int kLastClassicType = type::kPattern;
constexpr double kNs = 1e-9;
constexpr double kRateToVoltsPerSecond = 1e6;

// Keyword lists; "GREaterthan " and "LESSthan " keep their blank.
constexpr ScpiKeywordRow kTypeKeys[] = {
    {"EDGE", 0},    {"PULSe", 1}, {"VIDeo", 2}, {"SLOPe", 3},    {"RUNT", 4},  {"WINDow", 5},
    {"DELay", 6},   {"TIMeout", 7}, {"DURation", 8}, {"SHOLd", 9}, {"NE", 10}, {"PATTern", 11},
    {"RS232", 12},  {"I2C", 13},  {"SPI", 14},  {"CAN", 15},     {"LIN", 16},  {"", -1},
};
// As in the other lists, an empty word with -1 closes the list. The numbers are what the menu item
// stores, so they must not be renumbered on their own.
constexpr ScpiKeywordRow kSweepKeys[] = {{"AUTO", 0}, {"NORMal", 1}, {"SINGle", 2}, {"", -1}};
// EXT stands before ACLine but carries the higher number, so position and value differ here.
// OnSource therefore looks up the value, which indexes kStoredSource: EXT gives 5 and is stored as
// 3, ACLine gives 4 and is stored as 2.
constexpr ScpiKeywordRow kSourceKeys[] = {
    {"CHANnel1", 0}, {"CHANnel2", 1}, {"CHANnel3", 2}, {"CHANnel4", 3}, {"EXT", 5}, {"ACLine", 4}, {"", -1},
};
constexpr ScpiKeywordRow kCouplingKeys[] = {{"DC", 0}, {"AC", 1}, {"HF", 2}, {"LF", 3}, {"NOISE", 4}, {"", -1}};
constexpr ScpiKeywordRow kSlope3Keys[] = {{"POSitive", 0}, {"NEGative", 1}, {"ALTernation", 2}, {"", -1}};
constexpr ScpiKeywordRow kPosNegKeys[] = {{"POSitive", 0}, {"NEGative", 1}, {"", -1}};
// The pulse and runt polarity items count NEGative as 0, while the items served by kPosNegKeys
// count POSitive as 0. Using the wrong list for an item would swap its two polarities.
constexpr ScpiKeywordRow kNegPosKeys[] = {{"NEGative", 0}, {"POSitive", 1}, {"", -1}};
// Both qualifier lists write the same item, kWhenSel, and part only at code 3, which is NONE here
// and OUTRange in kQualifierB. The set and query rows of a type need the same list.
constexpr ScpiKeywordRow kQualifierA[] = {
    {"GREaterthan ", 0}, {"LESSthan ", 1}, {"INRange", 2}, {"NONE", 3}, {"", -1},
};
constexpr ScpiKeywordRow kQualifierB[] = {
    {"GREaterthan", 0}, {"LESSthan", 1}, {"INRange", 2}, {"OUTRange", 3}, {"", -1},
};
constexpr ScpiKeywordRow kVideoModeKeys[] = {{"EVEN", 0}, {"ODD", 1}, {"ALINes", 2}, {"LINE", 3}, {"", -1}};
constexpr ScpiKeywordRow kStandardKeys[] = {{"PAL", 0}, {"NTSC", 1}, {"SECam", 2}, {"", -1}};
constexpr ScpiKeywordRow kLevelKeys[] = {{"LOW", 0}, {"HIGH", 1}, {"LH", 2}, {"", -1}};
constexpr ScpiKeywordRow kPositionKeys[] = {{"ENTER", 0}, {"EXIT", 1}, {"TIME", 2}, {"", -1}};
constexpr ScpiKeywordRow kChannelKeys[] = {{"CHANnel1", 0}, {"CHANnel2", 1}, {"", -1}};
// Two spellings share each value, so a position does not identify a source: SOUR2 is at position 3
// but has value 1. OnSelect has to use the value.
constexpr ScpiKeywordRow kSelectKeys[] = {{"SOURce1", 0}, {"SOURce2", 1}, {"SOUR1", 0}, {"SOUR2", 1}, {"", -1}};
constexpr ScpiKeywordRow kDurationModeKeys[] = {{"UPPER", 0}, {"LOW", 1}, {"NORMAL", 2}, {"", -1}};
constexpr ScpiKeywordRow kDurationCodeKeys[] = {{"HIGH", 0}, {"LOW", 1}, {"X", 2}, {"", -1}};
constexpr ScpiKeywordRow kHoldCodeKeys[] = {{"LOW", 0}, {"HIGH", 1}, {"", -1}};
constexpr ScpiKeywordRow kSetupHoldKeys[] = {{"SETup", 0}, {"HOLD", 1}, {"", -1}};
// The first three codes match those of kDurationCodeKeys. The two edge codes, 3 and 4, can be set
// for the Pattern type only.
constexpr ScpiKeywordRow kPatternCodeKeys[] = {
    {"HIGH", 0}, {"LOW", 1}, {"X", 2}, {"POSitive", 3}, {"NEGative", 4}, {"", -1},
};

// Indexed by the number the trigger controller reports, where the AC line is 4 and EXT is 5. The
// menu items store 2 and 3 for the same sources, so a stored code fits this table only for the two
// channels.
constexpr std::array<const char*, 6> kSourceWords{"CHANnel1", "CHANnel2", "CHANnel3", "CHANnel4", "ACLINE", "EXT"};
// Indexed directly by the run status, 0 for ARMED up to 8 for WAIT, so the order of the words is
// part of the contract.
constexpr std::array<const char*, 9> kRunStatusWords{"ARMED", "AUTO",  "TRIGED", "READY", "STOP",
                                                     "SCAN",  "RESET", "REPLAY", "WAIT"};

// The source item of each classic type (the first source of the two-source types).
constexpr std::array<int32_t, kLastClassicType + 1> kSourceItems{1, 15, 29, 43, 64, 78, 99, 113, 127, 141, 162, 169};

// Stored source codes of the source keywords' values: CH1, CH2, -, -, AC line, EXT.
constexpr std::array<int, 6> kStoredSource{0, 1, -1, -1, 2, 3};

// Time items keep the bit pattern of a double in the menu's integer-style value slot. The bit cast
// compiles only while that value and a double have the same size.
double TimeValue(const Page& p, int32_t itemId) { return std::bit_cast<double>(p.menu.GetItemValue(itemId)); }

// The counterpart of TimeValue. A static_cast, as used for the other items, would convert the
// number instead of keeping its bits, and TimeValue would then read back something else.
void SetTime(const Page& p, int32_t itemId, double seconds)
{
    p.menu.SetItemValue(itemId, std::bit_cast<MenuValue>(seconds));
}

}  // namespace

// The common end of the setters, called once the new values are in the menu items. It runs the
// item's handler if one is named, asks for a redraw and then dispatches, so the dispatcher works
// on what the handler has left. Callers that have already run their own page handlers pass
// kNoItem.
void TrigScpiApplyTail(TaskForTrigger& page, int32_t itemId)
{
    if (itemId != kNoItem)
        page.OnItem(itemId, kApplyKey);
    const AcquisitionServices& services = page.Services();
    services.state.RequestRedraw();
    // The type is read after the item handler has run, so a command that has just selected a
    // serial bus already takes this branch. Here the dispatch has to sit between StartAcquire and
    // ResetAcquire; the other types dispatch without them.
    if (page.ItemValue(item::kType) >= type::kFirstBus) {
        services.bus.StartAcquire();
        page.TriggerDispatch(kApplyKey);
        services.bus.ResetAcquire();
        return;
    }
    page.TriggerDispatch(kApplyKey);
}

namespace {

// The key code is a template argument because a table row holds only a plain function pointer,
// with no room for data. While no trigger page is bound, the command does nothing.
template <uint16_t Code>
void OnKey(const uint16_t[2], const char*)
{
    if (TaskForTrigger* page = BoundTriggerPage())
        PostPageKey(page->Services().panel, Code);
}

template <uint16_t Code>
void OnKeyLock(const uint16_t[2], const char* parameter)
{
    if (TaskForTrigger* page = BoundTriggerPage())
        SetPageKeyLock(page->Services().panel, Code, parameter);
}

template <uint16_t Code>
void OnKeyLockQuery(const uint16_t[2], const char*)
{
    if (TaskForTrigger* page = BoundTriggerPage())
        ReplyPageKeyLock(page->Services().panel, Code);
}

// Replies with bit 0 of the LED bits alone, so LED bits of 5 answer 1 and LED bits of 4 answer 0.
void OnSingleLed(const uint16_t[2], const char*)
{
    if (TaskForTrigger* page = BoundTriggerPage())
        ReplyInteger(static_cast<int>(page->Services().panel.GetLedBits() & 1u));
}

}  // namespace

// Selects the trigger type by keyword. An unknown word, CAN or LIN, or a type beyond Pulse in
// multi-scope mode leaves everything unchanged. Otherwise the type is stored, its menu page shown,
// the page's type handler run and the LEDs updated before the common tail programs the hardware.
void TrigScpiType(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = PageFor(kAnyMode);
    const int typeValue = scpi::FindKeyword(kTypeKeys, parameter);
    if (!p || typeValue < 0 || typeValue > kLastScpiType || (p->page.IsMultiScope() && typeValue > type::kPulse))
        return;
    // The row of the new type, not of the current one, names the item, which serves both as the
    // place to store the type and as the menu page to open.
    const int32_t typeItem = TypeRow(typeValue).paraType;
    p->menu.SetItemValue(typeItem, static_cast<MenuValue>(typeValue));
    p->menu.SetPage(typeItem);
    // Has to follow the two menu calls, since it acts on the type they have just put in place. As
    // the handler has run here, the tail gets kNoItem.
    p->page.TriggerTypeSelect(kApplyKey);
    p->services.panel.UpdateLeds(menu_key::kApply);
    TrigScpiApplyTail(p->page, kNoItem);
}

// Gives no reply while the menu has CAN or LIN selected, in line with the setter's refusal of
// those two words.
void TrigScpiTypeQuery(const uint16_t[2], const char*)
{
    const std::optional<Page> p = PageFor(kAnyMode);
    if (p && Type(*p) <= kLastScpiType)
        ReplyKeywordAt(kTypeKeys, Type(*p));
}

namespace {

// Calls the page's force handler directly, whereas KEY:TFORe posts the key to the panel. No item
// changes, so the tail is not run.
void OnForce(const uint16_t[2], const char*)
{
    if (const std::optional<Page> p = PageFor(kAnyMode))
        p->page.OnForceKey();
}

}  // namespace

// Passes nullptr for the unnamed first argument, so OnListQuery must not start reading it.
void TrigScpiSweepQuery(const uint16_t[2], const char* parameter) { OnListQuery<item::kMode, kSweepKeys>(nullptr, parameter); }

// Sets the sweep mode. AUTO and NORMal go into the mode item and end in the common tail; SINGle
// returns early, leaving the item for the key's handling to deal with.
void TrigScpiSweep(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = PageFor(kMs);
    const std::optional<int16_t> sweep = FindKeywordValue(kSweepKeys, parameter);
    if (!p || !sweep)
        return;
    // SINGLE arms one capture through the key, which also starts a stopped acquisition.
    if (*sweep == kSweepSingle) {
        PostPageKey(p->services.panel, kKeySingle);
        return;
    }
    // Stored before the key is posted, so whatever handles the key finds the new mode already in
    // the item.
    p->menu.SetItemValue(item::kMode, static_cast<MenuValue>(*sweep));
    PostPageKey(p->services.panel, kKeyModeFromScpi);
    TrigScpiApplyTail(p->page, kNoItem);
}

namespace {

// A missing page is turned into status -1, so it falls under the same range check as an unknown
// status, and neither gets a reply.
void OnStatus(const uint16_t[2], const char*)
{
    const std::optional<Page> p = PageFor(kAnyMode);
    const int status = p ? p->services.state.GetRunStatus(0) : -1;
    if (status >= 0 && status < static_cast<int>(kRunStatusWords.size()))
        ReplyWord(kRunStatusWords[static_cast<size_t>(status)]);
}

// Stores the source for the current type. The keyword value is mapped to a stored code and the
// type picks the item: EXT under Edge gives value 5, stored code 3, written to item 1. CHANnel3
// maps to -1 and is refused.
void OnSource(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = PageFor(kAnyMode);
    const std::optional<int16_t> keyword = FindKeywordValue(kSourceKeys, parameter);
    if (!p || !keyword)
        return;
    // The keyword values run from 0 to 5, which is exactly the index range of this table. A new
    // source keyword needs a new entry here.
    const int stored = kStoredSource[static_cast<size_t>(*keyword)];
    const int typeValue = Type(*p);
    const bool channel = stored == source_id::kCh1 || stored == source_id::kCh2;
    // Duration and Pattern codes exist for the two channels only.
    const bool channelsOnly = typeValue == type::kDuration || typeValue == type::kPattern || p->page.IsMultiScope();
    // These checks must come before the item lookup below, because kSourceItems has no entry for
    // the serial-bus types.
    if (stored < 0 || typeValue > kLastClassicType || (channelsOnly && !channel))
        return;
    p->menu.SetItemValue(kSourceItems[static_cast<size_t>(typeValue)], static_cast<MenuValue>(stored));
    // Each channel has its own pattern code. After a source change the code item is reloaded with
    // the new channel's code; otherwise it would still hold the previous channel's code when the
    // tail dispatches.
    if (typeValue == type::kDuration || typeValue == type::kPattern) {
        const int32_t code = p->services.state.GetTrigPatternCode(stored);
        p->menu.SetItemValue(typeValue == type::kDuration ? item::kDurationCode : item::kPatternCode,
                             static_cast<MenuValue>(code));
    }
    TrigScpiApplyTail(p->page, kNoItem);
}

void OnSourceQuery(const uint16_t[2], const char*)
{
    const std::optional<Page> p = PageFor(kAnyMode);
    if (!p)
        return;
    // Duration answers from its menu item, the other types from the trigger controller, which
    // numbers the sources differently. Both can index the same words because Duration stores only
    // 0 or 1, and these mean the two channels in either numbering.
    const int source = Type(*p) == type::kDuration ? Value(*p, item::kDurationSource) : p->services.trigger.GetSource();
    if (source >= 0 && source < static_cast<int>(kSourceWords.size()))
        ReplyWord(kSourceWords[static_cast<size_t>(source)]);
}

// Must agree with the DC and NOISE values in kCouplingKeys, which the coupling setter compares
// them with.
constexpr int kCouplingDc = 0;
constexpr int kCouplingNoise = 4;

}  // namespace

// Sets the coupling within what the type permits: Edge takes all five, Pulse and Slope take DC and
// NOISE, Video takes none and the remaining types take DC only. AC under Pulse is value 1, neither
// DC nor NOISE, so the command is dropped before anything is stored.
void TrigScpiCoupling(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = PageFor(kMs);
    const std::optional<int16_t> coupling = FindKeywordValue(kCouplingKeys, parameter);
    if (!p || !coupling || Type(*p) == type::kVideo)
        return;
    const int typeValue = Type(*p);
    const bool noiseAllowed = typeValue == type::kPulse || typeValue == type::kSlope;
    if (typeValue != type::kEdge && *coupling != kCouplingDc && !(noiseAllowed && *coupling == kCouplingNoise))
        return;
    p->menu.SetItemValue(item::kCoupling, static_cast<MenuValue>(*coupling));
    // The item must already hold the new coupling when these three calls run. They stand in for an
    // item handler, which is why the tail is given kNoItem.
    p->page.OnCoupling(kApplyKey);
    p->page.CommonSetPage(kApplyKey);
    p->services.trigger.ApplyCoupling();
    TrigScpiApplyTail(p->page, kNoItem);
}

void TrigScpiCouplingQuery(const uint16_t[2], const char*)
{
    const std::optional<Page> p = PageFor(kAnyMode);
    if (p && Type(*p) != type::kVideo)
        ReplyKeywordAt(kCouplingKeys, Value(*p, item::kCoupling));
}

namespace {

// Stores the comparison that the time limits are used with. The keyword list is a template
// argument because code 3 differs between types, and the second argument decides whether the
// command is refused in multi-scope mode.
template <const ScpiKeywordRow* Keys, bool RefusedInMultiScope>
void OnQualifier(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = PageFor(RefusedInMultiScope);
    const int position = scpi::FindKeyword(Keys, parameter);
    if (!p || position < 0)
        return;
    p->menu.SetItemValue(item::kWhenSel, static_cast<MenuValue>(position));
    // Keeps the page's limit flags in step with the qualifier just stored, before the tail
    // dispatches.
    p->page.SetWhenLimitFlags(position);
    TrigScpiApplyTail(p->page, kNoItem);
}

// Changes one limit of the lower and upper pair. The LOWer and UPPer rows first set the page's
// limit selector, while a plain TIME row leaves it as the page has it. TrigScpiSetLimitTime then
// works out the new pair from the current one, the qualifier, the selector and the range of the
// current type.
template <uint8_t Select, bool RefusedInMultiScope>
void OnLimitTime(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = PageFor(RefusedInMultiScope);
    if (!p || parameter == nullptr)
        return;
    uint8_t& select = p->page.LimitSelect();
    if (Select != kLimitNone)
        select = Select;
    const WhenLimits current{TimeValue(*p, item::kLowLimit), TimeValue(*p, item::kUppLimit)};
    const LimitEdit edit = TrigScpiSetLimitTime(current, Value(*p, item::kWhenSel), select,
                                                ReadTriggerSeconds(parameter), ScpiLimitRange(Type(*p)));
    // A refused time leaves both limits as they were and skips the tail, so the hardware is not
    // programmed again.
    if (!edit.accepted)
        return;
    // An edit can be accepted without a new pair to store; the selector is still cleared and the
    // tail still runs. When there is a pair, both limits are written, since changing one may have
    // moved the other.
    if (edit.stored) {
        SetTime(*p, item::kLowLimit, edit.limits.lower);
        SetTime(*p, item::kUppLimit, edit.limits.upper);
    }
    select = kLimitNone;
    TrigScpiApplyTail(p->page, kNoItem);
}

// Answers with one of the two limits. The qualifier has a say as well as the selector, because it
// decides which of the limits is in use.
template <uint8_t Select>
void OnLimitQuery(const uint16_t[2], const char*)
{
    const std::optional<Page> p = PageFor(kAnyMode);
    if (!p)
        return;
    uint8_t& select = p->page.LimitSelect();
    if (Select != kLimitNone)
        select = Select;
    const bool upper = QueryAnswersUpper(Value(*p, item::kWhenSel), select);
    ReplyNumber("%-13.6e", TimeValue(*p, upper ? item::kUppLimit : item::kLowLimit));
}

// A single time item: its step, whether it rounds up by a thousandth of a step, its range.
struct TimeRow {
    int32_t itemId;
    // Passed to QuantiseTime; set for the idle, setup and hold times and clear for the window and
    // timeout times.
    bool adjusted;
    // Both bounds are in seconds and can themselves be set, as the value is clamped to them.
    double minimum;
    double maximum;
};
constexpr TimeRow kWindowTimeRow{item::kWindowTime, false, 8 * kNs, 10.0};
constexpr TimeRow kTimeOutRow{item::kTimeOutTime, false, 8 * kNs, 10.0};
constexpr TimeRow kIdleTimeRow{item::kNthEdgeIdle, true, 8 * kNs, 10.0};
// Setup and hold share one menu item but not one range: hold runs from 8 ns to 10 s, setup from 2
// ns to 4 s. The table names only the hold row, and OnTime switches to the setup row when needed.
constexpr TimeRow kHoldTimeRow{item::kSetupHoldTime, true, 8 * kNs, 10.0};
constexpr TimeRow kSetupTimeRow{item::kSetupHoldTime, true, 2 * kNs, 4.0};
// One step for every row above, so it is kept outside the struct.
constexpr double kTimeStep = 4 * kNs;

// Sets a single time item. A time outside the range is clamped, not refused: 20 s sent to
// SHOLd:TIME becomes 10 s while hold is selected and 4 s while setup is.
template <const TimeRow* Row>
void OnTime(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = PageFor(kMs);
    if (!p || parameter == nullptr)
        return;
    // The choice is made on each call, since SHOLd:MODE can change it between two commands.
    const TimeRow& row = (Row->itemId == item::kSetupHoldTime && !p->page.IsHoldSelected()) ? kSetupTimeRow : *Row;
    const double value = QuantiseTime(ReadTriggerSeconds(parameter), kTimeStep, row.adjusted);
    // Clamping comes after rounding, so the bounds hold exactly. The setup minimum of 2 ns is half
    // a step and could not survive being rounded afterwards.
    SetTime(*p, row.itemId, std::clamp(value, row.minimum, row.maximum));
    TrigScpiApplyTail(p->page, row.itemId);
}

template <int32_t Item, const char* Format>
void OnTimeQuery(const uint16_t[2], const char*)
{
    if (const std::optional<Page> p = PageFor(kAnyMode))
        ReplyNumber(Format, TimeValue(*p, Item));
}
// Named arrays, because a string literal cannot be a template argument. Both formats print six
// decimals; the padded one fills up to 13 characters, so 8 ns gives 8.000000e-09 and one trailing
// blank.
constexpr char kPlain[] = "%e";
constexpr char kPadded[] = "%-13.6e";

void OnVideoLine(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = PageFor(kMs);
    if (!p || parameter == nullptr)
        return;
    // Standard 1 is NTSC with 525 lines; PAL and SECam have 625.
    const int lines = Value(*p, item::kVideoStandard) == 1 ? 525 : 625;
    const int line = std::clamp(ParseScpiInteger(parameter).value_or(0), 1, lines);
    p->menu.SetItemValue(item::kVideoLine, static_cast<MenuValue>(line));
    TrigScpiApplyTail(p->page, item::kVideoLine);
}

void OnStandardQuery(const uint16_t[2], const char*)
{
    const std::optional<Page> p = PageFor(kAnyMode);
    if (!p)
        return;
    ReplyKeywordAt(kStandardKeys, Value(*p, item::kVideoStandard));
    // This query also runs the tail, so asking for the standard requests a redraw and dispatches
    // the page again once the reply is out.
    TrigScpiApplyTail(p->page, kNoItem);
}

void OnEdgeCount(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = PageFor(kMs);
    if (!p || parameter == nullptr)
        return;
    p->menu.SetItemValue(item::kNthEdgeCount, static_cast<MenuValue>(ReadEdgeCount(parameter)));
    TrigScpiApplyTail(p->page, item::kNthEdgeCount);
}

// The Delay or Setup/Hold trigger source follows the selector the row sets.
template <int MenuType>
void ApplySourceSelector(const Page& p, uint16_t selector)
{
    // The selector is 0 for the first source and 2 for the second. It has to be set before
    // OnSourceParaSet, which then applies the source it points to.
    p.page.SetSourceSelector(MenuType, selector);
    p.page.OnSourceParaSet(MenuType, kApplyKey);
    TrigScpiApplyTail(p.page, kNoItem);
}

// Storing one of the two delay sources also makes it the selected one: the ARM row passes selector
// 0, the TRIGger row selector 2.
template <int32_t Item, uint16_t Selector>
void OnDelaySource(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = PageFor(kMs);
    const int position = scpi::FindKeyword(kChannelKeys, parameter);
    if (!p || position < 0)
        return;
    p->menu.SetItemValue(Item, static_cast<MenuValue>(position));
    ApplySourceSelector<type::kDelay>(*p, Selector);
}

template <int MenuType>
void OnSelect(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = PageFor(kMs);
    const std::optional<int16_t> value = FindKeywordValue(kSelectKeys, parameter);
    // Turns the keyword value into a selector, so SOURce2 and SOUR2, both value 1, give 2.
    if (p && value)
        ApplySourceSelector<MenuType>(*p, *value == 1 ? 2 : 0);
}

template <int MenuType>
void OnSelectQuery(const uint16_t[2], const char*)
{
    if (const std::optional<Page> p = PageFor(kAnyMode))
        ReplyWord(p->page.SourceSelector(MenuType) != 0 ? "SOURce2" : "SOURce1");
}

// Handler for the two DELay:MODE rows: the setting is dropped and the query gets no reply.
void Refuse(const uint16_t[2], const char*) {}

void OnDurationMode(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = PageFor(kMs);
    const int position = scpi::FindKeyword(kDurationModeKeys, parameter);
    // The mode shares kWhenSel with the qualifiers of the other types, so the type must be checked
    // first. Without that, LOW sent under Pulse would store 1, which there means LESSthan.
    if (!p || position < 0 || Type(*p) != type::kDuration)
        return;
    p->menu.SetItemValue(item::kWhenSel, static_cast<MenuValue>(position));
    TrigScpiApplyTail(p->page, item::kWhenSel);
}

void OnDurationModeQuery(const uint16_t[2], const char*)
{
    const std::optional<Page> p = PageFor(kAnyMode);
    if (p && Type(*p) == type::kDuration)
        ReplyKeywordAt(kDurationModeKeys, Value(*p, item::kWhenSel));
}

// A pattern code for the channel the page's source item names, which must be shown.
template <int32_t CodeItem, int32_t SourceItem, const ScpiKeywordRow* Keys>
void OnPatternCode(const uint16_t[2], const char* parameter)
{
    const std::optional<Page> p = PageFor(kMs);
    const int position = scpi::FindKeyword(Keys, parameter);
    if (!p || position < 0)
        return;
    const int source = Value(*p, SourceItem);
    const uint16_t onMask = p->services.state.GetSourceOnMask();
    // Bit n of the mask stands for source n, so source 1 with a mask of 1 is refused as not shown.
    // The cap at 31 keeps a large source number from shifting by more than the integer's width,
    // and bit 31 of a 16-bit mask reads as 0.
    if ((onMask >> std::min(source, 31) & 1u) == 0)
        return;
    p->menu.SetItemValue(CodeItem, static_cast<MenuValue>(position));
    TrigScpiApplyTail(p->page, CodeItem);
}

template <bool Upper>
void OnRateQuery(const uint16_t[2], const char*)
{
    const std::optional<Page> p = PageFor(kAnyMode);
    if (!p)
        return;
    // The when code picks the bounds the two rates are: greater than an upper one, less than
    // a lower one, in range both (rate A the upper, rate B the lower).
    const uint16_t when = p->services.state.GetTrigWhen();
    // A lone bound is always kept as rate 0, whichever side it is on; only the in-range case uses
    // rate 1, for the lower bound. With when code 1, LOWer? therefore reads rate 0 and UPPer?
    // finds none.
    int rate = -1;
    if (Upper && (when == 0 || when == 2))
        rate = 0;
    else if (!Upper && when == 1)
        rate = 0;
    else if (!Upper && when == 2)
        rate = 1;
    if (rate < 0) {
        // A bound that the when code does not use is answered with a star, so the query still gets
        // a reply.
        scpi::ReplyText("*");
        return;
    }
    // The state's rate is scaled by a million for the reply, so 2.5 is sent as 2.500000e+06.
    ReplyNumber("%e", p->services.state.GetTrigSlewRate(rate) * kRateToVoltsPerSecond);
}

// Runs only the tail after storing the value. Items whose own handler must run as well need
// kSetMsWithHandler, which otherwise behaves alike.
template <int32_t Item, const ScpiKeywordRow* Keys>
constexpr ScpiHandler kSetMs = &OnSetList<Item, Keys, kTailOnly, kMs>;
template <int32_t Item, const ScpiKeywordRow* Keys>
constexpr ScpiHandler kSetMsWithHandler = &OnSetList<Item, Keys, kRunHandler, kMs>;
template <int32_t Item, const ScpiKeywordRow* Keys>
constexpr ScpiHandler kQuery = &OnListQuery<Item, Keys>;

// The limit handlers take the type from the page, not from the command, so one instance serves the
// PULSe, SLOPe, RUNT, DELay and DURation rows.
constexpr ScpiHandler kLowerMs = &OnLimitTime<kLimitLower, kMs>;
constexpr ScpiHandler kUpperMs = &OnLimitTime<kLimitUpper, kMs>;
constexpr ScpiHandler kPlainLimitMs = &OnLimitTime<kLimitNone, kMs>;
constexpr ScpiHandler kLowerQuery = &OnLimitQuery<kLimitLower>;
constexpr ScpiHandler kUpperQuery = &OnLimitQuery<kLimitUpper>;
constexpr ScpiHandler kPlainLimitQuery = &OnLimitQuery<kLimitNone>;
constexpr ScpiHandler kWhenQueryA = &OnListQuery<item::kWhenSel, kQualifierA>;

// Has no closing row, because the serial-bus and key rows are copied in behind it. Edge and Pulse
// remain selectable in multi-scope mode, which is why several of their setters use kAnyMode while
// setters of the later types use the kMs variants.
constexpr ScpiCommandRow kTriggerRows[] = {
    {0, "KEY:TMENu", &OnKey<kKeyTrigger>},
    {0, "KEY:TMENu:LOCK", &OnKeyLock<kKeyTrigger>},
    {0, "KEY:TMENu:LOCK?", &OnKeyLockQuery<kKeyTrigger>},
    {0, "TRIGger:MODE", TrigScpiType},
    {0, "TRIGger:MODE?", TrigScpiTypeQuery},
    {0, "TRIGger:FORCe", OnForce},
    {0, "TRIGger:SWEep", TrigScpiSweep},
    {0, "TRIGger:SWEep?", TrigScpiSweepQuery},
    {0, "TRIGger:STATus?", OnStatus},
    {0, "TRIGger:SOURce", OnSource},
    {0, "TRIGger:SOURce?", OnSourceQuery},
    {0, "TRIGger:COUPling", TrigScpiCoupling},
    {0, "TRIGger:COUPling?", TrigScpiCouplingQuery},
    {0, "TRIGger:EDGE:SLOPe", &OnSetList<item::kEdgeSlope, kSlope3Keys, kTailOnly, kAnyMode>},
    {0, "TRIGger:EDGE:SLOPe?", kQuery<item::kEdgeSlope, kSlope3Keys>},
    {0, "TRIGger:PULSe:QUALifier", &OnQualifier<kQualifierA, kAnyMode>},
    {0, "TRIGger:PULSe:QUALifier?", kWhenQueryA},
    {0, "TRIGger:PULSe:POLarity", &OnSetList<item::kPulsePolarity, kNegPosKeys, kTailOnly, kAnyMode>},
    {0, "TRIGger:PULSe:POLarity?", kQuery<item::kPulsePolarity, kNegPosKeys>},
    {0, "TRIGger:PULSe:TIME", &OnLimitTime<kLimitNone, kAnyMode>},
    {0, "TRIGger:PULSe:TIME?", kPlainLimitQuery},
    {0, "TRIGger:PULSe:TIME:LOWer", kLowerMs},
    {0, "TRIGger:PULSe:TIME:LOWer?", kLowerQuery},
    {0, "TRIGger:PULSe:TIME:UPPer", kUpperMs},
    {0, "TRIGger:PULSe:TIME:UPPer?", kUpperQuery},
    {0, "TRIGger:VIDeo:MODE", kSetMsWithHandler<item::kVideoSync, kVideoModeKeys>},
    {0, "TRIGger:VIDeo:MODE?", kQuery<item::kVideoSync, kVideoModeKeys>},
    {0, "TRIGger:VIDeo:STANdard", kSetMsWithHandler<item::kVideoStandard, kStandardKeys>},
    {0, "TRIGger:VIDeo:STANdard?", OnStandardQuery},
    {0, "TRIGger:VIDeo:LINE", OnVideoLine},
    {0, "TRIGger:VIDeo:LINE?", &OnIntegerQuery<item::kVideoLine>},
    {0, "TRIGger:SLOPe:QUALifier", &OnQualifier<kQualifierA, kMs>},
    {0, "TRIGger:SLOPe:QUALifier?", kWhenQueryA},
    {0, "TRIGger:SLOPe:SLOPe", kSetMs<item::kSlopePolarity, kPosNegKeys>},
    {0, "TRIGger:SLOPe:SLOPe?", kQuery<item::kSlopePolarity, kPosNegKeys>},
    {0, "TRIGger:SLOPe:TIME", kPlainLimitMs},
    {0, "TRIGger:SLOPe:TIME?", kPlainLimitQuery},
    {0, "TRIGger:SLOPe:THReshold", kSetMs<item::kSlopeThreshold, kLevelKeys>},
    {0, "TRIGger:SLOPe:THReshold?", kQuery<item::kSlopeThreshold, kLevelKeys>},
    {0, "TRIGger:SLOPe:TIME:LOWer", kLowerMs},
    {0, "TRIGger:SLOPe:TIME:LOWer?", kLowerQuery},
    {0, "TRIGger:SLOPe:TIME:UPPer", kUpperMs},
    {0, "TRIGger:SLOPe:TIME:UPPer?", kUpperQuery},
    {0, "TRIGger:SLOPe:RATe:LOWer?", &OnRateQuery<false>},
    {0, "TRIGger:SLOPe:RATe:UPPer?", &OnRateQuery<true>},
    {0, "TRIGger:RUNT:QUALifier", &OnQualifier<kQualifierA, kMs>},
    {0, "TRIGger:RUNT:QUALifier?", kWhenQueryA},
    {0, "TRIGger:RUNT:POLarity", kSetMs<item::kRuntPolarity, kNegPosKeys>},
    {0, "TRIGger:RUNT:POLarity?", kQuery<item::kRuntPolarity, kNegPosKeys>},
    {0, "TRIGger:RUNT:LEVel", kSetMs<item::kRuntLevel, kLevelKeys>},
    {0, "TRIGger:RUNT:LEVel?", kQuery<item::kRuntLevel, kLevelKeys>},
    {0, "TRIGger:RUNT:TIME", kPlainLimitMs},
    {0, "TRIGger:RUNT:TIME?", kPlainLimitQuery},
    {0, "TRIGger:RUNT:TIME:LOWer", kLowerMs},
    {0, "TRIGger:RUNT:TIME:LOWer?", kLowerQuery},
    {0, "TRIGger:RUNT:TIME:UPPer", kUpperMs},
    {0, "TRIGger:RUNT:TIME:UPPer?", kUpperQuery},
    {0, "TRIGger:WINDow:SLOPe", kSetMs<item::kWindowSlope, kSlope3Keys>},
    {0, "TRIGger:WINDow:SLOPe?", kQuery<item::kWindowSlope, kSlope3Keys>},
    {0, "TRIGger:WINDow:LEVel", kSetMs<item::kWindowLevel, kLevelKeys>},
    {0, "TRIGger:WINDow:LEVel?", kQuery<item::kWindowLevel, kLevelKeys>},
    {0, "TRIGger:WINDow:TIME", &OnTime<&kWindowTimeRow>},
    {0, "TRIGger:WINDow:TIME?", &OnTimeQuery<item::kWindowTime, kPlain>},
    {0, "TRIGger:WINDow:POSition", kSetMs<item::kWindowPosition, kPositionKeys>},
    {0, "TRIGger:WINDow:POSition?", kQuery<item::kWindowPosition, kPositionKeys>},
    {0, "TRIGger:DELay:ARM:SOURce", &OnDelaySource<item::kDelaySource1, 0>},
    {0, "TRIGger:DELay:ARM:SOURce?", kQuery<item::kDelaySource1, kChannelKeys>},
    {0, "TRIGger:DELay:ARM:SLOPe", kSetMs<item::kDelayEdge1, kPosNegKeys>},
    {0, "TRIGger:DELay:ARM:SLOPe?", kQuery<item::kDelayEdge1, kPosNegKeys>},
    {0, "TRIGger:DELay:TRIGger:SOURce", &OnDelaySource<item::kDelaySource2, 2>},
    {0, "TRIGger:DELay:TRIGger:SOURce?", kQuery<item::kDelaySource2, kChannelKeys>},
    {0, "TRIGger:DELay:TRIGger:SLOPe", kSetMs<item::kDelayEdge2, kPosNegKeys>},
    {0, "TRIGger:DELay:TRIGger:SLOPe?", kQuery<item::kDelayEdge2, kPosNegKeys>},
    {0, "TRIGger:DELay:QUALifier", &OnQualifier<kQualifierB, kMs>},
    {0, "TRIGger:DELay:QUALifier?", kQuery<item::kWhenSel, kQualifierB>},
    {0, "TRIGger:DELay:MODE", Refuse},
    {0, "TRIGger:DELay:MODE?", Refuse},
    {0, "TRIGger:DELay:TIME", kPlainLimitMs},
    {0, "TRIGger:DELay:TIME?", kPlainLimitQuery},
    {0, "TRIGger:DELay:TIME:LOWer", kLowerMs},
    {0, "TRIGger:DELay:TIME:LOWer?", kLowerQuery},
    {0, "TRIGger:DELay:TIME:UPPer", kUpperMs},
    {0, "TRIGger:DELay:TIME:UPPer?", kUpperQuery},
    {0, "TRIGger:DELay:SELect", &OnSelect<type::kDelay>},
    {0, "TRIGger:DELay:SELect?", &OnSelectQuery<type::kDelay>},
    {0, "TRIGger:TIMEOUT:TIME", &OnTime<&kTimeOutRow>},
    {0, "TRIGger:TIMEOUT:TIME?", &OnTimeQuery<item::kTimeOutTime, kPlain>},
    {0, "TRIGger:TIMEOUT:SLOPe", kSetMs<item::kTimeOutSlope, kSlope3Keys>},
    {0, "TRIGger:TIMEOUT:SLOPe?", kQuery<item::kTimeOutSlope, kSlope3Keys>},
    {0, "TRIGger:DURation:MODE", OnDurationMode},
    {0, "TRIGger:DURation:MODE?", OnDurationModeQuery},
    {0, "TRIGger:DURation:PATTern", &OnPatternCode<item::kDurationCode, item::kDurationSource, kDurationCodeKeys>},
    {0, "TRIGger:DURation:PATTern?", kQuery<item::kDurationCode, kDurationCodeKeys>},
    {0, "TRIGger:DURation:QUALifier", &OnQualifier<kQualifierA, kMs>},
    {0, "TRIGger:DURation:QUALifier?", kWhenQueryA},
    {0, "TRIGger:DURation:TIME:LOWer", kLowerMs},
    {0, "TRIGger:DURation:TIME:LOWer?", kLowerQuery},
    {0, "TRIGger:DURation:TIME:UPPer", kUpperMs},
    {0, "TRIGger:DURation:TIME:UPPer?", kUpperQuery},
    {0, "TRIGger:SHOLd:DATA:SOURce", kSetMsWithHandler<item::kSetupHoldDataSource, kChannelKeys>},
    {0, "TRIGger:SHOLd:DATA:SOURce?", kQuery<item::kSetupHoldDataSource, kChannelKeys>},
    {0, "TRIGger:SHOLd:CLOCK:SOURce", kSetMsWithHandler<item::kSetupHoldClockSource, kChannelKeys>},
    {0, "TRIGger:SHOLd:CLOCK:SOURce?", kQuery<item::kSetupHoldClockSource, kChannelKeys>},
    {0, "TRIGger:SHOLd:SLOPe", kSetMsWithHandler<item::kSetupHoldEdge, kPosNegKeys>},
    {0, "TRIGger:SHOLd:SLOPe?", kQuery<item::kSetupHoldEdge, kPosNegKeys>},
    {0, "TRIGger:SHOLd:PATTern", kSetMsWithHandler<item::kSetupHoldCode, kHoldCodeKeys>},
    {0, "TRIGger:SHOLd:PATTern?", kQuery<item::kSetupHoldCode, kHoldCodeKeys>},
    {0, "TRIGger:SHOLd:MODE", kSetMsWithHandler<item::kSetupHoldSelect, kSetupHoldKeys>},
    {0, "TRIGger:SHOLd:MODE?", kQuery<item::kSetupHoldSelect, kSetupHoldKeys>},
    {0, "TRIGger:SHOLd:TIME", &OnTime<&kHoldTimeRow>},
    {0, "TRIGger:SHOLd:TIME?", &OnTimeQuery<item::kSetupHoldTime, kPadded>},
    {0, "TRIGger:SHOLd:SELect", &OnSelect<type::kSetupHold>},
    {0, "TRIGger:SHOLd:SELect?", &OnSelectQuery<type::kSetupHold>},
    {0, "TRIGger:NEDGE:SLOPe", kSetMsWithHandler<item::kNthEdgeSlope, kPosNegKeys>},
    {0, "TRIGger:NEDGE:SLOPe?", kQuery<item::kNthEdgeSlope, kPosNegKeys>},
    {0, "TRIGger:NEDGE:TIME", &OnTime<&kIdleTimeRow>},
    {0, "TRIGger:NEDGE:TIME?", &OnTimeQuery<item::kNthEdgeIdle, kPadded>},
    {0, "TRIGger:NEDGE:VALue", OnEdgeCount},
    {0, "TRIGger:NEDGE:VALue?", &OnIntegerQuery<item::kNthEdgeCount>},
    {0, "TRIGger:PATTern:PATTern", &OnPatternCode<item::kPatternCode, item::kPatternSource, kPatternCodeKeys>},
    {0, "TRIGger:PATTern:PATTern?", kQuery<item::kPatternCode, kPatternCodeKeys>},
};
// The empty last row closes the whole joined table, so this block has to stay at the end and new
// keys go above that row.
constexpr ScpiCommandRow kKeyRows[] = {
    {0, "KEY:MODE", &OnKey<kKeyMode>},
    {0, "KEY:MODE:LOCK", &OnKeyLock<kKeyMode>},
    {0, "KEY:MODE:LOCK?", &OnKeyLockQuery<kKeyMode>},
    {0, "KEY:TFORe", &OnKey<kKeyForce>},
    {0, "KEY:TFORe:LOCK", &OnKeyLock<kKeyForce>},
    {0, "KEY:TFORe:LOCK?", &OnKeyLockQuery<kKeyForce>},
    {0, "KEY:SINGle", &OnKey<kKeySingle>},
    {0, "KEY:SINGle:LOCK", &OnKeyLock<kKeySingle>},
    {0, "KEY:SINGle:LOCK?", &OnKeyLockQuery<kKeySingle>},
    {0, "KEY:SINGle:LED?", OnSingleLed},
    {0, "", nullptr},
};

// Includes the closing row. kSerialBusRowCount must equal the number of rows SerialBusRows
// returns, as a longer list would make the copy run past the end of the array.
constexpr size_t kAllRows = std::size(kTriggerRows) + kSerialBusRowCount + std::size(kKeyRows);

}  // namespace

// The trigger rows, then the serial-bus rows, then the keys.
const ScpiCommandRow* TriggerCommandTable()
{
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid and later calls do no copying.
    static const std::array<ScpiCommandRow, kAllRows> table = [] {
        std::array<ScpiCommandRow, kAllRows> rows{};
        // Each copy returns the place where the next block begins, so the blocks join without gaps
        // and the order of the copies is the order of the table.
        auto next = std::copy(std::begin(kTriggerRows), std::end(kTriggerRows), rows.begin());
        const std::span<const ScpiCommandRow> serialBus = SerialBusRows();
        next = std::copy(serialBus.begin(), serialBus.end(), next);
        std::copy(std::begin(kKeyRows), std::end(kKeyRows), next);
        return rows;
    }();
    // The pointer carries no length; the empty row copied in last is what marks the end for a
    // reader of the table.
    return table.data();
}
