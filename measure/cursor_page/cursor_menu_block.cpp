// The Cursor page's static menu block: four menu pages, their items and flag words.

#include <algorithm>
#include <string_view>

#include "framework/menu/menu_block.h"
#include "framework/menu/menu_item_rows.h"
#include "measure/cursor_page/cursor_items.h"
#include "measure/cursor_page/cursor_page.h"

namespace {

namespace ci = cursor_item;
namespace opt = cursor_options;
namespace param = cursor_param;

// Describes the cursor menu as constant tables and builds a block from them for the page to own.
// Each item row joins an id, label, flag word, option count, parameter id and handler, while the
// page rows give titles and page words. The handlers are plain function pointers that look up the
// bound page when called, so the tables need no page object to exist. The page binds the built
// block in SetDefault and loads the menu file into it in Init.
constexpr uint64_t kList = 0x2000'0006;
constexpr uint64_t kSourceList = 0x2000'0406;
constexpr uint64_t kRadio = 0x2000'0801;
constexpr uint64_t kModeList = 0x2000'0002;
constexpr uint64_t kHiddenList = 0x2000'000A;
constexpr uint64_t kNext = menu_flag::kNextPageSlot;
constexpr uint64_t kReturn = menu_flag::kReturnSlot;
constexpr uint64_t kSpareSlot = 0x200'0000;

// Each member handler gets its own plain function, as a table of constants cannot carry an object
// pointer. A key that arrives while no page is bound is dropped.
template <void (TaskForCursor::*Handler)(KeyArg)>
void Call(KeyArg key)
{
    if (TaskForCursor* page = BoundCursorPage())
        (page->*Handler)(key);
}

// Items marked with this have no parameter id in their row. For the type buttons and "Source" the
// page reads and writes the store itself, under kYtType, kMsType and kSourceSelection.
constexpr uint16_t kNone = kItemNotStored;
constexpr uint32_t kU8 = menu_storage::kU8;
constexpr MenuHandler kEnableKey = &Call<&TaskForCursor::ApplyEnable>;
constexpr MenuHandler kTypeKey = &Call<&TaskForCursor::OnTypeKey>;
constexpr MenuHandler kScopeTypeKey = &Call<&TaskForCursor::OnScopeTypeKey>;
// Shared by "Mode" and "Mode-XY"; OnModeKey tells them apart by the display kind.
constexpr MenuHandler kModeKey = &Call<&TaskForCursor::OnModeKey>;

// The type buttons hold 1 in their low word while selected; "Source" keeps its selection in
// the high word and its current option in the low word.
constexpr MenuItemRow kItems[] = {
    {ci::kEnable, "Enable", kList, kU8, opt::kOnOff, param::kEnable, kEnableKey},
    {ci::kSource, "Source", kSourceList, kU8, opt::kSource, kNone, &Call<&TaskForCursor::OnSourceKey>},
    {ci::kTime, "Time", kRadio, kU8, 0, kNone, kTypeKey},
    {ci::kVoltage, "Voltage", kRadio, kU8, 0, kNone, kTypeKey},
    {ci::kScreen, "Screen", kRadio, kU8, 0, kNone, kTypeKey},
    {ci::kHoriUnit, "Hori-Unit", kList, kU8, opt::kUnit, kNone, &Call<&TaskForCursor::OnHoriUnit>},
    {ci::kNext, "Next", kNext, kU8, 0, kNone, &Call<&TaskForCursor::OnNext>},
    {ci::kMode, "Mode", kModeList, kU8, opt::kMode, kNone, kModeKey},
    {ci::kBack, "Back", kReturn, kU8, 0, kNone, &Call<&TaskForCursor::OnBack>},
    {ci::kEnableXy, "Enable-XY", kList, kU8, opt::kOnOff, param::kEnableXy, kEnableKey},
    {ci::kTypeXy, "Type-XY", kList, kU8, opt::kTypeXy, param::kTypeXy, &Call<&TaskForCursor::OnTypeXy>},
    {ci::kModeXy, "Mode-XY", kModeList, kU8, opt::kMode, param::kModeXy, kModeKey},
    {ci::kSourceXy, "Source-XY", kList, kU8, opt::kSourceXy, param::kSourceXy, &Call<&TaskForCursor::OnSourceXy>},
    {ci::kHoriUnitXy, "HoriUnit-XY", kHiddenList, kU8, opt::kUnit, param::kHoriUnitXy,
     &Call<&TaskForCursor::OnHoriUnitXy>},
    {ci::kXySpare, "", kSpareSlot, kU8, 0, kNone, nullptr},
    {ci::kMsEnable, "Enable", kList, kU8, opt::kOnOff, param::kEnable, kEnableKey},
    {ci::kMsSource, "Source", kSourceList, kU8, opt::kMsSource, kNone, &Call<&TaskForCursor::OnScopeSource>},
    {ci::kMsTime, "Voltage", kRadio, kU8, 0, kNone, kScopeTypeKey},
    {ci::kMsVoltage, "Time", kRadio, kU8, 0, kNone, kScopeTypeKey},
    {ci::kMsScreen, "Screen", kRadio, kU8, 0, kNone, kScopeTypeKey},
    {ci::kMsMode, "Mode", kModeList, kU8, opt::kMode, kNone, &Call<&TaskForCursor::OnScopeMode>},
    {ci::kMsSpare, "", kSpareSlot, kU8, 0, kNone, nullptr},
};

struct PageRow {
    std::string_view title;
    uint16_t pageWord;
};

// Indexed by page number, so the rows must stay in the order of cursor_menu_page. A missing row
// would still compile and leave an empty title.
constexpr PageRow kPages[cursor_menu_page::kLast + 1] = {
    {"CURSOR-YT", 0x0200},
    {"CURSOR-YT", 0x0201},
    {"CURSOR-XY", 0},
    {"CURSOR-YT-MS", 0},
};

// Copies no terminator and checks no length, so the target must be large enough and already zeroed
// if its reader expects a terminator.
void CopyText(std::string_view text, char* out) { std::copy(text.begin(), text.end(), out); }

}  // namespace

std::unique_ptr<MenuBlock> MakeCursorMenuBlock()
{
    auto block = std::make_unique<MenuBlock>();
    block->lastPage = cursor_menu_page::kLast;
    CopyText("Cursor", block->name);
    // lastPage is an index and not a count, hence the inclusive bound.
    for (int page = 0; page <= cursor_menu_page::kLast; ++page) {
        MenuPageDef& def = block->pages[static_cast<size_t>(page)];
        CopyText(kPages[page].title, def.title);
        def.pageWord = kPages[page].pageWord;
        def.pageHandler = &Call<&TaskForCursor::OnPageKey>;
    }
    FillMenuItems(*block, kItems);
    return block;
}
