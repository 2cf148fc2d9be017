// The Horizontal page's static menu block: the user pages 0, 1 and 5 and the links and Back
// items of the service pages.

#include <algorithm>
#include <string_view>

#include "framework/menu/menu_item_rows.h"
#include "pages/horizontal/hori_page.h"

namespace {

namespace item = hori_item;

// Counted from 0 and inclusive, so the block has 18 pages. The literal item numbers in the table
// fit seven slots to a page: 56 / 7 = 8 stands under service page 8, and 95 / 7 = 13 under page
// 13. A new row's number therefore settles its page as well as its slot.
constexpr int kLastMenuPage = 17;
constexpr uint16_t kTimeBaseParam = 214;
constexpr uint16_t kZoomParam = 319;
constexpr uint16_t kHoldoffParam = 311;

constexpr uint64_t kList = 0x2000'0006;
// Contains the bit 0x20000, which ToggleFineStep takes out of the holdoff item in fine-step mode
// and puts back afterwards. A change of format here has to be made there too.
constexpr uint64_t kTimeNumber = 0x2002'0032;
// The page's only knob item, and numbers that become the knob's target by their soft key.
constexpr uint64_t kKnobNumber = 0x2000'4032;
// Equals the knob number with 0x8000 in place of 0x4000; the two target values differ from each
// other in the same way.
constexpr uint64_t kKnobHexNumber = 0x2000'8032;
// Lacks the bit 0x20 of the knob numbers: 0x4012 against 0x4032. Pages with several numbers, such
// as Coarse and Fine, use this form, while a page with a single number uses the knob form.
constexpr uint64_t kTargetNumber = 0x2000'4012;
constexpr uint64_t kTargetHexNumber = 0x2000'8012;
// Serves both for actions and for links to another page; the row's handler makes the difference.
constexpr uint64_t kButton = 0x1;
constexpr uint64_t kNext = menu_flag::kNextPageSlot;
constexpr uint64_t kBack = menu_flag::kReturnSlot;

// The table is a compile-time constant with no page object to bind, so each member handler is
// wrapped in a free function that looks the page up when the key arrives. With no page bound, the
// key is dropped.
template <void (TaskForHori::*Handler)(KeyArg)>
void Call(KeyArg key)
{
    if (TaskForHori* page = BoundHoriPage())
        (page->*Handler)(key);
}

// For a handler that serves several items.
template <void (TaskForHori::*Handler)(int32_t, KeyArg), int32_t Item>
void CallFor(KeyArg key)
{
    // The key does not carry the item number, so the template argument supplies it and each item
    // gets a function of its own. The number in a row's first column and the one in its template
    // argument have to match, or the handler works on another item.
    if (TaskForHori* page = BoundHoriPage())
        (page->*Handler)(Item, key);
}

// Used by the rows that lead to another page. No row names its target, so adding a link takes a
// row here and a target known to OnLink.
constexpr MenuHandler kLink = &Call<&TaskForHori::OnLink>;
// For lists whose value is looked up when it is needed. GuidanceStep, for example, reads Direction
// and Speed again at each step, so a new choice takes effect in a running guidance.
constexpr MenuHandler kStore = &Call<&TaskForHori::OnStoredList>;
// Rows with this entry have a label but no page code behind them: "SOFT PIC", "Adc Offset" and two
// rows of service page 12.
constexpr MenuHandler kNoAction = nullptr;
// Lists, buttons and links use one byte and plain numbers use kU32. HoldOff alone is kF64, because
// ApplyHoldoff puts the bits of a double into it.
constexpr uint32_t kU8 = menu_storage::kU8;
constexpr uint32_t kU32 = menu_storage::kU32;
// Only TimeBase, Type and HoldOff carry a parameter number; the other rows use this value.
constexpr uint16_t kNone = kItemNotStored;
// The number of options in a phase list, so its values run from 0 to 7. Rows that are not lists
// have 0 in this column.
constexpr uint32_t kAdcPhaseCodes = 8;
// A row's columns are item number, label, flags, storage type, option count, stored parameter and
// handler. "Split" on page 0 starts hidden, and MultiScopeOn and MultiScopeOff show and hide it.
// The two MultiScope rows share one handler, which tells them apart by the page being shown.
constexpr uint32_t kDriveCodes = 8;

// Items 5, 6 and 19 open the MultiScope page, the service pages and the guidance page.
constexpr MenuItemRow kItems[] = {
    {item::kTimeBase, "TimeBase", kList, kU8, 2, kTimeBaseParam, &Call<&TaskForHori::OnTimeBaseMode>},
    {item::kType, "Type", kList, kU8, 2, kZoomParam, &Call<&TaskForHori::OnZoom>},
    {item::kMultiScope, "MultiScope", kList, kU8, 2, kNone, &Call<&TaskForHori::OnMultiScope>},
    {item::kSplit, "Split", kList | menu_flag::kHidden, kU8, 2, kNone, &Call<&TaskForHori::OnSplit>},
    {item::kHoldoff, "HoldOff", kTimeNumber, menu_storage::kF64, 0, kHoldoffParam, &Call<&TaskForHori::OnHoldoff>},
    {item::kMultiScopeLink, "MultiScopeSet", kButton, kU8, 0, kNone, kLink},
    {item::kServiceLink, "More", kNext, kU8, 0, kNone, kLink},
    {item::kMultiScopeOnPage1, "MultiScope", kList, kU8, 2, kNone, &Call<&TaskForHori::OnMultiScope>},
    {item::kSplitOnPage1, "Split", kList, kU8, 2, kNone, &Call<&TaskForHori::OnSplit>},
    {item::kChConfig, "ChConfig", kButton, kU8, 0, kNone, &Call<&TaskForHori::OnChConfig>},
    {item::kRst, "RST", kButton, kU8, 0, kNone, &Call<&TaskForHori::OnRst>},
    {11, "Back", kBack, kU8, 0, kNone, kLink},
    // Service page 2.
    {14, "OpKeyRec", kButton, kU8, 0, kNone, kLink},
    {15, "Gain50MV", kButton, kU8, 0, kNone, kLink},
    {item::kStartTest, "StartTest", kList, kU8, 3, kNone, &Call<&TaskForHori::OnStartTest>},
    {17, "ADC", kButton, kU8, 0, kNone, kLink},
    {18, "Next", kNext, kU8, 0, kNone, kLink},
    {19, "Guide", kButton, kU8, 0, kNone, kLink},
    // Service page 3.
    {item::kSysRst, "Sys Rst", kButton, kU8, 0, kNone, &Call<&TaskForHori::OnSysRst>},
    {item::kMsgTest, "MsgTest", kKnobNumber, kU32, 0, kNone, &Call<&TaskForHori::OnMsgTest>},
    {item::kTemperature, "Temperature", kList, kU8, 2, kNone, &Call<&TaskForHori::OnTemperature>},
    {item::kDebugMsg, "DebugMsg", kList, kU8, 2, kNone, &Call<&TaskForHori::OnDebugMsg>},
    {25, "Next", kNext, kU8, 0, kNone, kLink},
    // Service page 4.
    {item::kPrintfKeo, "PrintfKEO", kList, kU8, 2, kNone, &Call<&TaskForHori::OnPrintfKeo>},
    {item::kTimeBaseMsg, "TimeBaseMsg", kList, kU8, 2, kNone, &Call<&TaskForHori::OnTimeBaseMsg>},
    {item::kSoftPic, "SOFT PIC", kButton, kU8, 0, kNone, kNoAction},
    {31, "DAC Adj", kButton, kU8, 0, kNone, kLink},
    {32, "Back", kBack, kU8, 0, kNone, kLink},
    // Guidance.
    {item::kDirection, "Direction", kList, kU8, 3, kNone, kStore},
    {item::kSpeed, "Speed", kList, kU8, 3, kNone, kStore},
    {item::kStart, "Start", kList, kU8, 2, kNone, &Call<&TaskForHori::OnGuidanceStart>},
    {39, "Back", kBack, kU8, 0, kNone, kLink},
    // Service page 6.
    {item::kGainAdj, "GainAdj", kButton, kU8, 0, kNone, &Call<&TaskForHori::OnGainAdj>},
    {item::kGainSource, "Source", kList, kU8, 2, kNone, kStore},
    {item::kCaliPhase, "Cali Phase", kButton, kU8, 0, kNone, &Call<&TaskForHori::OnCaliPhase>},
    {46, "Internal", kButton, kU8, 0, kNone, kLink},
    {48, "TOP", kBack, kU8, 0, kNone, kLink},
    // Service page 7.
    {item::kPll, "PLL", kButton, kU8, 0, kNone, &Call<&TaskForHori::OnPll>},
    {50, "Adc1 Phase", kButton, kU8, 0, kNone, kLink},
    {51, "Adc Gain", kButton, kU8, 0, kNone, kLink},
    {item::kCaliPhaseAdc, "Cali Phase", kButton, kU8, 0, kNone, &Call<&TaskForHori::OnCaliPhase>},
    {item::kAdcOffset, "Adc Offset", kButton, kU8, 0, kNone, kNoAction},
    {54, "Next", kNext, kU8, 0, kNone, kLink},
    // Service page 8.
    {56, "ADCInitPhase", kButton, kU8, 0, kNone, kLink},
    {item::kTest1, "TEST1", kKnobHexNumber, kU32, 0, kNone, &Call<&TaskForHori::OnTest1>},
    {item::kTest2, "TEST2", kList, kU8, 2, kNone, &Call<&TaskForHori::OnTest2>},
    {59, "Adj Test", kButton, kU8, 0, kNone, kLink},
    {60, "Back", kBack, kU8, 0, kNone, kLink},
    // Service page 9.
    {item::kCntClear, "CntClear", kButton, kU8, 0, kNone, &Call<&TaskForHori::OnCntClear>},
    {item::kTest4, "TEST4", kList, kU8, 2, kNone, &CallFor<&TaskForHori::OnChannelTest, item::kTest4>},
    {item::kTest5, "TEST5", kList, kU8, 2, kNone, &CallFor<&TaskForHori::OnChannelTest, item::kTest5>},
    {item::kTest6, "TEST6", kButton, kU8, 0, kNone, &Call<&TaskForHori::OnTest6>},
    {67, "Back", kBack, kU8, 0, kNone, kLink},
    // Service page 10.
    {item::kDataRes, "DataRes", kList, kU8, kDriveCodes, kNone, &CallFor<&TaskForHori::OnAdcDrive, item::kDataRes>},
    {item::kDataCurr, "DataCurr", kList, kU8, kDriveCodes, kNone, &CallFor<&TaskForHori::OnAdcDrive, item::kDataCurr>},
    {item::kClkRes, "ClkRes", kList, kU8, kDriveCodes, kNone, &CallFor<&TaskForHori::OnAdcDrive, item::kClkRes>},
    {item::kClkCur, "ClkCur", kList, kU8, kDriveCodes, kNone, &CallFor<&TaskForHori::OnAdcDrive, item::kClkCur>},
    {74, "Back", kBack, kU8, 0, kNone, kLink},
    // Service page 11.
    {item::kAdj36, "adj 0x36", kTargetHexNumber, kU32, 0, kNone, &CallFor<&TaskForHori::OnAdj, item::kAdj36>},
    {item::kAdj8c, "adj 0x8c", kTargetHexNumber, kU32, 0, kNone, &CallFor<&TaskForHori::OnAdj, item::kAdj8c>},
    {item::kAdjF4, "adj 0xf4", kTargetHexNumber, kU32, 0, kNone, &CallFor<&TaskForHori::OnAdj, item::kAdjF4>},
    {83, "Back", kBack, kU8, 0, kNone, kLink},
    // Service page 12, which no link reaches.
    {item::kAdcType, "adc type", kList, kU8, 2, kNone, kStore},
    {item::kRet, "ret", kButton, kU8, 0, kNone, kNoAction},
    {item::kTypeBack, "Back", kBack, kU8, 0, kNone, kNoAction},
    // Service page 13: key recording.
    {item::kOpKeyRec, "OpKeyRec", kList, kU8, 2, kNone, &Call<&TaskForHori::OnKeyRecord>},
    {item::kKeyPlay, "KeyPlay", kList, kU8, 2, kNone, &Call<&TaskForHori::OnKeyPlay>},
    {item::kFileSel, "FileSel", kKnobNumber, kU32, 0, kNone, &Call<&TaskForHori::OnFileSel>},
    {item::kFileMode, "FileMode", kList, kU8, 2, kNone, kStore},
    {95, "Back", kBack, kU8, 0, kNone, kLink},
    // Service page 14.
    {item::kInitPhase1, "ADC1", kList, kU8, kAdcPhaseCodes, kNone,
     &CallFor<&TaskForHori::OnInitPhase, item::kInitPhase1>},
    {item::kInitPhase2, "ADC2", kList, kU8, kAdcPhaseCodes, kNone,
     &CallFor<&TaskForHori::OnInitPhase, item::kInitPhase2>},
    {item::kAdcRst, "RST", kButton, kU8, 0, kNone, &Call<&TaskForHori::OnAdcRst>},
    {item::kReconfig, "Reconfig", kButton, kU8, 0, kNone, &Call<&TaskForHori::OnReconfig>},
    {102, "Back", kBack, kU8, 0, kNone, kLink},
    // Service page 15.
    {item::kDacChSel, "ChSel", kList, kU8, 4, kNone, kStore},
    {item::kDacCoarse, "Coarse", kTargetNumber, kU32, 0, kNone, &CallFor<&TaskForHori::OnDacValue, item::kDacCoarse>},
    {item::kDacFine, "Fine", kTargetNumber, kU32, 0, kNone, &CallFor<&TaskForHori::OnDacValue, item::kDacFine>},
    {item::kDacChRef, "ChRef", kTargetNumber, kU32, 0, kNone, &CallFor<&TaskForHori::OnDacValue, item::kDacChRef>},
    {item::kDacExt, "Ext Dac", kTargetNumber, kU32, 0, kNone, &CallFor<&TaskForHori::OnDacValue, item::kDacExt>},
    {item::kGate, "Gate", kTargetNumber, kU32, 0, kNone, &Call<&TaskForHori::OnGate>},
    // Service page 16.
    {item::kAdc1, "ADC1", kList, kU8, kAdcPhaseCodes, kNone, kStore},
    {item::kAdc1 + 1, "ADC2", kList, kU8, kAdcPhaseCodes, kNone, kStore},
    {item::kAdc1 + 2, "ADC3", kList, kU8, kAdcPhaseCodes, kNone, kStore},
    {item::kAdc4, "ADC4", kList, kU8, kAdcPhaseCodes, kNone, kStore},
    {item::kAdcSel, "AdcSel", kList, kU8, 2, kNone, kStore},
    {item::kVinp, "VINp", kList, kU8, 2, kNone, &Call<&TaskForHori::OnVinp>},
    {118, "Back", kBack, kU8, 0, kNone, kLink},
    // Service page 17.
    {item::kGainAdcSel, "ADC Sel", kList, kU8, 2, kNone, kStore},
    {item::kGainCoarse, "Coarse", kTargetNumber, kU32, 0, kNone, &CallFor<&TaskForHori::OnAdcGain, item::kGainCoarse>},
    {item::kGainFine, "Fine", kTargetNumber, kU32, 0, kNone, &CallFor<&TaskForHori::OnAdcGain, item::kGainFine>},
    {item::kLinkage, "Linkage", kList, kU8, 2, kNone, kStore},
    {123, "Back", kBack, kU8, 0, kNone, kLink},
};

}  // namespace

// The caller owns the block. It can be built before a page is bound, since the handlers look for
// the page only when they are called.
std::unique_ptr<MenuBlock> MakeHoriMenuBlock()
{
    auto block = std::make_unique<MenuBlock>();
    block->lastPage = kLastMenuPage;
    // Five characters are the four letters and the closing zero, so name needs room for at least
    // that many.
    std::copy_n("Hori", 5, block->name);
    // Each page gets the same entry handler, service page 12 included. The bound is inclusive;
    // stopping one earlier would leave page 17 without a handler.
    for (int page = 0; page <= kLastMenuPage; ++page)
        block->pages[static_cast<size_t>(page)].pageHandler = &Call<&TaskForHori::OnPageEntry>;
    // The whole array is passed without a row count, so a row added to the table needs no change
    // here.
    FillMenuItems(*block, kItems);
    return block;
}
