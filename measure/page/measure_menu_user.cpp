// The Measure menus' user-defined items: the selection pop-up, the "Clear" page and the
// user-defined display.

#include <algorithm>

#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "measure/page/measure_page.h"

namespace {

namespace mi = measure_item;
namespace feature = measure_feature;

// Prompt id shown once ClearUserItems has emptied and stored the slots.
constexpr int32_t kClearedPrompt = 46;
constexpr uint64_t kClearUsed = 0x2000'0002;
constexpr uint64_t kClearEmpty = 0x2000'0082;
constexpr uint32_t kEmptyClearValue = 36;
constexpr int32_t kInProcessList = 10;
// A step count that the byte after it in the key word asks to be taken whole.
constexpr uint32_t kWholeStepFlag = 0xFF;

// Returns how many cells one key event moves. With any low bit of flags set, the count is used but
// never less than 1; otherwise the move is one cell. A count of 3 gives 3 with flags 1, but 1 with
// flags 0.
int StepOf(KeyArg key) { return (key.flags & kWholeStepFlag) != 0 ? std::max<int>(key.count, 1) : 1; }

}  // namespace

void TaskForMeasure::OnUserDef(KeyArg key)
{
    // The soft key is found from the item's place on its menu page, so moving kUserDef in the item
    // list also moves the key tested here.
    if (key.code != menu_key::kSoftKey1 + (mi::kUserDef % kItemsPerMenuPage))
        return;
    // The menu value is cleared separately because SetUserSelectShown only drops the
    // all-parameters feature bit. Without this, the menu would still read as on.
    SetItem(mi::kAllPara, 0);
    SetUserSelectShown(true);
    services_.state.SetFKnobActive(1);
    ShowClearPage();
    JoinDisplay();
}

void TaskForMeasure::UserSelectKey(KeyArg key, int master, int slave)
{
    if (key.code == menu_key::kSelectLeft || key.code == menu_key::kSelectRight) {
        const int step = key.code == menu_key::kSelectLeft ? -StepOf(key) : StepOf(key);
        // The remainder keeps the sign of the dividend in C++, so a step left from cell 0 by 1
        // gives -1, and adding kCount wraps it to the last cell.
        int cell = (highlighted_.load() + step) % item::kCount;
        if (cell < 0)
            cell += item::kCount;
        highlighted_.store(cell);
        return;
    }
    if (key.code != menu_key::kSelect)
        return;
    const int h = highlighted_.load();
    // Select works as a toggle: an item already held with the same cell and sources is removed,
    // otherwise it is added.
    const int found = FindUserSlot(slots_, h, master, slave);
    if (found >= 0) {
        RemoveUser(found);
        return;
    }
    AddUserItem(slots_, h, master, slave);
    StoreAllUserSlots();
    if (services_.tasks.InProcessList(task_id::kMeasure) != kInProcessList)
        services_.tasks.AddProcess(task_id::kMeasure, 0, 0);
}

void TaskForMeasure::RemoveUser(int slot)
{
    // The slots change first, then are stored, and only then is the idle test made, because
    // LeaveListsIfIdle looks at the remaining slot mask.
    RemoveUserSlot(slots_, slot);
    StoreAllUserSlots();
    LeaveListsIfIdle();
}

void TaskForMeasure::ClearUserItems()
{
    slots_ = UserSlots{};
    StoreAllUserSlots();
    highlighted_.store(0);
    LeaveListsIfIdle();
    services_.prompts.Show(kClearedPrompt);
}

void TaskForMeasure::RefreshClearItems()
{
    // Statistics have nothing to work on without a used slot, so the menu item goes back to 0 with
    // the last one.
    if (slots_.mask == 0)
        SetItem(mi::kStatistic, 0);
    for (int slot = 0; slot < kUserSlots; ++slot) {
        // The clear rows are consecutive items, one for each slot, so slot 2 is shown at
        // kClearPara1 + 2. OnClearPara reverses this sum.
        const int32_t row = mi::kClearPara1 + slot;
        const bool used = slots_.Used(slot);
        Menu().SetItemValue(row, used ? slots_.items[static_cast<size_t>(slot)] : kEmptyClearValue);
        Menu().SetItemFlags(row, used ? kClearUsed : kClearEmpty);
    }
}

void TaskForMeasure::ShowClearPage()
{
    Menu().SetPage(mi::kClearPara1);
    RefreshClearItems();
}

void TaskForMeasure::OnClearPara(KeyArg key)
{
    const int32_t row = Menu().KeyToItem(key.code);
    if (row < mi::kClearPara1 || row >= mi::kClearPara1 + kUserSlots)
        return;
    // Bit 0x80 is the one bit that differs between kClearEmpty and kClearUsed, so this skips rows
    // with no item to clear.
    if ((Menu().GetItemFlags(row) & 0x80) != 0)
        return;
    RemoveUser(row - mi::kClearPara1);
    RefreshClearItems();
}

void TaskForMeasure::OnUserOnOff(KeyArg key)
{
    Menu().ApplyKey(key, mi::kUserOnOff);
    // The feature bit follows the menu value, but the lists are joined only if there is a slot to
    // show. Switching off keeps the slots and their stored values.
    if (ItemValue(mi::kUserOnOff) == 1) {
        SetFeature(feature::kUserDisplay, true);
        if (slots_.mask != 0)
            JoinLists();
    } else {
        SetFeature(feature::kUserDisplay, false);
        LeaveListsIfIdle();
    }
    RefreshClearItems();
}

void TaskForMeasure::OnClearExit(KeyArg)
{
    Menu().SetPage(mi::kMasterSrc);
    CloseUserSelect();
}

void TaskForMeasure::CloseUserSelect()
{
    SetFeature(feature::kUserSelect, false);
    // Closing the pop-up brings statistics back if the menu still has them on. The feature bit is
    // set before the idle test below, which then keeps the page in its lists.
    if (slots_.mask != 0 && ItemValue(mi::kStatistic) == 1) {
        SetAllParaShown(false);
        SetFeature(feature::kStatistics, true);
        RestartStatistics();
    }
    UpdateKnobLeds();
    LeaveListsIfIdle();
}

void TaskForMeasure::UpdateKnobLeds()
{
    // The knob light stays on for the pop-up or for a menu item that uses the knob; callers must
    // change the feature bit before calling this.
    services_.state.SetFKnobActive(HasFeature(feature::kUserSelect) || Menu().HasKnobItem() ? 1 : 0);
    services_.state.SetNaviStopLed(limitsList_.editing != 0 ? 1 : 0);
}
