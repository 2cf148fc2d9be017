// Switching the cursors on and off in the three display situations, and the CURSOR key.

#include <array>

#include "core/state/function_flags.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "measure/cursor_page/cursor_items.h"
#include "measure/cursor_page/cursor_page.h"

namespace {

namespace ci = cursor_item;
namespace ff = function_flag;

constexpr uint64_t kHiddenGreyed = menu_flag::kHidden | menu_flag::kGreyed;
constexpr uint64_t kYtTypeBits = ff::kCursorTime | ff::kCursorVoltage | ff::kCursorScreen;
constexpr std::array<uint64_t, 3> kTypeBits{ff::kCursorTime, ff::kCursorVoltage, ff::kCursorScreen};
constexpr std::array<int32_t, 5> kYtItems{ci::kSource, ci::kTime, ci::kVoltage, ci::kScreen, ci::kMode};
constexpr std::array<int32_t, 5> kScopeItems{ci::kMsSource, ci::kMsTime, ci::kMsVoltage, ci::kMsScreen, ci::kMsMode};

// A type outside 0 to 2 takes the TIME bit, which keeps the index inside the array.
uint64_t TypeBit(int type) { return kTypeBits[static_cast<size_t>(type < 0 || type > 2 ? 0 : type)]; }

// The value after a CURSOR key: switched on when the key just brought the page up, toggled
// when the page was already current.
uint64_t CursorKeyValue(uint32_t value, bool entered) { return entered ? 1 : (value == 1 ? 0 : 1); }

}  // namespace

// Moves the function bit to the current type, but only while the item given holds 1; with the
// cursors off no type bit is touched.
void TaskForCursor::UpdateTypeFunctionBit(int32_t enableItem)
{
    if (ItemValue(enableItem) != 1)
        return;
    // All three bits go first, since SetFuncActive names just the new one and the previous type's
    // bit would otherwise stay beside it.
    services_.state.ClearFuncActive(kYtTypeBits);
    services_.state.SetFuncActive(TypeBit(ytType_.load()));
}

void TaskForCursor::SwitchOffYtItems()
{
    LeaveLists();
    for (const int32_t itemId : kYtItems)
        SetItemFlag(itemId, menu_flag::kHidden, true);
    ClearCursorBits();
    services_.state.SetCursorOn(0);
    services_.state.SetFKnobActive(0);
    // These two items are greyed as well as hidden, unlike the five in kYtItems; SwitchOnYtItems
    // has to clear the same pair of flags.
    SetItemFlag(ci::kHoriUnit, kHiddenGreyed, true);
    SetItemFlag(ci::kNext, kHiddenGreyed, true);
}

void TaskForCursor::SwitchOnYtItems()
{
    services_.state.SetFuncActive(TypeBit(ytType_.load()));
    for (const int32_t itemId : kYtItems)
        SetItemFlag(itemId, menu_flag::kHidden, false);
    JoinLists();
    services_.state.SetCursorOn(1);
    services_.state.SetFKnobActive(1);
    SetItemFlag(ci::kHoriUnit, kHiddenGreyed, false);
    SetItemFlag(ci::kNext, kHiddenGreyed, false);
}

// Entry point for a change of the on/off item. Multi-scope is handled first and so skips the FFT
// checks; after them the display kind is read afresh to choose between XY and YT.
void TaskForCursor::ApplyEnable(KeyArg key)
{
    if (IsMultiScope()) {
        ApplyEnableScope(key);
        return;
    }
    const bool fromKey = key.code != menu_key::kApply;
    const bool fft = (services_.state.GetFuncActive() & ff::kFft) != 0;
    // With FFT active a real key only brings up the prompt and changes nothing. A kApply call
    // passes, so stored settings can still be put into effect.
    if (fft && fromKey) {
        services_.prompts.Show(cursor_prompt::kFft);
        return;
    }
    ReadDisplayKind();
    if (displayKind_ == kDisplayXy) {
        ApplyEnableXy(key);
        return;
    }
    Menu().SetPage(ci::kEnable);
    // Here FFT and MATH are both displayed while the cursors are on: they are forced off without
    // passing the key to the menu, and the prompt says why.
    if (fft && MathShown() && ytState_ == kOn) {
        ytState_ = kOff;
        services_.prompts.Show(cursor_prompt::kFft);
    } else {
        const uint32_t v = static_cast<uint32_t>(Menu().ApplyKey(key, ci::kEnable) & 0xFFFF);
        // After a real key, HandleYtKey ignores the next Select press once, so that press does not
        // also move on to another line.
        ytSwallow_ = fromKey;
        ytState_ = v != 0 ? kOn : kOff;
    }
    if (ytState_ == kOff)
        SwitchOffYtItems();
    else
        SwitchOnYtItems();
}

// The multi-scope counterpart of the YT path, with its own enable item but the same ytState_ and
// ytType_. The items' hidden flag follows the value directly, so one loop serves both switching on
// and switching off.
void TaskForCursor::ApplyEnableScope(KeyArg key)
{
    Menu().SetPage(ci::kMsEnable);
    const uint32_t v = static_cast<uint32_t>(Menu().ApplyKey(key, ci::kMsEnable) & 0xFFFF);
    ytState_ = v != 0 ? kOn : kOff;
    for (const int32_t itemId : kScopeItems)
        SetItemFlag(itemId, menu_flag::kHidden, v == 0);
    if (v == 0) {
        LeaveLists();
        ClearCursorBits();
        services_.state.SetCursorOn(0);
        services_.state.SetFKnobActive(0);
        return;
    }
    services_.state.SetFuncActive(TypeBit(ytType_.load()));
    JoinLists();
    services_.state.SetCursorOn(1);
    services_.state.SetFKnobActive(1);
}

// Applies the XY enable item. The type is stored and the cursor bits are cleared in both outcomes;
// only switching on then sets a bit and copies the menu's mode, source and unit into the
// parameters.
void TaskForCursor::ApplyEnableXy(KeyArg key)
{
    SysRunState& state = services_.state;
    Menu().SetPage(ci::kEnableXy);
    const uint32_t v = static_cast<uint32_t>(Menu().ApplyKey(key, ci::kEnableXy) & 0xFFFF);
    // Set for kApply too, unlike ytSwallow_, so OnPageKey has to clear it again after a CURSOR
    // key.
    xySwallow_ = true;
    const bool amplitude = ItemValue(ci::kTypeXy) != 0;
    xyType_.store(amplitude ? 1 : 0);
    ClearCursorBits();
    if (v == 0) {
        xyState_ = kOff;
        LeaveLists();
        for (const int32_t itemId : {ci::kTypeXy, ci::kModeXy, ci::kSourceXy, ci::kHoriUnitXy})
            SetItemFlag(itemId, menu_flag::kHidden, true);
        state.SetFKnobActive(0);
        state.SetCursorOn(static_cast<int>(ItemValue(ci::kEnableXy)));
        return;
    }
    xyState_ = kOn;
    state.SetFuncActive(amplitude ? ff::kCursorXyAmplitude : ff::kCursorXyTime);
    CursorParams& p = Params();
    p.xyTrackMode = static_cast<int16_t>(ItemValue(ci::kModeXy));
    // Axis 1 needs both GetXYOn() equal to 1 and source option 1; any other combination falls back
    // to axis 0.
    p.xyAxis = state.GetXYOn() == 1 && static_cast<int8_t>(ItemValue(ci::kSourceXy)) == 1 ? 1 : 0;
    p.xyXUnit = static_cast<uint8_t>(ItemValue(ci::kHoriUnitXy));
    for (const int32_t itemId : {ci::kTypeXy, ci::kModeXy, ci::kSourceXy})
        SetItemFlag(itemId, menu_flag::kHidden, false);
    // The horizontal unit is offered for the time type only, so it stays hidden while amplitude is
    // chosen.
    SetItemFlag(ci::kHoriUnitXy, menu_flag::kHidden, amplitude);
    JoinLists();
    state.SetFKnobActive(1);
    state.SetCursorOn(static_cast<int>(ItemValue(ci::kEnableXy)));
}

// Writes the new on/off value into the enable item of the current display. The states set here are
// provisional: OnPageKey calls ApplyEnable straight afterwards, which sets them again from the
// menu's value.
void TaskForCursor::OnCursorKey(KeyArg)
{
    // Differing task ids mean the key has just opened this page, and then the cursors go on even
    // if the item already held 1.
    const bool entered = services_.tasks.GetPrevTaskId() != services_.tasks.GetCurTaskId();
    ReadDisplayKind();
    if (displayKind_ == kDisplayXy) {
        Menu().SetPage(ci::kEnableXy);
        const uint64_t e = CursorKeyValue(ItemValue(ci::kEnableXy), entered);
        xyState_ = entered ? kOn : kOff;
        SetItem(ci::kEnableXy, e);
    } else if (IsMultiScope()) {
        Menu().SetPage(ci::kMsEnable);
        const uint64_t e = CursorKeyValue(ItemValue(ci::kMsEnable), entered);
        ytState_ = entered ? kOn : kOff;
        SetItem(ci::kMsEnable, e);
    } else {
        Menu().SetPage(ci::kEnable);
        if ((services_.state.GetFuncActive() & ff::kFft) != 0 && MathShown()) {
            // Besides switching off, kOff keeps the following ApplyEnable from entering its own
            // FFT branch and showing the same prompt a second time.
            ytState_ = kOff;
            services_.prompts.Show(cursor_prompt::kFft);
            SetItem(ci::kEnable, 0);
        } else {
            const uint64_t e = CursorKeyValue(ItemValue(ci::kEnable), entered);
            ytState_ = entered ? kOn : kOff;
            SetItem(ci::kEnable, e);
        }
    }
    Menu().SetPage(displayKind_ == kDisplayXy ? ci::kEnableXy : ci::kEnable);
}
