// The Display page's menu: its static block and the item and page handlers.

#include <algorithm>
#include <string_view>

#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "core/state/function_flags.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "framework/menu/menu_block.h"
#include "framework/menu/menu_item_rows.h"
#include "framework/menu/menu_keys.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "pages/display/display_items.h"
#include "pages/display/display_page.h"

namespace {

namespace item = display_item;
namespace param = display_param;

constexpr uint16_t kDisplayKey = 55;
// Each number handler compares the key code with its own item's code: a match moves the knob
// focus, and any other code goes on to StepNumber.
constexpr uint16_t kGridBrightKey = 35;
constexpr uint16_t kWaveBrightKey = 36;
constexpr uint16_t kBackLightKey = 37;
// A fast knob turn moves a brightness by at most this much per event.
constexpr int32_t kMaxKnobStep = 3;

constexpr uint64_t kList = 0x2000'0006;
constexpr uint64_t kNumber = 0x2000'4032;
// Knob items that become the knob's target only by their soft key.
constexpr uint64_t kNumberUnfocused = kNumber & ~menu_flag::kKnobSelected;
constexpr uint64_t kNext = menu_flag::kNextPageSlot;
constexpr uint64_t kBack = menu_flag::kReturnSlot;
constexpr uint32_t kU8 = menu_storage::kU8;
// Next and Back hold no setting, so their rows name no stored parameter.
constexpr uint16_t kNone = kItemNotStored;

// FocusKnob walks this list. A new number item has to be added here, or it would keep its knob
// flag when another item takes the focus.
constexpr std::array<int32_t, 3> kKnobItems{item::kGridBright, item::kWaveBright, item::kBackLight};

// Turns a member handler into the plain function a menu row can hold. The page is looked up at
// each call, so the block can be built before a page is bound, and a key that arrives with no page
// is dropped.
template <void (TaskForDisplay::*Handler)(KeyArg)>
void Call(KeyArg key)
{
    if (TaskForDisplay* page = BoundDisplayPage())
        (page->*Handler)(key);
}

// The fifth column is the number of choices of a list item: Persist has 12, values 0 to 11. Number
// items and page links have 0 there.
constexpr MenuItemRow kItems[] = {
    {item::kType, "Type", kList, kU8, 2, param::kType, &Call<&TaskForDisplay::OnType>},
    {item::kGraticule, "Graticule", kList, kU8, 4, param::kGraticule, &Call<&TaskForDisplay::OnGraticule>},
    {item::kGridBright, "GridBright", kNumber, kU8, 0, param::kGridBright, &Call<&TaskForDisplay::OnGridBright>},
    {item::kWaveBright, "WaveBright", kNumberUnfocused, kU8, 0, param::kWaveBright,
     &Call<&TaskForDisplay::OnWaveBright>},
    {item::kBackLight, "BackLight", kNumberUnfocused, kU8, 0, param::kBackLight,
     &Call<&TaskForDisplay::OnBackLight>},
    {item::kPersist, "Persist", kList, kU8, 12, param::kPersist, &Call<&TaskForDisplay::OnPersist>},
    {item::kNext, "Next", kNext, kU8, 0, kNone, &Call<&TaskForDisplay::OnNext>},
    {item::kColor, "Color", kList, kU8, 2, param::kColor, &Call<&TaskForDisplay::OnColor>},
    {item::kColorInvert, "ColorInvert", kList, kU8, 2, param::kColorInvert,
     &Call<&TaskForDisplay::OnColorInvert>},
    {item::kMenuTims, "MenuTims", kList, kU8, 4, param::kMenuTims, &Call<&TaskForDisplay::OnMenuTims>},
    {item::kTransparent, "Transparent", kList, kU8, 2, param::kTransparent, &Call<&TaskForDisplay::OnTransparent>},
    {item::kBack, "Back", kBack, kU8, 0, kNone, &Call<&TaskForDisplay::OnBack>},
};

}  // namespace

std::unique_ptr<MenuBlock> MakeDisplayMenuBlock()
{
    auto block = std::make_unique<MenuBlock>();
    // Pages count from 0, so 1 stands for two pages, the same two that get a handler and a title
    // below.
    block->lastPage = 1;
    // The counts include the closing null: seven letters and the null make 8 here, nine characters
    // and the null make 10 in the titles.
    std::copy_n("Display", 8, block->name);
    for (MenuPageDef& page : std::span(block->pages).first(2))
        page.pageHandler = &Call<&TaskForDisplay::OnPage>;
    std::copy_n("DISPLAY-1", 10, block->pages[0].title);
    std::copy_n("DISPLAY-2", 10, block->pages[1].title);
    FillMenuItems(*block, kItems);
    return block;
}

void TaskForDisplay::OnType(KeyArg key)
{
    // The key has to be applied first, since Sync and RunHwCommand both work from the stored
    // value. With kApplyKey this sends the current type again.
    Menu().ApplyKey(key, display_item::kType);
    Sync();
    RunHwCommand(hw_cmd::kDisplayType, display_item::kType);
}

// Only the item changes here; the system state follows at the next Sync, which OnPage runs after a
// menu key.
void TaskForDisplay::OnGraticule(KeyArg key) { Menu().ApplyKey(key, display_item::kGraticule); }

void TaskForDisplay::FocusKnob(int32_t itemId)
{
    for (const int32_t knobItem : kKnobItems) {
        // The flags are read first and written back with one bit changed, so the item's other
        // flags survive.
        const uint64_t flags = Menu().GetItemFlags(knobItem);
        Menu().SetItemFlags(knobItem, knobItem == itemId ? flags | menu_flag::kKnobSelected
                                                         : flags & ~menu_flag::kKnobSelected);
    }
}

// Returns true whenever a value was written, even an unchanged one, so the callers pass it on.
// kApply gives a step of 0, which clamps the stored value and lets the caller send it out again.
bool TaskForDisplay::StepNumber(KeyArg key, int32_t itemId, int32_t min, int32_t max, bool single)
{
    // A count of 0 still moves by one. At value 99, a right turn with count 5 gives a step of 3,
    // and 102 is then clamped to 100.
    const int32_t size = single ? 1 : std::clamp<int32_t>(key.count, 1, kMaxKnobStep);
    int32_t step = 0;
    if (key.code == menu_key::kSelectRight)
        step = size;
    else if (key.code == menu_key::kSelectLeft)
        step = -size;
    else if (key.code != menu_key::kApply)
        return false;
    const int32_t value = std::clamp(ItemValue(itemId) + step, min, max);
    Menu().SetItemValue(itemId, static_cast<MenuValue>(value));
    return true;
}

void TaskForDisplay::OnGridBright(KeyArg key)
{
    if (key.code == kGridBrightKey)
        FocusKnob(display_item::kGridBright);
    else if (StepNumber(key, display_item::kGridBright, kBrightnessMin, kBrightnessMax, false))
        services_.drawer.SetGridBrightness(ItemValue(display_item::kGridBright));
}

// While Color is on, the new value is stored but does not reach the drawer. ApplyColor hands it
// over once Color is 0 again.
void TaskForDisplay::OnWaveBright(KeyArg key)
{
    if (key.code == kWaveBrightKey)
        FocusKnob(display_item::kWaveBright);
    else if (StepNumber(key, display_item::kWaveBright, kBrightnessMin, kBrightnessMax, false) &&
             ItemValue(display_item::kColor) == 0)
        services_.drawer.SetWaveBrightness(ItemValue(display_item::kWaveBright));
}

// Passes `single`, so each knob event moves the backlight by one, whatever its count.
void TaskForDisplay::OnBackLight(KeyArg key)
{
    if (key.code == kBackLightKey)
        FocusKnob(display_item::kBackLight);
    else if (StepNumber(key, display_item::kBackLight, kBacklightMin, kBacklightMax, true))
        services_.state.SetBacklight(ItemValue(display_item::kBackLight));
}

// The apply key adds a step of 0, so the stored level is clamped to 10..100 and handed to the
// system state again.
void TaskForDisplay::ApplyBacklight() { OnBackLight(KeyArg{menu_key::kApply, 1, 0}); }

void TaskForDisplay::OnPersist(KeyArg key)
{
    Menu().ApplyKey(key, display_item::kPersist);
    Sync();
    RunHwCommand(hw_cmd::kRefreshMode, display_item::kPersist);
}

void TaskForDisplay::OnColor(KeyArg key)
{
    Menu().ApplyKey(key, display_item::kColor);
    ApplyColor();
}

void TaskForDisplay::OnColorInvert(KeyArg key)
{
    Menu().ApplyKey(key, display_item::kColorInvert);
    ApplyColor();
}

// Color decides which of two settings the drawer gets: the trace palettes with the invert choice,
// or the plain waveform brightness. ColorInvert is greyed in the second case, as its value is not
// used there.
void TaskForDisplay::ApplyColor()
{
    const uint64_t flags = Menu().GetItemFlags(display_item::kColorInvert);
    if (ItemValue(display_item::kColor) != 0) {
        services_.drawer.LoadTracePalettes(ItemValue(display_item::kColorInvert));
        Menu().SetItemFlags(display_item::kColorInvert, flags & ~menu_flag::kGreyed);
    } else {
        // Brings back the brightness that OnWaveBright may have stored without drawing it while
        // Color was on.
        services_.drawer.SetWaveBrightness(ItemValue(display_item::kWaveBright));
        Menu().SetItemFlags(display_item::kColorInvert, flags | menu_flag::kGreyed);
    }
}

void TaskForDisplay::OnMenuTims(KeyArg key)
{
    Menu().ApplyKey(key, display_item::kMenuTims);
    services_.state.SetMenuTimeout(static_cast<int16_t>(ItemValue(display_item::kMenuTims)));
    services_.state.StampKeyTime();
}

void TaskForDisplay::OnTransparent(KeyArg key)
{
    Menu().ApplyKey(key, display_item::kTransparent);
    services_.state.SetMenuTransparent(ItemValue(display_item::kTransparent));
}

// SetPage takes an item id here: Color, item 7, is the row right after Next and opens the second
// page; Type, item 0, opens the first.
void TaskForDisplay::OnNext(KeyArg) { Menu().SetPage(display_item::kColor); }
void TaskForDisplay::OnBack(KeyArg) { Menu().SetPage(display_item::kType); }

void TaskForDisplay::OnPage(KeyArg key)
{
    if (key.code == kDisplayKey) {
        // With help active the key only asks for help on this page. The early return leaves the
        // shown page, the system state and the knob as they were.
        if ((services_.state.GetFuncActive() & function_flag::kHelp) != 0) {
            SendHelpRequest(services_.tasks, kDisplayKey);
            return;
        }
        services_.tasks.ShowTask(task_id::kDisplay, 0);
        Menu().SetPage(0);
    }
    // Reached for other codes too: OnMessage calls this after each menu key, and the GRID command
    // calls it with the apply key, just for these last two steps.
    Sync();
    services_.state.SetFKnobActive(Menu().HasKnobItem() ? 1 : 0);
}
