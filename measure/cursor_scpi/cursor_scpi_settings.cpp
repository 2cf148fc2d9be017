// The CURSor key, switch, type, mode, source and unit commands.

#include <optional>

#include "acquisition/vertical/ysystem.h"
#include "core/panel/front_panel.h"
#include "core/state/function_flags.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/scpi/page_key_commands.h"
#include "framework/scpi/scpi_parameters.h"
#include "measure/cursor_page/cursor_items.h"
#include "measure/cursor_scpi/cursor_scpi_handlers.h"
#include "measure/cursor_scpi/cursor_scpi_support.h"
#include "measure/page/measure_page.h"

namespace cursor_scpi {

namespace {

namespace ci = cursor_item;

constexpr uint16_t kCursorKey = 53;
constexpr uint32_t kCursorLedBit = 12;
constexpr int kAllLeds = 255;
constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};
// Indexed by the option number that kSourceKeywords yields, so the order here must match that
// keyword list. Option numbers and source ids are separate numberings; OnSource and OnSourceQuery
// convert between them through this table.
constexpr int kOptionSources[] = {source_id::kCh1, source_id::kCh2, source_id::kMath, source_id::kRefA,
                                  source_id::kRefB};

// The type buttons have consecutive ids, so type 2 becomes cursor_key::kFirstType + 2. kClose has
// no button and must be handled before this is called.
KeyArg TypeKey(int type) { return {static_cast<uint16_t>(cursor_key::kFirstType + type), 1, 0}; }

void SetItem(TaskForCursor& page, int32_t itemId, uint64_t value) { page.Menu().SetItemValue(itemId, value); }

// Writes and applies even when the item is already 0, whereas SwitchOn does nothing when the item
// is set. In both, the item is written before ApplyEnable, since the apply key carries no on/off
// state.
void SwitchOff(TaskForCursor& page, int32_t enableItem)
{
    SetItem(page, enableItem, 0);
    page.ApplyEnable(kApplyKey);
}

void SwitchOn(TaskForCursor& page, int32_t enableItem)
{
    if (Item(page, enableItem) != 0)
        return;
    SetItem(page, enableItem, 1);
    page.ApplyEnable(kApplyKey);
}

void SetScopeType(TaskForCursor& page, int type)
{
    // CLOSe clears the enable items of all three displays, not just the multi-scope one.
    if (type == kClose) {
        SwitchOff(page, ci::kEnable);
        SwitchOff(page, ci::kEnableXy);
        SwitchOff(page, ci::kMsEnable);
    } else {
        SwitchOn(page, ci::kMsEnable);
        page.OnScopeTypeKey(TypeKey(type));
    }
    page.Services().panel.UpdateLeds(kAllLeds);
}

// False when nothing more is to be done (SCReen in XY).
bool SetXyType(TaskForCursor& page, int type)
{
    // XY offers just the time and amplitude types, so SCReen is refused before any item is
    // touched.
    if (type == cursor_type::kScreen)
        return false;
    // The handler runs only on a real change, and after the item is written, because the apply key
    // does not say which type is meant.
    if (Item(page, ci::kTypeXy) != static_cast<uint32_t>(type)) {
        SetItem(page, ci::kTypeXy, static_cast<uint64_t>(type));
        page.OnTypeXy(kApplyKey);
    }
    SwitchOn(page, ci::kEnableXy);
    return true;
}

void SetYtType(TaskForCursor& page, int type)
{
    const AcquisitionServices& services = page.Services();
    // Refreshes the page's display kind before any of the switching below.
    page.ReadDisplayKind();
    // With FFT active and MATH shown, every type command is answered by a prompt, CLOSe included,
    // and nothing changes.
    const bool fft = (services.state.GetFuncActive() & function_flag::kFft) != 0;
    if (fft && IsShown(page, source_id::kMath)) {
        services.prompts.Show(cursor_prompt::kFft);
        return;
    }
    // CLOSe covers both YT and XY, whichever of the two is on.
    if (type == kClose) {
        SwitchOff(page, ci::kEnable);
        SwitchOff(page, ci::kEnableXy);
    } else if (IsXy(page)) {
        // A refused type leaves here, skipping the layout, LED and redraw steps.
        if (!SetXyType(page, type))
            return;
    } else {
        // Cursors are switched on first and the type key follows, the same order as in
        // SetScopeType.
        SwitchOn(page, ci::kEnable);
        page.OnTypeKey(TypeKey(type));
    }
    page.UpdateLayoutCode();
    page.UpdateLayout();
    // The measure page may not exist, in which case its window cursors need no check.
    if (TaskForMeasure* measure = BoundMeasurePage())
        measure->CheckWindowCursors();
    services.panel.UpdateLeds(kAllLeds);
    Redraw(page);
}

}  // namespace

void OnKey(const uint16_t[2], const char*)
{
    if (TaskForCursor* page = Page())
        PostPageKey(page->Services().panel, kCursorKey);
}

void OnKeyLock(const uint16_t[2], const char* parameter)
{
    if (TaskForCursor* page = Page())
        SetPageKeyLock(page->Services().panel, kCursorKey, parameter);
}

void OnKeyLockQuery(const uint16_t[2], const char*)
{
    if (TaskForCursor* page = Page())
        ReplyPageKeyLock(page->Services().panel, kCursorKey);
}

void OnKeyLedQuery(const uint16_t[2], const char*)
{
    // The shift binds tighter than the mask, so this isolates bit 12: LED bits 0x1000 answer 1,
    // 0x0800 answer 0.
    if (TaskForCursor* page = Page())
        ReplyInteger(static_cast<int>(page->Services().panel.GetLedBits() >> kCursorLedBit & 1u));
}

void OnMode(const uint16_t[2], const char* parameter)
{
    TaskForCursor* page = Page();
    const std::optional<int16_t> mode = FindKeywordValue(kModeKeywords, parameter);
    if (page == nullptr || !mode)
        return;
    // Each display keeps its mode twice, in a menu item and in a parameter field. The branches
    // below pick the matching pair, with YT as the default; the field is assigned even when the
    // item already holds the mode, so the two end up equal.
    CursorParams& params = Params(*page);
    int32_t item = ci::kMode;
    int16_t* field = &params.trackMode;
    if (page->GetDisplayKind() == TaskForCursor::kDisplayXy) {
        item = ci::kModeXy;
        field = &params.xyTrackMode;
    } else if (IsMultiScope(*page)) {
        item = ci::kMsMode;
        field = &params.msTrackMode;
    }
    // Written only on a change: the item is stored in the EEPROM.
    if (Item(*page, item) != static_cast<uint32_t>(*mode))
        SetItem(*page, item, static_cast<uint64_t>(*mode));
    *field = *mode;
    Redraw(*page);
}

void OnModeQuery(const uint16_t[2], const char*)
{
    if (TaskForCursor* page = Page())
        ReplyName(kModeKeywords, IsMultiScope(*page) ? Params(*page).msTrackMode : Params(*page).trackMode);
}

void OnType(const uint16_t[2], const char* parameter)
{
    TaskForCursor* page = Page();
    const std::optional<int16_t> type = FindKeywordValue(kTypeKeywords, parameter);
    if (page == nullptr || !type)
        return;
    // The two displays take separate paths: only the YT and XY path has the FFT refusal and the
    // layout update.
    if (IsMultiScope(*page))
        SetScopeType(*page, *type);
    else
        SetYtType(*page, *type);
}

void OnTypeQuery(const uint16_t[2], const char*)
{
    TaskForCursor* page = Page();
    if (page == nullptr)
        return;
    // A cleared enable item answers CLOSe whatever type is still stored, so the type survives
    // being switched off without showing in the reply.
    if (IsMultiScope(*page))
        ReplyName(kTypeKeywords, Item(*page, ci::kMsEnable) == 0 ? kClose : page->GetMultiScopeCursorType());
    else if (IsXy(*page))
        ReplyName(kTypeKeywords,
                  Item(*page, ci::kEnableXy) == 0 ? kClose : static_cast<int>(Item(*page, ci::kTypeXy)));
    else
        ReplyName(kTypeKeywords, Item(*page, ci::kEnable) == 0 ? kClose : page->GetCursorType());
}

void OnSource(const uint16_t[2], const char* parameter)
{
    TaskForCursor* page = Page();
    if (page == nullptr || parameter == nullptr)
        return;
    const AcquisitionServices& services = page->Services();
    if (IsMultiScope(*page)) {
        const std::optional<int16_t> scope = FindKeywordValue(kScopeSourceKeywords, parameter);
        if (!scope)
            return;
        // Choosing a hidden channel turns it on first, so the command source ends up on a visible
        // channel.
        if (!IsShown(*page, *scope))
            services.vertical.SetChOnOff(*scope, 1);
        // The active channel is switched only when the menu's source item names the other scope;
        // the item itself is not written here.
        if ((Item(*page, ci::kMsSource) & 0xFF) != static_cast<uint32_t>(*scope))
            services.state.SetActiveCh(*scope);
        // The position and value commands work on this source, so it is set even when the active
        // channel stays as it is.
        page->SetCommandSource(static_cast<uint8_t>(*scope));
        Redraw(*page);
        return;
    }
    const std::optional<int16_t> option = FindKeywordValue(kSourceKeywords, parameter);
    if (!option)
        return;
    const int source = kOptionSources[*option];
    if (IsXy(*page)) {
        // XY accepts only options 0 and 1, the two channels, and only while GetXYOn reports 1.
        // Other choices leave the command source unchanged as well.
        if (*option > 1 || services.state.GetXYOn() != 1)
            return;
        // Any stored value other than 1 counts as option 0, so an unchanged choice does not run
        // the handler again.
        const int current = Item(*page, ci::kSourceXy) == 1 ? 1 : 0;
        if (*option != current) {
            SetItem(*page, ci::kSourceXy, static_cast<uint64_t>(*option));
            page->OnSourceXy(kApplyKey);
        }
    } else {
        // Adds the option to those already selected and removes none: with channel 1 selected,
        // MATH gives 1 | 4 = 5.
        const uint64_t selection = page->Menu().GetValueHigh(ci::kSource) | 1u << *option;
        // The selection goes back into the upper half and the current option in the lower half is
        // kept. The item is counted in option numbers, while the mask on the next line is counted
        // in source ids.
        SetItem(*page, ci::kSource, selection << 32 | Item(*page, ci::kSource));
        page->SetSourceMask(page->GetSourceMask() | 1u << source);
        // Runs after the item and the mask both include the new option; NormalizeSourceItem comes
        // last, so it sees the result of all three.
        page->EnsureSourceShown(*option);
        page->NormalizeSourceItem();
    }
    page->SetCommandSource(static_cast<uint8_t>(source));
    Redraw(*page);
}

void OnSourceQuery(const uint16_t[2], const char*)
{
    TaskForCursor* page = Page();
    if (page == nullptr)
        return;
    const int source = page->GetCommandSource();
    if (IsMultiScope(*page)) {
        const char* name = NameOf(kScopeSourceKeywords, source);
        // A command source that is neither scope answers "*", whereas the YT and XY path ends in
        // an empty text.
        scpi::ReplyText(name != nullptr ? name : "*");
        return;
    }
    // In XY the reply follows the menu's XY source item rather than the command source.
    const int named = IsXy(*page) ? static_cast<int>(Item(*page, ci::kSourceXy) & 0xFF) : source;
    for (int option = 0; option < static_cast<int>(std::size(kOptionSources)); ++option)
        if (kOptionSources[option] == named) {
            ReplyName(kSourceKeywords, option);
            return;
        }
    scpi::ReplyText("");
}

void OnXUnits(const uint16_t[2], const char* parameter)
{
    TaskForCursor* page = Page();
    const std::optional<int16_t> unit = FindKeywordValue(kUnitKeywords, parameter);
    // The multi-scope display has no unit item, so both the command and its query end without
    // effect there.
    if (page == nullptr || !unit || IsMultiScope(*page))
        return;
    CursorParams& params = Params(*page);
    if (IsXy(*page)) {
        // As with the mode, the unit is kept in the menu item and in the parameters, and both must
        // be written together. The query reads the item.
        SetItem(*page, ci::kHoriUnitXy, static_cast<uint64_t>(*unit));
        params.xyXUnit = static_cast<uint8_t>(*unit);
    } else {
        SetItem(*page, ci::kHoriUnit, static_cast<uint64_t>(*unit));
        params.xUnit = static_cast<uint8_t>(*unit);
    }
}

void OnXUnitsQuery(const uint16_t[2], const char*)
{
    TaskForCursor* page = Page();
    if (page == nullptr || IsMultiScope(*page))
        return;
    ReplyName(kUnitKeywords, static_cast<int>(Item(*page, IsXy(*page) ? ci::kHoriUnitXy : ci::kHoriUnit)));
}

}  // namespace cursor_scpi
