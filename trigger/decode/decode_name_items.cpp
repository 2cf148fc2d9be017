// The "decode save" page's file name: the keyboard page, its knob keys and the name's text.

#include <algorithm>

#include "core/panel/front_panel.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "trigger/page/trigger_page.h"

namespace {

namespace item = trigger_item;

constexpr uint16_t kKeyF1 = 33;
constexpr int32_t kStorageInputItem = 294;
constexpr int32_t kFullPrompt = 76;
constexpr int32_t kNoNamePrompt = 83;
constexpr int16_t kNameEntry = 0;
constexpr int16_t kKeyboardClosed = 255;

}  // namespace

// The name goes into the member shownName_ because the menu item is given the address of that
// buffer, not of the local string. ConfirmFileName calls this after a successful Confirm, so the
// text is that of the new name.
void TaskForTrigger::BindShownName()
{
    const std::u16string shown = nameKeyboard_.ShownName();
    // Clearing the whole buffer and then copying at most size() - 1 characters leaves a
    // terminating zero and no tail of a longer earlier name.
    shownName_.fill(u'\0');
    std::copy_n(shown.begin(), std::min(shown.size(), shownName_.size() - 1), shownName_.begin());
    Menu().BindItemData(item::kInputName, shownName_.data());
}

void TaskForTrigger::OnInputName(KeyArg key)
{
    if (key.code != kKeyF1)
        return;
    services_.tasks.AddDisplay(task_id::kTrigger, 0, 0);
    Menu().SetPage(kStorageInputItem);
    nameKeyboard_.Open();
    nameKeyboardMode_ = kNameEntry;
}

void TaskForTrigger::CloseNameKeyboard()
{
    Menu().SetPage(item::kInputName);
    nameKeyboardMode_ = kKeyboardClosed;
}

// An empty name only raises a prompt: the keyboard stays open and the previous file name is kept.
// The order matters on success, since BindShownName reads the name that Confirm has just stored.
void TaskForTrigger::ConfirmFileName()
{
    if (!nameKeyboard_.Confirm()) {
        services_.prompts.Show(kNoNamePrompt);
        return;
    }
    BindShownName();
    CloseNameKeyboard();
    services_.panel.UpdateLeds(menu_key::kApply);
}

int32_t TaskForTrigger::FileNameKeyboardKey(KeyArg key)
{
    // A count of zero or less still moves one key. The direction comes from the key code alone.
    const int steps = std::max<int>(key.count, 1);
    switch (key.code) {
    case menu_key::kSelectRight:
        nameKeyboard_.Move(steps);
        return 0;
    case menu_key::kSelectLeft:
        nameKeyboard_.Move(-steps);
        return 0;
    case menu_key::kSelect:
        break;
    default:
        return 0;
    }
    // Typing, deleting and the case change are finished inside PressKey, so only a full name and
    // "En" need a reaction here.
    const FileNameKeyboard::Press press = nameKeyboard_.PressKey();
    if (press == FileNameKeyboard::Press::kFull)
        services_.prompts.Show(kFullPrompt);
    else if (press == FileNameKeyboard::Press::kEnter)
        ConfirmFileName();
    return 0;
}
