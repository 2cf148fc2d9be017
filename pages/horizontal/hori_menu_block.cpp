// The Horizontal page's static menu block: the user pages 0, 1 and 5 and the links and Back
// items of the service pages.

#include <algorithm>
#include <string_view>

#include "pages/horizontal/hori_page.h"

namespace {

namespace item = hori_item;

constexpr int kLastMenuPage = 17;
constexpr uint16_t kTimeBaseParam = 214;
constexpr uint16_t kZoomParam = 319;
constexpr uint16_t kHoldoffParam = 311;

constexpr uint64_t kList = 0x2000'0006;
constexpr uint64_t kTimeNumber = 0x2002'0032;
constexpr uint64_t kButton = 0x1;
constexpr uint64_t kNext = menu_flag::kNextPageSlot;
constexpr uint64_t kBack = menu_flag::kReturnSlot;

template <void (TaskForHori::*Handler)(KeyArg)>
void Call(KeyArg key)
{
    if (TaskForHori* page = BoundHoriPage())
        (page->*Handler)(key);
}

struct ItemRow {
    int32_t itemId;
    std::string_view label;
    uint64_t flags;
    uint32_t storage;
    uint32_t options;
    uint16_t param;
    MenuHandler handler;
};

constexpr MenuHandler kLink = &Call<&TaskForHori::OnLink>;

// Items 5, 6 and 19 open the MultiScope page, the service pages and the guidance page.
constexpr ItemRow kItems[] = {
    {item::kTimeBase, "TimeBase", kList, menu_storage::kU8, 2, kTimeBaseParam, &Call<&TaskForHori::OnTimeBaseMode>},
    {item::kType, "Type", kList, menu_storage::kU8, 2, kZoomParam, &Call<&TaskForHori::OnZoom>},
    {item::kMultiScope, "MultiScope", kList, menu_storage::kU8, 2, kItemNotStored, &Call<&TaskForHori::OnMultiScope>},
    {item::kSplit, "Split", kList | menu_flag::kHidden, menu_storage::kU8, 2, kItemNotStored,
     &Call<&TaskForHori::OnSplit>},
    {item::kHoldoff, "HoldOff", kTimeNumber, menu_storage::kF64, 0, kHoldoffParam, &Call<&TaskForHori::OnHoldoff>},
    {item::kMultiScopeLink, "MultiScopeSet", kButton, menu_storage::kU8, 0, kItemNotStored, kLink},
    {item::kServiceLink, "More", kNext, menu_storage::kU8, 0, kItemNotStored, kLink},
    {item::kMultiScopeOnPage1, "MultiScope", kList, menu_storage::kU8, 2, kItemNotStored,
     &Call<&TaskForHori::OnMultiScope>},
    {item::kSplitOnPage1, "Split", kList, menu_storage::kU8, 2, kItemNotStored, &Call<&TaskForHori::OnSplit>},
    {item::kChConfig, "ChConfig", kButton, menu_storage::kU8, 0, kItemNotStored, &Call<&TaskForHori::OnChConfig>},
    {item::kRst, "RST", kButton, menu_storage::kU8, 0, kItemNotStored, &Call<&TaskForHori::OnRst>},
    {11, "Back", kBack, menu_storage::kU8, 0, kItemNotStored, kLink},
    {14, "OpKeyRec", kButton, menu_storage::kU8, 0, kItemNotStored, kLink},
    {15, "Gain50MV", kButton, menu_storage::kU8, 0, kItemNotStored, kLink},
    {item::kStartTest, "StartTest", kList, menu_storage::kU8, 3, kItemNotStored, &Call<&TaskForHori::OnStartTest>},
    {17, "ADC", kButton, menu_storage::kU8, 0, kItemNotStored, kLink},
    {18, "Next", kNext, menu_storage::kU8, 0, kItemNotStored, kLink},
    {19, "Guide", kButton, menu_storage::kU8, 0, kItemNotStored, kLink},
    {item::kDebugMsg, "DebugMsg", kList, menu_storage::kU8, 2, kItemNotStored, &Call<&TaskForHori::OnDebugMsg>},
    {25, "Next", kNext, menu_storage::kU8, 0, kItemNotStored, kLink},
    {31, "DAC Adj", kButton, menu_storage::kU8, 0, kItemNotStored, kLink},
    {32, "Back", kBack, menu_storage::kU8, 0, kItemNotStored, kLink},
    {item::kDirection, "Direction", kList, menu_storage::kU8, 3, kItemNotStored,
     &Call<&TaskForHori::OnGuidanceSetting>},
    {item::kSpeed, "Speed", kList, menu_storage::kU8, 3, kItemNotStored, &Call<&TaskForHori::OnGuidanceSetting>},
    {item::kStart, "Start", kList, menu_storage::kU8, 2, kItemNotStored, &Call<&TaskForHori::OnGuidanceStart>},
    {39, "Back", kBack, menu_storage::kU8, 0, kItemNotStored, kLink},
    {46, "Internal", kButton, menu_storage::kU8, 0, kItemNotStored, kLink},
    {48, "TOP", kBack, menu_storage::kU8, 0, kItemNotStored, kLink},
    {50, "Adc1 Phase", kButton, menu_storage::kU8, 0, kItemNotStored, kLink},
    {51, "Adc Gain", kButton, menu_storage::kU8, 0, kItemNotStored, kLink},
    {54, "Next", kNext, menu_storage::kU8, 0, kItemNotStored, kLink},
    {56, "ADCInitPhase", kButton, menu_storage::kU8, 0, kItemNotStored, kLink},
    {59, "Adj Test", kButton, menu_storage::kU8, 0, kItemNotStored, kLink},
    {60, "Back", kBack, menu_storage::kU8, 0, kItemNotStored, kLink},
    {67, "Back", kBack, menu_storage::kU8, 0, kItemNotStored, kLink},
    {74, "Back", kBack, menu_storage::kU8, 0, kItemNotStored, kLink},
    {83, "Back", kBack, menu_storage::kU8, 0, kItemNotStored, kLink},
    {95, "Back", kBack, menu_storage::kU8, 0, kItemNotStored, kLink},
    {102, "Back", kBack, menu_storage::kU8, 0, kItemNotStored, kLink},
    {118, "Back", kBack, menu_storage::kU8, 0, kItemNotStored, kLink},
    {123, "Back", kBack, menu_storage::kU8, 0, kItemNotStored, kLink},
};

}  // namespace

std::unique_ptr<MenuBlock> MakeHoriMenuBlock()
{
    auto block = std::make_unique<MenuBlock>();
    block->lastPage = kLastMenuPage;
    std::copy_n("Hori", 5, block->name);
    for (int page = 0; page <= kLastMenuPage; ++page)
        block->pages[static_cast<size_t>(page)].pageHandler = &Call<&TaskForHori::OnPageEntry>;
    for (const ItemRow& row : kItems) {
        MenuItemDef& def = block->pages[static_cast<size_t>(row.itemId / kItemsPerMenuPage)]
                               .items[static_cast<size_t>(row.itemId % kItemsPerMenuPage)];
        def = MenuItemDef{};
        std::copy(row.label.begin(), row.label.end(), def.label);
        def.flags = row.flags;
        def.storageType = row.storage;
        def.optionCount = row.options;
        def.paramId = row.param;
        def.handler = row.handler;
    }
    return block;
}
