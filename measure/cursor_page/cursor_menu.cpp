// The Cursor page's item handlers: the type buttons, "Source" with the hidden service entry,
// the XY items and the modes and units.

#include <array>

#include "acquisition/horizontal/xsystem.h"
#include "acquisition/vertical/ysystem.h"
#include "core/state/function_flags.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "measure/cursor_page/cursor_items.h"
#include "measure/cursor_page/cursor_page.h"

namespace {

namespace ci = cursor_item;
namespace ff = function_flag;

// Turns key presses on the cursor menu into changes of the menu items, the cursor layer's record,
// the function bits and the stored parameters. The list handlers check that their cursors are on,
// let the menu apply the key and copy the resulting value into the record from Params(), while the
// type buttons are set by hand as a radio group. A key code of menu_key::kApply reapplies a stored
// or current value instead of changing it. Source options are numbered by their place in
// kOptionSources but traces by source number, so masks have to be converted between the two.
constexpr int kTypeCounter = 0;
constexpr int kSourceCounter = 1;
// Presses of each kind, while the cursors are off, that open the service entry.
constexpr int16_t kHiddenEntryPresses = 5;
constexpr int32_t kHiddenEntryItem = 0x2A;
constexpr int32_t kMathEventSetItem = 3;
constexpr uint16_t kMathTraceOn = 85;
constexpr uint32_t kFftSplit = 1;

// Source number of each "Source" option.
constexpr std::array<int, 5> kOptionSources{source_id::kCh1, source_id::kCh2, source_id::kMath, source_id::kRefA,
                                            source_id::kRefB};

// Selection 5 with option 2 gives 0x5'0000'0002. The widening to 64 bits must come before the
// shift, since shifting a 32-bit value by 32 is undefined.
uint64_t SourceValue(uint32_t selection, uint32_t option) { return uint64_t{selection} << 32 | option; }

}  // namespace

// Moves each set bit from its option position to its source number: option mask 5 has bits 0 and
// 2, so the result has the bits of kCh1 and kMath. Bits beyond the table are dropped.
uint32_t TaskForCursor::OptionMaskToSourceMask(uint32_t optionMask)
{
    uint32_t mask = 0;
    for (size_t option = 0; option < kOptionSources.size(); ++option)
        if ((optionMask >> option & 1u) != 0)
            mask |= 1u << kOptionSources[option];
    return mask;
}

bool TaskForCursor::SelectTypeButton(int32_t first, int t)
{
    // Has to be read before the loop below overwrites the button.
    const bool wasSelected = ItemValue(first + t) == 1;
    for (int button = 0; button < cursor_type::kCount; ++button)
        SetItem(first + button, button == t ? 1 : 0);
    return wasSelected;
}

void TaskForCursor::ApplyYtType(int t)
{
    const bool wasSelected = SelectTypeButton(ci::kTime, t);
    ytType_.store(static_cast<uint8_t>(t));
    // Reapplying the type that is already selected keeps the line the user was moving; only a real
    // change goes back to the first line, kAy for voltage and kAx for the others.
    if (!wasSelected)
        Params().selectedLine = t == cursor_type::kVoltage ? cursor_line::kAy : cursor_line::kAx;
    SetItemFlag(ci::kHoriUnit, menu_flag::kGreyed, t == cursor_type::kVoltage);
}

void TaskForCursor::ApplyScopeType(int t)
{
    const bool wasSelected = SelectTypeButton(ci::kMsTime, t);
    if (!wasSelected) {
        msType_ = static_cast<uint8_t>(t);
        Params().msSelectedLine = t == cursor_type::kVoltage ? cursor_line::kAy : cursor_line::kAx;
    } else if (ytType_.load() != t) {
        msType_ = static_cast<uint8_t>(t);
    }
}

void TaskForCursor::OnTypeKey(KeyArg key)
{
    if (key.code == menu_key::kApply) {
        ApplyYtType(StoredCursorType(services_.params.GetU8(cursor_param::kYtType)));
    } else {
        // With the cursors off a type key changes nothing and only counts towards the hidden
        // entry.
        if (ItemValue(ci::kEnable) == 0) {
            CountHiddenEntry(kTypeCounter);
            return;
        }
        // Key codes run in button order from kFirstType, so kFirstType + 1 gives t = 1. Other
        // codes are dropped before they can reach the item ids or the store.
        const int t = key.code - cursor_key::kFirstType;
        if (t < 0 || t >= cursor_type::kCount)
            return;
        ApplyYtType(t);
        services_.params.PutU8(cursor_param::kYtType, ytType_.load());
        MapCursorPositions();
    }
    UpdateTypeFunctionBit(ci::kEnable);
}

// The multi-scope counterpart of OnTypeKey, with its own buttons, stored type and line sets. It
// does not look at the enable item, so the type can change while the cursors are off.
void TaskForCursor::OnScopeTypeKey(KeyArg key)
{
    if (key.code == menu_key::kApply) {
        ApplyScopeType(StoredCursorType(services_.params.GetU8(cursor_param::kMsType)));
    } else {
        const int t = key.code - cursor_key::kFirstType;
        if (t < 0 || t >= cursor_type::kCount)
            return;
        ApplyScopeType(t);
        services_.params.PutU8(cursor_param::kMsType, msType_);
        MapScopeCursorPositions();
    }
    UpdateTypeFunctionBit(ci::kMsEnable);
}

void TaskForCursor::CountHiddenEntry(int counter)
{
    ++hiddenCounters_[static_cast<size_t>(counter)];
    if (hiddenCounters_[0] <= kHiddenEntryPresses || hiddenCounters_[1] <= kHiddenEntryPresses)
        return;
    // Both counts start again from zero, so the next entry needs the full run of both kinds of
    // press.
    hiddenCounters_ = {};
    services_.tasks.SetTaskPage(task_id::kHorizontal, kHiddenEntryItem);
    services_.tasks.SwitchTo(task_id::kHorizontal);
}

// Sets a bit for each option whose trace is not shown, which is the menu's list of disabled
// options. With only CH1 shown, every bit but bit 0 is set. The page's own sourceMask_ is not
// touched here.
void TaskForCursor::RebuildSourceMask()
{
    uint32_t disabled = 0;
    for (size_t option = 0; option < kOptionSources.size(); ++option)
        if (!IsShown(kOptionSources[option]))
            disabled |= 1u << option;
    Menu().SetOptionMask(ci::kSource, disabled);
}

void TaskForCursor::LoadSourceFromStore()
{
    // A stored selection naming no option of ours loads as CH1.
    const int16_t stored = services_.params.GetI16(cursor_param::kSourceSelection);
    const uint32_t selection =
        stored >= 0 && static_cast<uint32_t>(stored) <= cursor_options::kAllSources ? static_cast<uint32_t>(stored) : 1;
    SetItem(ci::kSource, SourceValue(selection, 0));
    sourceMask_ = OptionMaskToSourceMask(selection);
    RebuildSourceMask();
}

// Only the selection in the high word is kept. The current option is not stored, which is why
// LoadSourceFromStore starts again at option 0.
void TaskForCursor::StoreSourceSelection()
{
    const uint32_t selection = Menu().GetValueHigh(ci::kSource) & cursor_options::kAllSources;
    services_.params.PutI16(cursor_param::kSourceSelection, static_cast<int16_t>(selection));
}

void TaskForCursor::EnsureSourceShown(int option)
{
    // Only options 0 to 2 (CH1, CH2 and Math) can be switched on from here; the references are
    // left as they are. An option that is not selected needs no trace, so nothing happens for it.
    if (option < 0 || option > 2 || (Menu().GetValueHigh(ci::kSource) >> option & 1u) == 0)
        return;
    const int source = kOptionSources[static_cast<size_t>(option)];
    if (IsShown(source))
        return;
    if (source == source_id::kMath) {
        SendPageEvent(services_.tasks, task_id::kMath, kMathEventSetItem, kMathTraceOn, 1);
        // The Math page has been given the event, so the Cursor page is made current again.
        services_.tasks.SwitchTo(task_id::kCursor);
        return;
    }
    services_.vertical.SetChOnOff(source, 1);
    services_.vertical.StepChScale(source, 0);
    services_.horizontal.StepTimebase(0, 0);
}

// Keeps the low word on an option that is really selected, because OnSourceKey uses it to choose
// the trace. The popup cursor wins if its option is selected, otherwise the lowest selected one
// does: selection 6 with the cursor on 0 gives option 1. An empty selection clears the whole item.
void TaskForCursor::NormalizeSourceItem()
{
    const uint32_t selection = Menu().GetValueHigh(ci::kSource);
    const int32_t cursor = Menu().GetPopupCursor();
    // The range check also protects the shift, which is undefined for negative counts and for 32
    // or more.
    if (cursor >= 0 && cursor < 32 && (selection >> cursor & 1u) != 0) {
        SetItem(ci::kSource, SourceValue(selection, static_cast<uint32_t>(cursor)));
        return;
    }
    if (selection == 0) {
        SetItem(ci::kSource, 0);
        return;
    }
    for (uint32_t option = 0; option < cursor_options::kSource; ++option) {
        if ((selection >> option & 1u) != 0) {
            SetItem(ci::kSource, SourceValue(selection, option));
            return;
        }
    }
}

void TaskForCursor::OnSourceKey(KeyArg key)
{
    if (key.code == menu_key::kApply) {
        LoadSourceFromStore();
        return;
    }
    if (ItemValue(ci::kEnable) == 0) {
        CountHiddenEntry(kSourceCounter);
        return;
    }
    // The first press only opens the popup on the current option; the selection can change from
    // the next key on.
    if (!Menu().IsPopupShownFor(ci::kSource)) {
        Menu().OpenPopup(ci::kSource, static_cast<int32_t>(ItemValue(ci::kSource)));
        return;
    }
    if (Params().timeBaseMode != 0 || ytState_ == kOff)
        return;
    if (FftSplitWithMath(kFftSplit)) {
        SetItem(ci::kSource, 2);
        services_.prompts.Show(cursor_prompt::kFftSplit);
        return;
    }
    Menu().ApplyKey(key, ci::kSource);
    if (key.code == menu_key::kSelect || key.code == cursor_key::kSource) {
        EnsureSourceShown(Menu().GetPopupCursor());
        NormalizeSourceItem();
    }
    StoreSourceSelection();
    // The low word indexes kOptionSources, and a value past its end falls back to entry 0, CH1.
    const uint32_t option = ItemValue(ci::kSource);
    Params().source = static_cast<uint16_t>(kOptionSources[option < kOptionSources.size() ? option : 0]);
}

void TaskForCursor::OnTypeXy(KeyArg key)
{
    if (ItemValue(ci::kEnableXy) != 1)
        return;
    xySwallow_ = true;
    const bool amplitude = (Menu().ApplyKey(key, ci::kTypeXy) & 0xFFFF) != 0;
    xyType_.store(amplitude ? 1 : 0);
    // The group is cleared first so that the time and amplitude bits are never left set together.
    ClearCursorBits();
    services_.state.SetFuncActive(amplitude ? ff::kCursorXyAmplitude : ff::kCursorXyTime);
    // The starting line depends on type and mode: amplitude with Mode-XY at 0 starts on kAy, with
    // any other mode on kBy.
    const bool track = ItemValue(ci::kModeXy) != 0;
    if (amplitude)
        Params().xySelectedLine = track ? cursor_line::kBy : cursor_line::kAy;
    else
        Params().xySelectedLine = track ? cursor_line::kBx : cursor_line::kAx;
    SetItemFlag(ci::kHoriUnitXy, menu_flag::kHidden, amplitude);
}

// Makes the chosen source the active channel. DataProcess copies the active channel back into this
// item, so the two follow each other whichever side changes.
void TaskForCursor::OnSourceXy(KeyArg key)
{
    if (ItemValue(ci::kEnableXy) != 1)
        return;
    xySwallow_ = true;
    const auto value = static_cast<int16_t>(Menu().ApplyKey(key, ci::kSourceXy) & 0xFFFF);
    // The second axis is taken only while XY is on and option 1 is chosen; everything else falls
    // back to axis 0.
    Params().xyAxis = services_.state.GetXYOn() == 1 && static_cast<int8_t>(value) == 1 ? 1 : 0;
    services_.state.SetActiveCh(value);
}

// Ignored for the amplitude type, for which OnTypeXy hides this item.
void TaskForCursor::OnHoriUnitXy(KeyArg key)
{
    if (ItemValue(ci::kEnableXy) != 1 || ItemValue(ci::kTypeXy) == 1)
        return;
    xySwallow_ = true;
    Params().xyXUnit = static_cast<uint8_t>(Menu().ApplyKey(key, ci::kHoriUnitXy) & 0xFF);
}

// Serves both "Mode" and "Mode-XY". The display kind, not the key, decides which item is changed,
// so displayKind_ must be up to date.
void TaskForCursor::OnModeKey(KeyArg key)
{
    if (displayKind_ == kDisplayYt) {
        if (ytState_ == kOff)
            return;
        Params().trackMode = static_cast<int16_t>(Menu().ApplyKey(key, ci::kMode) & 0xFFFF);
        ytSwallow_ = true;
        return;
    }
    if (xyState_ == kOff)
        return;
    Params().xyTrackMode = static_cast<int16_t>(Menu().ApplyKey(key, ci::kModeXy) & 0xFFFF);
    xySwallow_ = true;
}

void TaskForCursor::OnHoriUnit(KeyArg key)
{
    if (ItemValue(ci::kEnable) != 1)
        return;
    Params().xUnit = static_cast<uint8_t>(Menu().ApplyKey(key, ci::kHoriUnit) & 0xFF);
    ytSwallow_ = true;
}

void TaskForCursor::OnScopeMode(KeyArg key)
{
    if (ytState_ == kOff)
        return;
    Params().msTrackMode = static_cast<int16_t>(Menu().ApplyKey(key, ci::kMsMode) & 0xFFFF);
}

// The multi-scope source cannot be chosen by key. DataProcess sets that item from the active
// channel.
void TaskForCursor::OnScopeSource(KeyArg) { services_.prompts.Show(cursor_prompt::kScopeSource); }

void TaskForCursor::OnNext(KeyArg) { Menu().SetPage(ci::kMode); }

void TaskForCursor::OnBack(KeyArg) { Menu().SetPage(ci::kEnable); }

// Writes the items directly instead of going through their handlers, so the matching record fields
// and xyType_ are reset by hand alongside them.
void TaskForCursor::ResetXy()
{
    SetItem(ci::kTypeXy, 0);
    xyType_.store(0);
    SetItem(ci::kModeXy, 0);
    CursorParams& p = Params();
    p.xyTrackMode = 0;
    const int64_t disabled = Menu().GetOptionMask(ci::kSourceXy);
    uint32_t first = 0;
    // Finds the first option that is not disabled: a mask of 1 skips option 0 and lands on 1. An
    // empty mask gives 0, and so does one that disables the whole list.
    while (disabled > 0 && first < cursor_options::kSourceXy && (disabled >> first & 1) != 0)
        ++first;
    SetItem(ci::kSourceXy, first < cursor_options::kSourceXy ? first : 0);
    p.xyAxis = 0;
    p.xySelectedLine = 0;
}
