// The Cursor page's static menu block: four menu pages, their items and flag words.

#include <algorithm>
#include <string_view>

#include "framework/menu/menu_block.h"
#include "measure/cursor_page/cursor_items.h"
#include "measure/cursor_page/cursor_page.h"

namespace {

namespace ci = cursor_item;
namespace opt = cursor_options;
namespace param = cursor_param;

constexpr uint64_t kList = 0x2000'0006;
constexpr uint64_t kSourceList = 0x2000'0406;
constexpr uint64_t kRadio = 0x2000'0801;
constexpr uint64_t kModeList = 0x2000'0002;
constexpr uint64_t kHiddenList = 0x2000'000A;
constexpr uint64_t kNext = menu_flag::kNextPageSlot;
constexpr uint64_t kReturn = menu_flag::kReturnSlot;
constexpr uint64_t kSpareSlot = 0x200'0000;

template <void (TaskForCursor::*Handler)(KeyArg)>
void Call(KeyArg key)
{
    if (TaskForCursor* page = BoundCursorPage())
        (page->*Handler)(key);
}

struct ItemRow {
    int32_t itemId;
    std::string_view label;
    uint64_t flags;
    uint32_t options;
    uint16_t param;
    MenuHandler handler;
};

constexpr uint16_t kNone = kItemNotStored;
constexpr MenuHandler kEnableKey = &Call<&TaskForCursor::ApplyEnable>;
constexpr MenuHandler kTypeKey = &Call<&TaskForCursor::OnTypeKey>;
constexpr MenuHandler kScopeTypeKey = &Call<&TaskForCursor::OnScopeTypeKey>;
constexpr MenuHandler kModeKey = &Call<&TaskForCursor::OnModeKey>;

// The type buttons hold 1 in their low word while selected; "Source" keeps its selection in
// the high word and its current option in the low word.
constexpr ItemRow kItems[] = {
    {ci::kEnable, "Enable", kList, opt::kOnOff, param::kEnable, kEnableKey},
    {ci::kSource, "Source", kSourceList, opt::kSource, kNone, &Call<&TaskForCursor::OnSourceKey>},
    {ci::kTime, "Time", kRadio, 0, kNone, kTypeKey},
    {ci::kVoltage, "Voltage", kRadio, 0, kNone, kTypeKey},
    {ci::kScreen, "Screen", kRadio, 0, kNone, kTypeKey},
    {ci::kHoriUnit, "Hori-Unit", kList, opt::kUnit, kNone, &Call<&TaskForCursor::OnHoriUnit>},
    {ci::kNext, "Next", kNext, 0, kNone, &Call<&TaskForCursor::OnNext>},
    {ci::kMode, "Mode", kModeList, opt::kMode, kNone, kModeKey},
    {ci::kBack, "Back", kReturn, 0, kNone, &Call<&TaskForCursor::OnBack>},
    {ci::kEnableXy, "Enable-XY", kList, opt::kOnOff, param::kEnableXy, kEnableKey},
    {ci::kTypeXy, "Type-XY", kList, opt::kTypeXy, param::kTypeXy, &Call<&TaskForCursor::OnTypeXy>},
    {ci::kModeXy, "Mode-XY", kModeList, opt::kMode, param::kModeXy, kModeKey},
    {ci::kSourceXy, "Source-XY", kList, opt::kSourceXy, param::kSourceXy, &Call<&TaskForCursor::OnSourceXy>},
    {ci::kHoriUnitXy, "HoriUnit-XY", kHiddenList, opt::kUnit, param::kHoriUnitXy,
     &Call<&TaskForCursor::OnHoriUnitXy>},
    {ci::kXySpare, "", kSpareSlot, 0, kNone, nullptr},
    {ci::kMsEnable, "Enable", kList, opt::kOnOff, param::kEnable, kEnableKey},
    {ci::kMsSource, "Source", kSourceList, opt::kMsSource, kNone, &Call<&TaskForCursor::OnScopeSource>},
    {ci::kMsTime, "Voltage", kRadio, 0, kNone, kScopeTypeKey},
    {ci::kMsVoltage, "Time", kRadio, 0, kNone, kScopeTypeKey},
    {ci::kMsScreen, "Screen", kRadio, 0, kNone, kScopeTypeKey},
    {ci::kMsMode, "Mode", kModeList, opt::kMode, kNone, &Call<&TaskForCursor::OnScopeMode>},
    {ci::kMsSpare, "", kSpareSlot, 0, kNone, nullptr},
};

struct PageRow {
    std::string_view title;
    uint16_t pageWord;
};

constexpr PageRow kPages[cursor_menu_page::kLast + 1] = {
    {"CURSOR-YT", 0x0200},
    {"CURSOR-YT", 0x0201},
    {"CURSOR-XY", 0},
    {"CURSOR-YT-MS", 0},
};

void CopyText(std::string_view text, char* out) { std::copy(text.begin(), text.end(), out); }

}  // namespace

std::unique_ptr<MenuBlock> MakeCursorMenuBlock()
{
    auto block = std::make_unique<MenuBlock>();
    block->lastPage = cursor_menu_page::kLast;
    CopyText("Cursor", block->name);
    for (int page = 0; page <= cursor_menu_page::kLast; ++page) {
        MenuPageDef& def = block->pages[static_cast<size_t>(page)];
        CopyText(kPages[page].title, def.title);
        def.pageWord = kPages[page].pageWord;
        def.pageHandler = &Call<&TaskForCursor::OnPageKey>;
    }
    for (const ItemRow& row : kItems) {
        MenuItemDef& def = block->pages[static_cast<size_t>(row.itemId / kItemsPerMenuPage)]
                               .items[static_cast<size_t>(row.itemId % kItemsPerMenuPage)];
        CopyText(row.label, def.label);
        def.flags = row.flags;
        def.storageType = menu_storage::kU8;
        def.optionCount = row.options;
        def.paramId = row.param;
        def.handler = row.handler;
    }
    return block;
}
