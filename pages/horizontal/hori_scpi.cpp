// The horizontal commands: the horizontal menu key, the display type, the zoom mode, the time
// bases, the trigger offset and holdoff, MultiScope and its split screen. Setters refuse what
// the menu refuses and then run the same handlers.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <optional>

#include "acquisition/horizontal/xsystem.h"
#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/scpi/page_key_commands.h"
#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_command_row.h"
#include "framework/scpi/scpi_match.h"
#include "framework/scpi/scpi_parameters.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/sys_mutex_wait.h"
#include "framework/tasks/task_table.h"
#include "pages/horizontal/hori_page.h"
#include "pages/horizontal/hori_scpi_parse.h"
#include "pages/system/system_scpi_support.h"

namespace {

namespace item = hori_item;
namespace ff = function_flag;

constexpr uint16_t kHoriKey = 89;
constexpr uint16_t kPositionLeft = 73;
constexpr uint16_t kPositionPush = 75;
constexpr uint16_t kWindowLeft = 76;
constexpr uint16_t kWindowRight = 77;
constexpr uint16_t kTimebaseRequest = 277;
constexpr uint16_t kMultiScopeRequest = 273;
constexpr int16_t kForcedReinitCount = 128;

constexpr int32_t kFftPrompt = 20;
constexpr int32_t kStopPrompt = 48;
constexpr int32_t kAlternatePrompt = 87;
constexpr int32_t kPassFailPrompt = 88;

constexpr double kPixelsPerDiv = 50.0;
constexpr double kScreenCentrePx = 350.0;
// 350 pixels divided by 50 per division gives 7. The earliest offset, -7 divisions, therefore
// corresponds to trigger pixel 700 in the sum that OnOffsetQuery makes.
constexpr double kLeftDivs = 7.0;
constexpr double kLatestOffset = 10.0;
constexpr double kLatestFastOffset = 1.0;
constexpr int kLastFastIndex = 7;
constexpr int kLastScanUpIndex = 24;
constexpr int64_t kScaleSettleMs = 500;
// Setters write the new value into the menu item first and then pass this key to the handler, in
// place of a key press that would have changed the item.
constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};

constexpr ScpiKeywordRow kModeKeywords[] = {{"MAIN", 0}, {"WINDow", 1}, {"", 0}};
constexpr ScpiKeywordRow kTypeKeywords[] = {{"YT", 0}, {"XY", 1}, {"", 0}};
constexpr ScpiKeywordRow kDirectionKeywords[] = {{"UP", 0}, {"DOWN", 1}, {"", 0}};

double SecondsPerDiv(int index) { return Xsystem::GetTimebaseSeconds(index); }

void AfterSetter(TaskForHori& page) { page.Services().state.RequestRedraw(); }

bool InZoom(const TaskForHori& page) { return page.IsZoomItemOn(); }

// A missing parameter becomes "no value" here, so ParseSeconds is never asked to build a
// string_view from a null pointer.
std::optional<double> Seconds(const char* parameter)
{
    return parameter ? ParseSeconds(parameter) : std::nullopt;
}

// The handlers are plain functions with no object of their own. Each one asks BoundHoriPage for
// the page and does nothing when there is none; new handlers must keep that test.
void OnKey(const uint16_t[2], const char*)
{
    if (TaskForHori* page = BoundHoriPage())
        PostPageKey(page->Services().panel, kHoriKey);
}

void OnKeyLock(const uint16_t[2], const char* parameter)
{
    if (TaskForHori* page = BoundHoriPage())
        SetPageKeyLock(page->Services().panel, kHoriKey, parameter);
}

void OnKeyLockQuery(const uint16_t[2], const char*)
{
    if (TaskForHori* page = BoundHoriPage())
        ReplyPageKeyLock(page->Services().panel, kHoriKey);
}

void OnDisplayType(const uint16_t[2], const char* parameter)
{
    TaskForHori* page = BoundHoriPage();
    const std::optional<int16_t> type = FindKeywordValue(kTypeKeywords, parameter);
    if (!page || !type)
        return;
    const AcquisitionServices& services = page->Services();
    const uint64_t functions = services.state.GetFuncActive();
    // The reasons for refusal are tried in a fixed order and only the first one that holds is
    // shown: MultiScope, then pass/fail, then FFT, then a stopped acquisition. With both pass/fail
    // and FFT active the user sees the pass/fail prompt.
    int32_t prompt = 0;
    if (page->IsMultiScopeOn())
        prompt = kAlternatePrompt;
    else if ((functions & ff::kPassFail) != 0)
        prompt = kPassFailPrompt;
    else if ((functions & ff::kFft) != 0)
        prompt = kFftPrompt;
    else if (page->IsStopped())
        prompt = kStopPrompt;
    if (prompt != 0) {
        services.prompts.Show(prompt);
        return;
    }
    // The old value is kept because the item is changed before the handler runs. If the handler
    // returns false the item goes back, so the menu and the query do not report a type that was
    // not applied.
    const MenuValue old = page->Menu().GetItemValue(item::kTimeBase);
    page->Menu().SetItemValue(item::kTimeBase, static_cast<MenuValue>(*type));
    if (!page->ApplyTimeBaseModeKey(kApplyKey))
        page->Menu().SetItemValue(item::kTimeBase, old);
    // This runs after a refusal as well, by which time the item already holds its old value again.
    page->OnPageEntry(kApplyKey);
    AfterSetter(*page);
}

void OnDisplayTypeQuery(const uint16_t[2], const char*)
{
    if (TaskForHori* page = BoundHoriPage())
        scpi::ReplyText(page->Menu().GetValueLow(item::kTimeBase) == 1 ? "XY" : "YT");
}

void OnMode(const uint16_t[2], const char* parameter)
{
    TaskForHori* page = BoundHoriPage();
    const std::optional<int16_t> mode = FindKeywordValue(kModeKeywords, parameter);
    // The tests run from left to right, so RefusedWhileRecording is reached only with a bound
    // page, a known keyword and MultiScope off. Keep the page test first, as the later ones use
    // the pointer.
    if (!page || !mode || page->IsMultiScopeOn() || RefusedWhileRecording(page->Services()))
        return;
    // Same pattern as the display type: write the item, run the handler, and put the old value
    // back if it returns false.
    const MenuValue old = page->Menu().GetItemValue(item::kType);
    page->Menu().SetItemValue(item::kType, static_cast<MenuValue>(*mode));
    if (!page->ApplyZoomKey(kApplyKey))
        page->Menu().SetItemValue(item::kType, old);
    AfterSetter(*page);
}

void OnModeQuery(const uint16_t[2], const char*)
{
    if (TaskForHori* page = BoundHoriPage())
        scpi::ReplyText(page->IsZoomItemOn() ? "WINDow" : "MAIN");
}

// Sets the main time base's trigger offset, and is ignored in zoom, where OnWindowOffset takes
// over. The seconds are limited first and only then turned into whole pixels.
void OnOffset(const uint16_t[2], const char* parameter)
{
    TaskForHori* page = BoundHoriPage();
    const std::optional<double> seconds = Seconds(parameter);
    if (!page || !seconds || RefusedWhileRecording(page->Services()) || InZoom(*page))
        return;
    Xsystem& horizontal = page->Services().horizontal;
    const int index = horizontal.GetTimebaseIndex(0);
    const double perDiv = SecondsPerDiv(index);
    // Time base indexes 0 to 7 allow an offset of up to 1 s, the higher ones up to 10 s. The lower
    // limit instead scales with the time base, at 7 divisions.
    const double latest = index <= kLastFastIndex ? kLatestFastOffset : kLatestOffset;
    const double offset = std::clamp(*seconds, -kLeftDivs * perDiv, latest);
    // The pixel count passed on the next line is worked out from the screen centre, so the trigger
    // is put back there before the delay is applied.
    horizontal.SetTrigPos(0, horizontal_field::kCentreSample);
    // At 1 s/div a pixel is 1 / 50 = 0.02 s, so an offset of 0.5 s is 25 pixels and -25 is passed.
    // Fractions of a pixel are cut towards zero, so the offset read back can be slightly smaller
    // than the one sent.
    horizontal.ApplyTrigDelay(0, -static_cast<int>(std::trunc(offset / (perDiv / kPixelsPerDiv))));
}

void OnOffsetQuery(const uint16_t[2], const char*)
{
    TaskForHori* page = BoundHoriPage();
    if (!page || InZoom(*page))
        return;
    const Xsystem& horizontal = page->Services().horizontal;
    const double perPixel = SecondsPerDiv(horizontal.GetTimebaseIndex(0)) / kPixelsPerDiv;
    // This is the inverse of the sum in OnOffset: a trigger at pixel 325 at 1 s/div reads as (350
    // - 325) * 0.02 = 0.5 s. A trigger left of the centre gives a positive offset.
    ReplyScientific(perPixel * (kScreenCentrePx - horizontal.GetTrigPx(0)));
}

// The position changes only in zoom and with a readable number; in the other cases the command
// comes down to a redraw request.
void OnWindowOffset(const uint16_t[2], const char* parameter)
{
    TaskForHori* page = BoundHoriPage();
    if (!page)
        return;
    const AcquisitionServices& services = page->Services();
    const std::optional<double> seconds = Seconds(parameter);
    if (InZoom(*page) && seconds) {
        // The SYSTEM page runs the horizontal knob's push for a step event of its code.
        TaskEvent push{};
        SendPageEvent(services.tasks, push, task_id::kSystem, 2, kPositionPush, 0);
        // The window has its own time base, so a step is a fiftieth of the window's time/div and
        // not of the main one.
        const double perPixel = SecondsPerDiv(services.horizontal.GetWindowTimebaseIndex(0)) / kPixelsPerDiv;
        // The quotient can be far larger than a position can hold, for instance a long time at a
        // fast time base, so it is limited to the signed 16-bit range: 70000 steps become 32767.
        services.horizontal.SetWindowPos(0, ClampedWindowSteps(*seconds / perPixel));
        services.panel.PostKeyEvent(kPositionLeft, 0);
    }
    services.state.RequestRedraw();
}

// With a page bound, this query answers only in zoom and OnOffsetQuery only outside it. The other
// one sends no reply at all, so a client has to know the mode before it waits for an answer.
void OnWindowOffsetQuery(const uint16_t[2], const char*)
{
    TaskForHori* page = BoundHoriPage();
    if (!page || !InZoom(*page))
        return;
    const Xsystem& horizontal = page->Services().horizontal;
    const double perPixel = SecondsPerDiv(horizontal.GetWindowTimebaseIndex(0)) / kPixelsPerDiv;
    ReplyScientific(static_cast<double>(horizontal.GetWindowPos(0)) * perPixel);
}

// Takes either UP or DOWN, which move one step, or a time, which is looked up in the time/div
// table. Both ways meet at the posted request, so a new early return must come before anything has
// been changed.
void OnScale(const uint16_t[2], const char* parameter)
{
    TaskForHori* page = BoundHoriPage();
    if (!page || parameter == nullptr || InZoom(*page) || RefusedWhileRecording(page->Services()))
        return;
    const AcquisitionServices& services = page->Services();
    Xsystem& horizontal = services.horizontal;
    const int index = horizontal.GetTimebaseIndex(0);
    if (const std::optional<int16_t> direction = FindKeywordValue(kDirectionKeywords, parameter)) {
        const bool up = *direction == 0;
        // In scan mode UP is dropped once the index is above 24; DOWN still works, so the user can
        // always step back.
        if (up && index > kLastScanUpIndex && services.state.GetRunStatus(0) == run_status::kScan)
            return;
        horizontal.StepTimebase(0, up ? 1 : -1);
    } else {
        const std::optional<double> seconds = ParseSeconds(parameter);
        // The lookup picks the step at or just below the time, so a value between two steps takes
        // the smaller one. A time outside the table gives no step and leaves everything as it was.
        const std::optional<int> step = seconds ? TimebaseStepOf(*seconds) : std::nullopt;
        if (!step)
            return;
        // While stopped, only the time base index of the display changes. The acquisition and
        // window indexes keep their values, so they still describe the capture that is held.
        if (!page->IsStopped()) {
            horizontal.SetAcqTimebaseIndex(0, *step);
            horizontal.SetWindowTimebaseIndex(0, *step);
        }
        horizontal.SetTimebaseIndex(0, *step);
    }
    // Posted after the indexes are written, so that whoever handles the request finds the new
    // values in place.
    services.panel.PostKeyEvent(kTimebaseRequest, 0);
    services.state.RequestRedraw();
    // The handler returns only after this half second, which spaces out commands sent in a row and
    // leaves time for the posted request.
    WaitWithoutSysMutex(services.clock, kScaleSettleMs);
}

void OnScaleQuery(const uint16_t[2], const char*)
{
    if (TaskForHori* page = BoundHoriPage())
        ReplyScientific(SecondsPerDiv(page->Services().horizontal.GetTimebaseIndex(0)));
}

// UP and DOWN only post a key event and leave the step to its handler, so the index may not have
// changed yet when this returns. A time is written directly instead.
void OnWindowScale(const uint16_t[2], const char* parameter)
{
    TaskForHori* page = BoundHoriPage();
    if (!page || parameter == nullptr)
        return;
    const AcquisitionServices& services = page->Services();
    if (const std::optional<int16_t> direction = FindKeywordValue(kDirectionKeywords, parameter)) {
        services.panel.PostKeyEvent(*direction == 0 ? kWindowLeft : kWindowRight, 0);
        return;
    }
    const std::optional<double> seconds = ParseSeconds(parameter);
    if (!seconds)
        return;
    std::printf("Scpi_Hori_SetWindowTimeBase, Second = %.12lf\n", *seconds);
    // Zero and negative times are printed above but go no further.
    if (*seconds > 0)
        services.horizontal.SetWindowTimebaseValue(0, *seconds);
}

void OnWindowScaleQuery(const uint16_t[2], const char*)
{
    if (TaskForHori* page = BoundHoriPage())
        ReplyScientific(SecondsPerDiv(page->Services().horizontal.GetWindowTimebaseIndex(0)));
}

void OnHoldoff(const uint16_t[2], const char* parameter)
{
    TaskForHori* page = BoundHoriPage();
    const std::optional<double> seconds = Seconds(parameter);
    if (!page || !seconds)
        return;
    // A holdoff outside the range is moved to the nearest limit and applied, not refused. Only a
    // text without a readable number leaves the old holdoff.
    page->ApplyHoldoff(std::clamp(*seconds, kScpiHoldoffMin, kHoldoffMax));
    AfterSetter(*page);
}

void OnHoldoffQuery(const uint16_t[2], const char*)
{
    TaskForHori* page = BoundHoriPage();
    if (!page)
        return;
    // The longest "%e" text of a finite double, such as -1.797693e+308, has 14 characters, so 32
    // leave ample room for the ending zero.
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%e", page->HoldoffSeconds());
    scpi::ReplyText(text.data());
}

// Source is the zero-based index of the time base: the TIMebase1 rows use 0 and the TIMebase2 rows
// use 1.
template <int Source>
void OnAcqScale(const uint16_t[2], const char* parameter)
{
    TaskForHori* page = BoundHoriPage();
    if (!page || parameter == nullptr)
        return;
    Xsystem& horizontal = page->Services().horizontal;
    if (const std::optional<int16_t> direction = FindKeywordValue(kDirectionKeywords, parameter)) {
        horizontal.StepTimebase(Source, *direction == 0 ? 1 : -1);
    } else {
        const std::optional<double> seconds = ParseSeconds(parameter);
        // Unlike OnScale, there is no table lookup here: the time goes to Xsystem as it stands, so
        // zero and negative values have to be stopped first.
        if (!seconds || *seconds <= 0)
            return;
        horizontal.SetTimebaseValue(Source, *seconds);
    }
    AfterSetter(*page);
}

template <int Source>
void OnAcqScaleQuery(const uint16_t[2], const char*)
{
    if (TaskForHori* page = BoundHoriPage())
        ReplyScientific(SecondsPerDiv(page->Services().horizontal.GetAcqTimebaseIndex(Source)));
}

void OnIndependent(const uint16_t[2], const char* parameter)
{
    TaskForHori* page = BoundHoriPage();
    const std::optional<int16_t> on = FindKeywordValue(kScpiOnOffKeywords, parameter);
    if (!page || !on)
        return;
    page->Menu().SetItemValue(item::kMultiScope, static_cast<MenuValue>(*on));
    // The item is written first and the change itself is left to the handler of this request. The
    // query below reads the item, so it can show the new value before the request has been
    // handled.
    page->Services().panel.PostKeyEvent(kMultiScopeRequest, kForcedReinitCount);
    AfterSetter(*page);
}

void OnIndependentQuery(const uint16_t[2], const char*)
{
    if (TaskForHori* page = BoundHoriPage())
        ReplyInteger(page->Menu().GetValueLow(item::kMultiScope));
}

void OnSplitScreen(const uint16_t[2], const char* parameter)
{
    TaskForHori* page = BoundHoriPage();
    const std::optional<int16_t> on = FindKeywordValue(kScpiOnOffKeywords, parameter);
    // The split handler acts only under MultiScope; the item would show a split that is not.
    if (!page || !on || !page->IsMultiScopeOn())
        return;
    page->Menu().SetItemValue(item::kSplit, static_cast<MenuValue>(*on));
    // The handler is run with the item already holding the wanted state, since the apply key
    // itself carries neither on nor off.
    page->OnSplit(kApplyKey);
    AfterSetter(*page);
}

void OnSplitScreenQuery(const uint16_t[2], const char*)
{
    if (TaskForHori* page = BoundHoriPage())
        ReplyInteger(page->Menu().GetValueLow(item::kSplit));
}

// A setter and its query are separate rows, the query spelled with a closing "?". ScpiTable hands
// out a bare pointer without a length, so the last row, with its empty text and null handler,
// marks the end; new rows go above it.
constexpr ScpiCommandRow kHoriRows[] = {
    {0, "KEY:HMENu", OnKey},
    {0, "KEY:HMENu:LOCK", OnKeyLock},
    {0, "KEY:HMENu:LOCK?", OnKeyLockQuery},
    {0, "DISPlay:TYPE", OnDisplayType},
    {0, "DISPlay:TYPE?", OnDisplayTypeQuery},
    {0, "TIMebase:MODE", OnMode},
    {0, "TIMebase:MODE?", OnModeQuery},
    {0, "TIMebase:OFFSet", OnOffset},
    {0, "TIMebase:OFFSet?", OnOffsetQuery},
    {0, "TIMebase:WINDow:OFFSet", OnWindowOffset},
    {0, "TIMebase:WINDow:OFFSet?", OnWindowOffsetQuery},
    {0, "TIMebase:SCALe", OnScale},
    {0, "TIMebase:SCALe?", OnScaleQuery},
    {0, "TIMebase:WINDow:SCALe", OnWindowScale},
    {0, "TIMebase:WINDow:SCALe?", OnWindowScaleQuery},
    {0, "TIMebase:HOLDoff", OnHoldoff},
    {0, "TIMebase:HOLDoff?", OnHoldoffQuery},
    {0, "TIMebase1:SCALe", OnAcqScale<0>},
    {0, "TIMebase1:SCALe?", OnAcqScaleQuery<0>},
    {0, "TIMebase2:SCALe", OnAcqScale<1>},
    {0, "TIMebase2:SCALe?", OnAcqScaleQuery<1>},
    {0, "TIMebase:INDPendent", OnIndependent},
    {0, "TIMebase:INDPendent?", OnIndependentQuery},
    {0, "TIMebase:SPLit:SCReen", OnSplitScreen},
    {0, "TIMebase:SPLit:SCReen?", OnSplitScreenQuery},
    {0, "", nullptr},
};

}  // namespace

const ScpiCommandRow* TaskForHori::ScpiTable() { return kHoriRows; }
