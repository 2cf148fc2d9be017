// The channel label: LabelEnable, the presets, and the 40-cell label keyboard.

#include <algorithm>
#include <cstring>

#include "acquisition/vertical/ysystem.h"
#include "core/state/function_flags.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/tasks/task_manager.h"
#include "pages/channel/channel_codes.h"
#include "pages/channel/channel_menu.h"
#include "pages/channel/channel_page.h"

namespace {

// 32 in ASCII, from 'A' at 65 to 'a' at 97.
constexpr char kCaseShift = 'a' - 'A';

}  // namespace

void TaskForChannel::OnLabelEnable(KeyArg key)
{
    Menu().ApplyKey(key, layout_.items.labelEnable);
    ApplyLabelEnable();
}

// Works from the stored item value, so OnKeyboardBack can call it without a key. Off empties the
// channel's label and hides Lib and Edit. On shows Lib and leaves Edit to ApplyLib, which knows
// whether the preset is the custom one.
void TaskForChannel::ApplyLabelEnable()
{
    const ChannelItems& it = layout_.items;
    if (ItemValue(it.labelEnable) == 0) {
        services_.vertical.SetChLabel(Ch(), "");
        ShowItem(it.lib, false);
        ShowItem(it.edit, false);
        CloseOverlay();
        return;
    }
    ShowItem(it.lib, true);
    ApplyLib();
}

void TaskForChannel::OnLib(KeyArg key)
{
    const int32_t lib = layout_.items.lib;
    // Lib is hidden while labels are off. A key let through here would step the preset and set a
    // label on a channel whose labels are disabled.
    if (menu_flag::Has(Menu().GetItemFlags(lib), menu_flag::kHidden))
        return;
    Menu().ApplyKey(key, lib);
    ApplyLib();
}

void TaskForChannel::ApplyLib()
{
    const ChannelItems& it = layout_.items;
    const int preset = ItemValue(it.lib);
    Ysystem& vertical = services_.vertical;
    // Must come before the table lookup: the custom preset is 12, while kLabelPresets has entries
    // 0 to 11 only.
    if (preset == kCustomLib) {
        ShowItem(it.edit, true);
        vertical.SetChLabel(Ch(), editor_.text.data());
        MenuModel::CopyTextToWide(editor_.text.data(), editText_);
        // editText_ is a member, so the bound pointer stays valid after this method returns.
        Menu().BindItemData(it.edit, editText_.data());
        return;
    }
    ShowItem(it.edit, false);
    if (preset == 0) {
        // tagName is a view of a string literal, so its data ends in a null as SetChLabel needs.
        vertical.SetChLabel(Ch(), layout_.tagName.data());
        return;
    }
    const std::string_view text = kLabelPresets[static_cast<size_t>(preset)];
    // Zero-filled and one byte longer than a label, so the copied text is terminated. Preset 4
    // gives "CLK" followed by zeros.
    std::array<char, kLabelBytes + 1> label{};
    std::copy(text.begin(), text.end(), label.begin());
    vertical.SetChLabel(Ch(), label.data());
}

void TaskForChannel::CopyChannelLabelToEditor()
{
    const char* label = services_.vertical.GetChLabel(Ch());
    // The zeros written here end the text after the copy below, which copies no terminator.
    editor_.text.fill('\0');
    // The label comes from the vertical record, which a setup may have filled: at most 8.
    editor_.length = label == nullptr ? 0 : static_cast<int>(strnlen(label, kLabelBytes));
    std::copy_n(label == nullptr ? "" : label, editor_.length, editor_.text.data());
}

void TaskForChannel::OnEdit(KeyArg key)
{
    if (key.code == menu_key::kApply)
        return;
    // Entry starts from an empty text at the first cell, not from the present label. The case
    // setting is kept from the last use.
    Menu().SetPage(layout_.pages.keyboard * kItemsPerMenuPage);
    editor_.text.fill('\0');
    editor_.length = 0;
    editor_.cursor = 0;
    editor_.shown = true;
    OpenOverlay();
}

void TaskForChannel::AppendLabelChar(char c)
{
    // Checked before the write, so a full text stays as it is and its terminator is not
    // overwritten.
    if (editor_.length >= kLabelBytes) {
        Prompt(channel_prompt::kOverMaxLimit);
        return;
    }
    editor_.text[static_cast<size_t>(editor_.length++)] = c;
}

void TaskForChannel::OnDel(KeyArg key)
{
    if (key.code != menu_key::kApply && editor_.length > 0)
        editor_.text[static_cast<size_t>(--editor_.length)] = '\0';
}

void TaskForChannel::OnOk(KeyArg key)
{
    // Refused before anything is stored or closed, so the keyboard stays open for more typing.
    if (editor_.length == 0) {
        Prompt(channel_prompt::kNoLabelText);
        return;
    }
    MenuModel::CopyTextToWide(editor_.text.data(), editText_);
    Menu().BindItemData(layout_.items.edit, editText_.data());
    services_.vertical.SetChLabel(Ch(), editor_.text.data());
    editor_.shown = false;
    CloseOverlay();
    services_.state.ClearFuncActive(function_flag::kLabelEntry);
    if (key.code != menu_key::kApply)
        Menu().SetPage(layout_.pages.label * kItemsPerMenuPage);
}

// Drops what was typed by reloading the editor from the stored label. If the channel has none,
// LabelEnable is set to off and applied, so the menu does not show labels as enabled with nothing
// to display.
void TaskForChannel::OnKeyboardBack(KeyArg key)
{
    if (key.code == menu_key::kApply)
        return;
    CloseOverlay();
    CopyChannelLabelToEditor();
    editor_.shown = false;
    Menu().SetPage(layout_.pages.label * kItemsPerMenuPage);
    if (!services_.vertical.HasChLabel(Ch())) {
        Menu().SetItemValue(layout_.items.labelEnable, 0);
        ApplyLabelEnable();
    }
}

void TaskForChannel::OnKeyboardPageKey(KeyArg key)
{
    const bool knob = key.code >= menu_key::kSelectLeft && key.code <= menu_key::kSelect;
    if (!knob) {
        OnPageKey(key);
        return;
    }
    // On CH1 this handler also serves the Label page, where the keyboard may be closed, so the
    // knob acts only while the editor is shown.
    if (services_.tasks.InDisplayList(layout_.taskId) != task_result::kListed || !editor_.shown)
        return;
    // A knob turn moves by its count, a plain key by one cell.
    const int step = (key.flags & kKeyFromKnob) != 0 ? key.count : 1;
    if (key.code == menu_key::kSelectLeft) {
        editor_.cursor -= step;
        // A move below the first cell lands on the last one whatever the distance: from 2 by 5
        // gives 39. To the right the excess is carried over: from 38 by 5 is 43, which becomes 3.
        if (editor_.cursor < 0)
            editor_.cursor = kKeyboardCells - 1;
    } else if (key.code == menu_key::kSelectRight) {
        editor_.cursor += step;
        if (editor_.cursor >= kKeyboardCells)
            editor_.cursor %= kKeyboardCells;
    } else {
        const int cell = editor_.cursor;
        if (cell < static_cast<int>(kKeyboardChars.size())) {
            char c = kKeyboardChars[static_cast<size_t>(cell)];
            // Digits have no case and pass unchanged.
            if (editor_.lowerCase && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + kCaseShift);
            AppendLabelChar(c);
        } else if (cell == kUnderscoreCell) {
            AppendLabelChar('_');
        } else if (cell == kDeleteCell) {
            OnDel(key);
        } else if (cell == kCaseCell) {
            editor_.lowerCase = !editor_.lowerCase;
        } else {
            // The cursor stays within 0 to 39, so the one cell left here is Ok.
            OnOk(key);
        }
    }
}
