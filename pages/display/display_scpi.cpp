// The Display page's commands: the DISPLAY key, the display settings, the backlight, the menu
// timeout and the WAVeform transfer settings. Setters refuse a missing or unreadable parameter
// and then run the same handlers as the menu.

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "core/state/sys_run_state.h"
#include "core/text/system_printf.h"
#include "framework/draw/keo_draw.h"
#include "framework/menu/menu_keys.h"
#include "framework/scpi/page_key_commands.h"
#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_command_row.h"
#include "framework/scpi/scpi_parameters.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_table.h"
#include "pages/display/display_page.h"
#include "pages/display/waveform_xfer_settings.h"
#include "pages/display/xfer_commands_placeholder.h"

namespace {

namespace item = display_item;

constexpr uint16_t kDisplayKey = 55;
// Code for applying without a knob turn: handlers run with it keep the value that SetItem has just
// stored, apart from clamping.
constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};
// The storage page's event that turns the reference traces off.
constexpr int32_t kReferencesOffKind = 1;
constexpr uint16_t kReferencesOffCode = 1;
constexpr uint64_t kReferencesOffValue = 16;
// In NORMal mode a transfer covers the 1400 points of the screen record.
constexpr int32_t kNormalLastPoint = 1400;
// The largest value the 16-bit points field can hold.
constexpr int32_t kMaxPoints = 65535;

// In these lists the value is the item's position in its menu list, and the row with empty text
// ends the list. Rows passed to ReplyKeyword need that end row.
constexpr ScpiKeywordRow kFormatKeywords[] = {{"VECTors", 0}, {"DOTS", 1}, {"", 0}};
constexpr ScpiKeywordRow kGridKeywords[] = {{"FULL", 0}, {"HALF", 1}, {"CROSS", 2}, {"NONE", 3}, {"", 0}};
// The values 0 to 11 match the 12 choices of the Persist item.
constexpr ScpiKeywordRow kPersistKeywords[] = {
    {"MINimum", 0}, {"50ms", 1}, {"100ms", 2}, {"200ms", 3},     {"500ms", 4}, {"1s", 5},
    {"2s", 6},      {"5s", 7},   {"10s", 8},   {"20s", 9},       {"INFinite", 10}, {"DSO", 11},
    {"", 0},
};
// The digits are accepted as a second spelling. A reply uses the first row with the value, so
// setting "2" stores 2 and the query answers "20S".
constexpr ScpiKeywordRow kMenuTimeKeywords[] = {
    {"5S", 0}, {"10S", 1}, {"20S", 2}, {"INFinite", 3}, {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"", 0},
};
constexpr ScpiKeywordRow kXferFormatKeywords[] = {{"WORD", 0}, {"BYTE", 1}, {"ASCII", 2}, {"", 0}};
constexpr ScpiKeywordRow kXferSourceKeywords[] = {{"CHANnel1", 0}, {"CHANnel2", 1}, {"MATH", 2}, {"", 0}};

// The reply of a keyword list's value: the keyword of the first row holding it.
void ReplyKeyword(const ScpiKeywordRow* rows, int32_t value)
{
    // A value that no row holds gets no reply at all.
    for (const ScpiKeywordRow* row = rows; row->text[0] != '\0'; ++row) {
        if (row->value == value) {
            scpi::ReplyText(row->text);
            return;
        }
    }
}

// The temporary string lives until the end of the full expression, so its text stays valid during
// the call.
void ReplyNumber(int32_t value) { scpi::ReplyText(std::to_string(value).c_str()); }

// Item `itemId` takes `value`, its handler runs as for a key that applies it, the screen follows.
void SetItem(TaskForDisplay& page, int32_t itemId, int32_t value, void (TaskForDisplay::*handler)(KeyArg))
{
    // Stored before the handler runs, because the handler gets no value: it reads the item and
    // sends it on.
    page.Menu().SetItemValue(itemId, static_cast<MenuValue>(value));
    (page.*handler)(kApplyKey);
    page.Services().state.RequestRedraw();
}

// Setter for a list item, made once per table row from its keywords, item and handler. NoDigit
// chooses the other keyword lookup, which the persistence command uses. With no page bound or no
// keyword found, nothing changes.
template <const ScpiKeywordRow* Rows, int32_t ItemId, void (TaskForDisplay::*Handler)(KeyArg), bool NoDigit = false>
void OnKeywordItem(const uint16_t[2], const char* parameter)
{
    TaskForDisplay* page = BoundDisplayPage();
    const std::optional<int16_t> value =
        NoDigit ? FindKeywordValueNoDigit(Rows, parameter) : FindKeywordValue(Rows, parameter);
    if (page && value)
        SetItem(*page, ItemId, *value, Handler);
}

// Answers with a keyword and not the number, so a stored type of 1 reads "DOTS".
template <const ScpiKeywordRow* Rows, int32_t ItemId>
void OnKeywordItemQuery(const uint16_t[2], const char*)
{
    if (TaskForDisplay* page = BoundDisplayPage())
        ReplyKeyword(Rows, page->ItemValue(ItemId));
}

// Setter for a number item. A number outside the range is clamped and not refused: for the grid
// brightness 150 becomes 100 and 0 becomes 1.
template <int32_t ItemId, int32_t Min, int32_t Max, void (TaskForDisplay::*Handler)(KeyArg)>
void OnNumberItem(const uint16_t[2], const char* parameter)
{
    TaskForDisplay* page = BoundDisplayPage();
    // A null parameter is sorted out here, so ParseScpiInteger gets a real string.
    const std::optional<int32_t> value = parameter ? ParseScpiInteger(parameter) : std::nullopt;
    if (page && value)
        SetItem(*page, ItemId, std::clamp(*value, Min, Max), Handler);
}

// Answers with the bare number, also for the on/off items: Color reads back as 0 or 1.
template <int32_t ItemId>
void OnItemNumberQuery(const uint16_t[2], const char*)
{
    if (TaskForDisplay* page = BoundDisplayPage())
        ReplyNumber(page->ItemValue(ItemId));
}

void OnKey(const uint16_t[2], const char*)
{
    // Posts the key code to the panel and calls no page handler here, so what the key does stays
    // in OnPage.
    if (TaskForDisplay* page = BoundDisplayPage())
        PostPageKey(page->Services().panel, kDisplayKey);
}

// The parameter goes on as it came; unlike the other setters here, this one does not examine it.
void OnKeyLock(const uint16_t[2], const char* parameter)
{
    if (TaskForDisplay* page = BoundDisplayPage())
        SetPageKeyLock(page->Services().panel, kDisplayKey, parameter);
}

void OnKeyLockQuery(const uint16_t[2], const char*)
{
    if (TaskForDisplay* page = BoundDisplayPage())
        ReplyPageKeyLock(page->Services().panel, kDisplayKey);
}

// Runs OnPage and not OnGraticule, because OnGraticule does not sync. The apply key is not the
// Display key, so OnPage skips showing the page and only mirrors the items and updates the knob
// state.
void OnGrid(const uint16_t[2], const char* parameter)
{
    TaskForDisplay* page = BoundDisplayPage();
    const std::optional<int16_t> grid = FindKeywordValue(kGridKeywords, parameter);
    if (page && grid)
        SetItem(*page, item::kGraticule, *grid, &TaskForDisplay::OnPage);
}

// Clears in two places: the drawer's wave buffer directly, and the reference traces through an
// event to the storage page, which owns them. The redraw is requested last.
void OnClear(const uint16_t[2], const char*)
{
    TaskForDisplay* page = BoundDisplayPage();
    if (!page)
        return;
    page->Services().drawer.ResetWaveBuffer();
    SendPageEvent(page->Services().tasks, task_id::kStorage, kReferencesOffKind, kReferencesOffCode,
                  kReferencesOffValue);
    page->Services().state.RequestRedraw();
}

// The backlight device itself, as the panel's own brightness command sets it; the follower
// keeps the level the menu last gave it.
void OnSystemBrightness(const uint16_t[2], const char* parameter)
{
    TaskForDisplay* page = BoundDisplayPage();
    const std::optional<int32_t> value = parameter ? ParseScpiInteger(parameter) : std::nullopt;
    if (!page || !value)
        return;
    const int32_t level = std::clamp(*value, kBacklightMin, kBacklightMax);
    // The item is set without running OnBackLight, so the query returns the new level while the
    // system state is not told of it.
    page->Menu().SetItemValue(item::kBackLight, static_cast<MenuValue>(level));
    // The text takes only the clamped integer, so the level written is between 10 and 100.
    _SystemPrintf("echo %d > /sys/class/backlight/backlight/brightness", level);
    page->Services().state.RequestRedraw();
}

// Field and Rows are template arguments, so one body serves the format and the source. An unknown
// keyword leaves the record as it was.
template <int32_t WaveformXferSettings::*Field, const ScpiKeywordRow* Rows>
void OnXferKeyword(const uint16_t[2], const char* parameter)
{
    TaskForDisplay* page = BoundDisplayPage();
    const std::optional<int16_t> value = FindKeywordValue(Rows, parameter);
    if (!page || !value)
        return;
    WaveformXfer().*Field = *value;
    // Compares member pointers, not values: the format command requests a redraw, the source
    // command does not.
    if (Field == &WaveformXferSettings::format)
        page->Services().state.RequestRedraw();
}

template <int32_t WaveformXferSettings::*Field, const ScpiKeywordRow* Rows>
void OnXferKeywordQuery(const uint16_t[2], const char*)
{
    // Needs no bound page, as the record belongs to the process and not to the page.
    ReplyKeyword(Rows, WaveformXfer().*Field);
}

void OnXferModeQuery(const uint16_t[2], const char*)
{
    // Any mode other than raw is reported as NORMal.
    scpi::ReplyText(WaveformXfer().mode == xfer_mode::kRaw ? "RAW" : "NORMal");
}

// The last point a transfer may start or stop at in the current mode.
int32_t LastXferPoint(const SysRunState& state)
{
    double points = 0;
    // A result of 0 means the depth was not delivered, and the automatic depth is used in its
    // place.
    if (state.GetMemDepth(&points) == 0)
        points = state.GetAutoDepthPoints(0);
    // Capped before the cast, because converting a double beyond the int32_t range is undefined.
    return static_cast<int32_t>(std::min<double>(points, INT32_MAX));
}

// Setter for the start or stop point. Points count from 1 and the upper limit depends on the mode:
// 5000 becomes 1400 in normal mode, but stays 5000 in raw mode with a depth of 7000.
template <int32_t WaveformXferSettings::*Field>
void OnXferPoint(const uint16_t[2], const char* parameter)
{
    TaskForDisplay* page = BoundDisplayPage();
    const std::optional<int32_t> value = parameter ? ParseScpiInteger(parameter) : std::nullopt;
    if (!page || !value)
        return;
    int32_t point = std::max(*value, 1);
    // Normal mode needs no look at the memory depth; LastXferPoint is called for raw mode alone.
    if (WaveformXfer().mode == xfer_mode::kNormal)
        point = std::min(point, kNormalLastPoint);
    else if (WaveformXfer().mode == xfer_mode::kRaw)
        point = std::min(point, LastXferPoint(page->Services().state));
    WaveformXfer().*Field = point;
}

// Replies with the stored field as it is, so a record still at its initial values gives 0 for
// start and -1 for stop.
template <int32_t WaveformXferSettings::*Field>
void OnXferPointQuery(const uint16_t[2], const char*)
{
    ReplyNumber(WaveformXfer().*Field);
}

// A count the transfer can send: 0 would send empty chunks for ever, more than 16 bits would
// wrap.
void OnXferPoints(const uint16_t[2], const char* parameter)
{
    const std::optional<int32_t> value = parameter ? ParseScpiInteger(parameter) : std::nullopt;
    // Refused and not clamped: 65535 is taken, while 0 and 65536 leave the old count. The check
    // also makes the cast below lossless.
    if (value && *value >= 1 && *value <= kMaxPoints)
        WaveformXfer().points = static_cast<uint16_t>(*value);
}

void OnXferPointsQuery(const uint16_t[2], const char*) { ReplyNumber(WaveformXfer().points); }

// The reply is fixed and depends on no setting.
void OnXReferenceQuery(const uint16_t[2], const char*) { scpi::ReplyText("0"); }

using T = TaskForDisplay;
using W = WaveformXferSettings;
// One shared handler for the rows that answer nothing. They still need a non-null entry, or the
// table would end at the first of them.
constexpr auto kPlaceholder = &XferCommandPlaceholder;
constexpr uint32_t kFrameFlag = 2;

// Pairs each command text with its handler; a setter and its query are separate rows. The handler
// templates carry item, range and keywords in their arguments, so a row needs no further data. The
// last row, with the null handler, must stay last.
constexpr ScpiCommandRow kDisplayRows[] = {
    {0, "KEY:DISPlay", OnKey},
    {0, "KEY:DISPlay:LOCK", OnKeyLock},
    {0, "KEY:DISPlay:LOCK?", OnKeyLockQuery},
    {0, "DISPlay:FORMat", OnKeywordItem<kFormatKeywords, item::kType, &T::OnType>},
    {0, "DISPlay:FORMat?", OnKeywordItemQuery<kFormatKeywords, item::kType>},
    {0, "DISPlay:GRID", OnGrid},
    {0, "DISPlay:GRID?", OnKeywordItemQuery<kGridKeywords, item::kGraticule>},
    {0, "DISPlay:GRID:BRIGhtness", OnNumberItem<item::kGridBright, kBrightnessMin, kBrightnessMax, &T::OnGridBright>},
    {0, "DISPlay:GRID:BRIGhtness?", OnItemNumberQuery<item::kGridBright>},
    {0, "DISPlay:WAVE:BRIGhtness", OnNumberItem<item::kWaveBright, kBrightnessMin, kBrightnessMax, &T::OnWaveBright>},
    {0, "DISPlay:WAVE:BRIGhtness?", OnItemNumberQuery<item::kWaveBright>},
    {0, "DISPlay:CLEar", OnClear},
    {0, "SYSTem:BRIGhtness", OnSystemBrightness},
    {0, "SYSTem:BRIGhtness?", OnItemNumberQuery<item::kBackLight>},
    {0, "DISPlay:GRAD:TIME", OnKeywordItem<kPersistKeywords, item::kPersist, &T::OnPersist, true>},
    {0, "DISPlay:GRAD:TIME?", OnKeywordItemQuery<kPersistKeywords, item::kPersist>},
    {0, "DISPlay:COLOR", OnKeywordItem<kScpiOnOffKeywords, item::kColor, &T::OnColor>},
    {0, "DISPlay:COLOR?", OnItemNumberQuery<item::kColor>},
    {0, "DISPlay:COLOR:INVERt", OnKeywordItem<kScpiOnOffKeywords, item::kColorInvert, &T::OnColorInvert>},
    {0, "DISPlay:COLOR:INVERt?", OnItemNumberQuery<item::kColorInvert>},
    {0, "DISPlay:TRANsparent", OnKeywordItem<kScpiOnOffKeywords, item::kTransparent, &T::OnTransparent>},
    {0, "DISPlay:TRANsparent?", OnItemNumberQuery<item::kTransparent>},
    {0, "SYSTem:MNUDisplay", OnKeywordItem<kMenuTimeKeywords, item::kMenuTims, &T::OnMenuTims>},
    {0, "SYSTem:MNUDisplay?", OnKeywordItemQuery<kMenuTimeKeywords, item::kMenuTims>},
    {0, "DISPlay:ZBMP?", kPlaceholder},
    {0, "DISPlay:DATA?", kPlaceholder},
    {0, "WAVeform:MODE", kPlaceholder},
    {0, "WAVeform:MODE?", OnXferModeQuery},
    {0, "WAVeform:FORMat", OnXferKeyword<&W::format, kXferFormatKeywords>},
    {0, "WAVeform:FORMat?", OnXferKeywordQuery<&W::format, kXferFormatKeywords>},
    {0, "WAVeform:STARt", OnXferPoint<&W::start>},
    {0, "WAVeform:STARt?", OnXferPointQuery<&W::start>},
    {0, "WAVeform:STOP", OnXferPoint<&W::stop>},
    {0, "WAVeform:STOP?", OnXferPointQuery<&W::stop>},
    {0, "WAVeform:SOURce", OnXferKeyword<&W::source, kXferSourceKeywords>},
    {0, "WAVeform:SOURce?", OnXferKeywordQuery<&W::source, kXferSourceKeywords>},
    {0, "WAVeform:POINts", OnXferPoints},
    {0, "WAVeform:POINts?", OnXferPointsQuery},
    {0, "WAVeform:DATA?", kPlaceholder},
    {0, "WAVeform:PREamble?", kPlaceholder},
    {0, "WAVeform:XINCrement?", kPlaceholder},
    {0, "WAVeform:XORigin?", kPlaceholder},
    {0, "WAVeform:XREFerence?", OnXReferenceQuery},
    {0, "WAVeform:YINCrement?", kPlaceholder},
    {0, "WAVeform:YORigin?", kPlaceholder},
    {0, "WAVeform:YREFerence?", kPlaceholder},
    {0, "Waveform#:DAT?", kPlaceholder},
    {kFrameFlag, "Frame?", kPlaceholder},
    {kFrameFlag, "FrameStart?", kPlaceholder},
    {kFrameFlag, "FrameColor?", kPlaceholder},
    {kFrameFlag, "FrameEnd?", kPlaceholder},
    {0, "", nullptr},
};
// Stops the build when a row is added or lost without this count being changed, 51 and 1 making
// 52.
static_assert(std::size(kDisplayRows) == 52, "51 commands and the end row");

}  // namespace

// The table has static storage, so the pointer stays valid without any page object.
const ScpiCommandRow* TaskForDisplay::ScpiTable() { return kDisplayRows; }
