// The Measure page's static menu block: eight menu pages, their items and flag words.

#include <algorithm>
#include <string_view>

#include "framework/menu/menu_block.h"
#include "framework/menu/menu_item_rows.h"
#include "measure/page/measure_page.h"

namespace {

namespace mi = measure_item;
namespace opt = measure_options;

// Builds the page's menu block from two constant tables, one row per item and one row per page. An
// item row ties an index to its label, flag word, storage width, option count, parameter id and
// handler. MakeMeasureMenuBlock writes titles, page words and page handlers, then passes the item
// table to FillMenuItems. The handlers are plain functions that the Call template makes from
// TaskForMeasure methods, and they look up the bound page at each key. The flag words here are
// start values, which the key handlers later change bit by bit.
constexpr uint64_t kList = 0x2000'0006;
constexpr uint64_t kSubPage = 0x101;
constexpr uint64_t kNext = menu_flag::kNextPageSlot;
constexpr uint64_t kReturn = menu_flag::kReturnSlot;
constexpr uint64_t kSubmenu = 0x6000'0001;
constexpr uint64_t kButton = 0x1;
// This is kList plus bit 0x08, the bit the DVM handlers use as disabled: 0x6 | 0x8 = 0xE. When
// therefore starts disabled until OnAlarmOnOff clears the bit.
constexpr uint64_t kWhenFlags = 0x2000'000E;
// Bit 0x08 is set here too (0x5E = 0x40 + 0x10 + 0x08 + 0x06), so both limits start disabled and
// StepLimit ignores them until OnWhen enables one.
constexpr uint64_t kLimitFlags = 0x2000'105E;
// Equals kWindowLimit plus the knob target bit 0x20 (0x4016 + 0x20 = 0x4036), so HoriLimit L is
// the limit the knob moves before a soft key has chosen another.
constexpr uint64_t kFirstWindowLimit = 0x2000'4036;
constexpr uint64_t kWindowLimit = 0x2000'4016;
// Contains the lock bit 0x80 (0x92 = 0x80 + 0x10 + 0x02), so the three threshold rows ignore keys
// until OnThresholds unlocks them.
constexpr uint64_t kThresholdValue = 0x2001'0092;
constexpr uint64_t kClearRow = 0x81;
constexpr uint64_t kSpareSlot = 0x200'0000;

constexpr uint16_t kMasterParam = 0xDC;
constexpr uint16_t kSlaveParam = 0xDD;
constexpr uint16_t kIndicatorSelParam = 0xDF;
constexpr uint16_t kIndicatorParam = 0xE0;
constexpr uint16_t kDvmParam = 0xE1;
constexpr uint16_t kDvmSourceParam = 0xE2;
constexpr uint16_t kDvmModeParam = 0xE3;
constexpr uint16_t kUserOnOffParam = 0xE4;

// Each method gives its own plain function, so a table row needs no object pointer and the whole
// table can be constexpr.
template <void (TaskForMeasure::*Handler)(KeyArg)>
void Call(KeyArg key)
{
    // Without a bound page the key is dropped.
    if (TaskForMeasure* page = BoundMeasurePage())
        (page->*Handler)(key);
}

// These handlers serve several rows each. A handler such as OnPageLink gets only the key, so it
// asks KeyToItem which row was pressed.
constexpr MenuHandler kLink = &Call<&TaskForMeasure::OnPageLink>;
constexpr MenuHandler kWindowLimitKey = &Call<&TaskForMeasure::OnWindowLimit>;
constexpr MenuHandler kThresholdKey = &Call<&TaskForMeasure::OnThresholdValue>;
constexpr MenuHandler kClearKey = &Call<&TaskForMeasure::OnClearPara>;
constexpr uint32_t kU8 = menu_storage::kU8;
constexpr uint32_t kU32 = menu_storage::kU32;
constexpr uint16_t kNone = kItemNotStored;

// The index fixes the place of a row: 0x17 = 23 = 3 × 7 + 2 is slot 2 of page 3. Slots without a
// row are left out, such as index 5. Rows that offer a choice carry their option count, the others
// 0. The window limits need kU32 because OnWindowLimit keeps the limit in the low 16 bits and
// preserves the high 16.
constexpr MenuItemRow kItems[] = {
    {mi::kMasterSrc, "MasterSrc", kList, kU8, opt::kSource, kMasterParam, &Call<&TaskForMeasure::OnMasterSrc>},
    {mi::kSlaveSrc, "SlaveSrc", kList, kU8, opt::kSource, kSlaveParam, &Call<&TaskForMeasure::OnSlaveSrc>},
    {mi::kAllPara, "All Para", kList, kU8, opt::kOnOff, kNone, &Call<&TaskForMeasure::OnAllPara>},
    {mi::kUserDef, "User Def", kSubPage, kU8, 0, kNone, &Call<&TaskForMeasure::OnUserDef>},
    {mi::kStatistic, "Statistic", kList, kU8, opt::kOnOff, kNone, &Call<&TaskForMeasure::OnStatistic>},
    {mi::kNext, "Next", kNext, kU8, 0, kNone, kLink},
    {mi::kIndicator, "Indicator", kList, kU8, opt::kOnOff, kIndicatorParam, &Call<&TaskForMeasure::OnIndicator>},
    {mi::kIndicatorSel, "IndicatorSel", kList, kU8, opt::kIndicatorSel, kIndicatorSelParam,
     &Call<&TaskForMeasure::OnIndicatorSel>},
    {mi::kThresholdsPage, "Thresholds", kSubPage, kU8, 0, kNone, kLink},
    {mi::kWindow, "Window", kList, kU8, opt::kOnOff, kNone, &Call<&TaskForMeasure::OnWindow>},
    {mi::kMeasure2Back, "Back", kReturn, kU8, 0, kNone, kLink},
    {mi::kDvm, "DVM", kList, kU8, opt::kOnOff, kDvmParam, &Call<&TaskForMeasure::OnDvm>},
    {mi::kDvmSource, "Source", kList, kU8, opt::kDvmSource, kDvmSourceParam, &Call<&TaskForMeasure::OnDvmSource>},
    {mi::kDvmMode, "Mode", kList, kU8, opt::kDvmMode, kDvmModeParam, &Call<&TaskForMeasure::OnDvmMode>},
    {mi::kLimits, "Limits", kSubmenu, kU8, 0, kNone, &Call<&TaskForMeasure::OnLimits>},
    {mi::kDvmBack, "Back", kReturn, kU8, 0, kNone, &Call<&TaskForMeasure::OnDvmBack>},
    {mi::kAlarmOnOff, "OnOff", kList, kU8, opt::kOnOff, kNone, &Call<&TaskForMeasure::OnAlarmOnOff>},
    {mi::kWhen, "When", kWhenFlags, kU8, opt::kWhen, kNone, &Call<&TaskForMeasure::OnWhen>},
    {mi::kLowerLim, "LowerLim", kLimitFlags, kU8, 0, kNone, &Call<&TaskForMeasure::OnLowerLim>},
    {mi::kUpperLim, "UpperLim", kLimitFlags, kU8, 0, kNone, &Call<&TaskForMeasure::OnUpperLim>},
    {mi::kDvm2Spare, "", kSpareSlot, kU8, 0, kNone, nullptr},
    {mi::kHistogram, "Histogram", kList, kU8, opt::kHistogram, kNone, &Call<&TaskForMeasure::OnHistogram>},
    {mi::kHistogramSource, "Source", kList, kU8, opt::kHistogramSource, kNone,
     &Call<&TaskForMeasure::OnHistogramSource>},
    {mi::kAreaSet, "Area Set", kButton, kU8, 0, kNone, kLink},
    {mi::kHistogramBack, "Back", kButton, kU8, 0, kNone, kLink},
    {mi::kHoriLimitL, "HoriLimit L", kFirstWindowLimit, kU32, 0, kNone, kWindowLimitKey},
    {mi::kHoriLimitR, "HoriLimit R", kWindowLimit, kU32, 0, kNone, kWindowLimitKey},
    {mi::kVertLimitT, "VertLimit T", kWindowLimit, kU32, 0, kNone, kWindowLimitKey},
    {mi::kVertLimitB, "VertLimit B", kWindowLimit, kU32, 0, kNone, kWindowLimitKey},
    {mi::kHoriBack, "Back", kButton, kU8, 0, kNone, kLink},
    {mi::kClearPara1, "ClearPara1", kClearRow, kU8, 0, kNone, kClearKey},
    {mi::kClearPara1 + 1, "ClearPara2", kClearRow, kU8, 0, kNone, kClearKey},
    {mi::kClearPara1 + 2, "ClearPara3", kClearRow, kU8, 0, kNone, kClearKey},
    {mi::kClearPara1 + 3, "ClearPara4", kClearRow, kU8, 0, kNone, kClearKey},
    {mi::kClearPara1 + 4, "ClearPara5", kClearRow, kU8, 0, kNone, kClearKey},
    {mi::kUserOnOff, "OnOff", kList, kU8, opt::kOnOff, kUserOnOffParam, &Call<&TaskForMeasure::OnUserOnOff>},
    {mi::kClearExit, "Exit", kReturn, kU8, 0, kNone, &Call<&TaskForMeasure::OnClearExit>},
    {mi::kThresholds, "Thresholds", kList, kU8, opt::kOnOff, kNone, &Call<&TaskForMeasure::OnThresholds>},
    {mi::kThresholdSource, "Source", kList, kU8, opt::kSource, kNone, &Call<&TaskForMeasure::OnThresholdSource>},
    {mi::kLower, "Lower", kThresholdValue, kU8, 0, kNone, kThresholdKey},
    {mi::kMiddle, "Middle", kThresholdValue, kU8, 0, kNone, kThresholdKey},
    {mi::kUpper, "Upper", kThresholdValue, kU8, 0, kNone, kThresholdKey},
    {mi::kThresholdsExit, "Exit", kReturn, kU8, 0, kNone, kLink},
};

struct PageRow {
    std::string_view title;
    uint16_t pageWord;
};

// The order must follow the measure_page numbers, since the page number is the array index. With
// fewer rows than kLast + 1 the rest would compile as pages with an empty title.
constexpr PageRow kPages[measure_page::kLast + 1] = {
    {"MEASURE-1", 0x0200}, {"MEASURE-2", 0x0201}, {"DVM-1", 0x0200}, {"DVM-2", 0x0201},
    {"Histogram", 0},      {"Hori", 0},           {"Clear", 0},      {"Thresholds", 0},
};

// Writes no terminator and checks no length, so the destination must be large enough and already
// filled with zeros where a terminated text is expected.
void CopyText(std::string_view text, char* out) { std::copy(text.begin(), text.end(), out); }

}  // namespace

// The caller owns the block returned. Pages are filled for 0 to kLast inclusive, which is eight
// passes.
std::unique_ptr<MenuBlock> MakeMeasureMenuBlock()
{
    auto block = std::make_unique<MenuBlock>();
    block->lastPage = measure_page::kLast;
    CopyText("Measure", block->name);
    for (int page = 0; page <= measure_page::kLast; ++page) {
        MenuPageDef& def = block->pages[static_cast<size_t>(page)];
        CopyText(kPages[page].title, def.title);
        def.pageWord = kPages[page].pageWord;
        // MEASURE-1 gets no page handler here; the other seven pages share PageKeyHook.
        if (page != measure_page::kMeasure1)
            def.pageHandler = &Call<&TaskForMeasure::PageKeyHook>;
    }
    FillMenuItems(*block, kItems);
    return block;
}
