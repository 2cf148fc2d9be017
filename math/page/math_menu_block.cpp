// The Math page's static menu block: 22 menu pages, items 0..153.

#include <algorithm>
#include <string_view>

#include "framework/menu/menu_block.h"
#include "framework/menu/menu_item_rows.h"
#include "math/page/math_page.h"

namespace {

namespace item = math_item;

// Index of the last page rather than a count: 22 pages give 21. That is why the loop in
// MakeMathMenuBlock runs with <=.
constexpr int kLastMenuPage = kMathMenuPages - 1;
// All six Type rows name this one parameter, so whichever page changes the mode, the same stored
// value is meant. A new Type row has to use it too, or its page would keep a mode of its own.
constexpr uint16_t kTypeParam = 283;
constexpr uint16_t kFilterTypeParam = 300;
// The lower limit is a four-byte value at 305, which takes 305 to 308, so the upper limit can
// start no earlier than 309. Widening or moving either one means checking its neighbours.
constexpr uint16_t kLowerLimitParam = 305;
constexpr uint16_t kUpperLimitParam = 309;

constexpr uint64_t kList = 0x2000'0006;
// Carries the knob-selected bit, which kLevel below strips out while leaving the other bits alone.
// A number row therefore takes the knob at once, and a level row waits for its soft key.
constexpr uint64_t kNumber = 0x2000'4032;
// Knob items that become the knob's target only by their soft key.
constexpr uint64_t kLevel = kNumber & ~menu_flag::kKnobSelected;
constexpr uint64_t kButton = 0x1;
// A button that also takes the knob.
constexpr uint64_t kKnobButton = kButton | menu_flag::kKnobActive | menu_flag::kKnobSelected;
// The flag and the label are independent. Items 27, 69, 76 and 139 read "Back" yet carry this
// flag, while the other Back rows carry kBack, so choose by flag and not by text.
constexpr uint64_t kNext = menu_flag::kNextPageSlot;
constexpr uint64_t kBack = menu_flag::kReturnSlot;

// Turns a member function into a plain function whose address can sit in a constexpr table,
// because no object is stored with it. The page is looked up again at each key, and the key is
// dropped when no page is bound.
template <void (TaskForMath::*Handler)(KeyArg)>
void Call(KeyArg key)
{
    if (TaskForMath* page = BoundMathPage())
        (page->*Handler)(key);
}

constexpr uint32_t kU8 = menu_storage::kU8;
constexpr uint32_t kI16 = menu_storage::kI16;
constexpr uint32_t kU32 = menu_storage::kU32;
// Marks a row that has no parameter behind it. Such rows still name a storage width, so the width
// alone doesn't show that an item is stored.
constexpr uint16_t kNone = kItemNotStored;

// The four handlers named here serve many rows each. They receive only the key, not the item, so a
// handler that needs the item has to work it out from the page or the open popup, as KeyItem does.
constexpr MenuHandler kType = &Call<&TaskForMath::OnType>;
constexpr MenuHandler kLink = &Call<&TaskForMath::OnLink>;
constexpr MenuHandler kFft = &Call<&TaskForMath::OnFftItem>;
constexpr MenuHandler kFormula = &Call<&TaskForMath::OnFormulaItem>;

// Columns are item number, label, flags, value width, option count, parameter and handler. With
// seven items to a page, the number also fixes the place: 51 is 7 * 7 + 2, the third slot of page
// 7, and 20 is the last slot of page 2. Renumbering a row therefore moves it on screen. Numbers
// left out, such as 25 and 26, are slots without a row. Buttons, page links and number rows have
// an option count of 0, since there is no list to step through.
constexpr MenuItemRow kItems[] = {
    {item::kType, "Type", kList, kU8, math_mode::kCount, kTypeParam, kType},
    {item::kSource1, "Source1", kList, kU8, 2, kNone, &Call<&TaskForMath::OnMathSource>},
    {item::kOperator, "Operator", kList, kU8, 4, kNone, &Call<&TaskForMath::OnOperator>},
    {item::kSource2, "Source2", kList, kU8, 2, kNone, &Call<&TaskForMath::OnMathSource>},

    {7, "Type", kList, kU8, math_mode::kCount, kTypeParam, kType},
    {item::kParaSet, "ParaSet", kButton, kU8, 0, kNone, kFft},
    {9, "FreqSel", kButton, kU8, 0, kNone, kLink},
    {10, "DetectionMode", kButton, kU8, 0, kNone, kLink},
    {11, "Mark", kButton, kU8, 0, kNone, kLink},
    {12, "UserPreset", kButton, kU8, 0, kNone, kFft},

    {item::kFftType, "Type", kList, kU8, math_mode::kCount, kTypeParam, kType},
    {item::kFftSource, "Source", kList, kU8, 2, kNone, kFft},
    {16, "Window", kList, kU8, 5, kNone, kFft},
    {17, "Vertical", kList, kU8, 2, kNone, kFft},
    {18, "Points", kList, kU8, 8, kNone, kFft},
    {19, "DisplayMode", kButton, kU8, 0, kNone, kLink},
    {20, "Next", kNext, kU8, 0, kNone, kLink},

    {21, "FreqSel", kButton, kU8, 0, kNone, kLink},
    {22, "DetectionMode", kButton, kU8, 0, kNone, kLink},
    {23, "Mark", kButton, kU8, 0, kNone, kLink},
    {24, "UserPreSets", kButton, kU8, 0, kNone, kFft},
    {27, "Back", kNext, kU8, 0, kNone, kLink},

    {28, "RealTime", kList, kU8, 4, kNone, kFft},
    {29, "Average", kList, kU8, 5, kNone, kFft},
    {item::kAverageCount, "AverageSel", kNumber, kU32, 0, kNone, kFft},
    {31, "MaxHold", kList, kU8, 5, kNone, kFft},
    {32, "MinHold", kList, kU8, 5, kNone, kFft},
    {33, "ResetTrack", kButton, kU8, 0, kNone, kFft},
    {34, "Back", kBack, kU8, 0, kNone, kLink},

    {item::kMarkType, "Type", kList, kU8, 4, kNone, kFft},
    {41, "Back", kBack, kU8, 0, kNone, kLink},
    {42, "Type", kList, kU8, 4, kNone, kFft},
    {43, "Mark Src", kList, kU8, 4, kNone, kFft},
    {item::kMarkPoints, "Mark Points", kNumber, kU8, 0, kNone, &Call<&TaskForMath::OnMarkPoints>},
    {45, "Mark List", kList, kU8, 2, kNone, kFft},
    {48, "Back", kBack, kU8, 0, kNone, kLink},
    {49, "Type", kList, kU8, 4, kNone, kFft},
    {50, "Mark Src", kList, kU8, 4, kNone, kFft},
    {51, "ThreShold", kNumber, kI16, 0, kNone, kFft},
    {52, "Mark List", kList, kU8, 2, kNone, kFft},
    {55, "Back", kBack, kU8, 0, kNone, kLink},
    {56, "Type", kList, kU8, 4, kNone, kFft},
    {57, "Mark Src", kList, kU8, 4, kNone, kFft},
    {58, "SetToPeak", kKnobButton, kU8, 0, kNone, &Call<&TaskForMath::OnSetToPeak>},
    {59, "NextPeak", kButton, kU8, 0, kNone, &Call<&TaskForMath::OnNextPeak>},
    {62, "Back", kBack, kU8, 0, kNone, kLink},

    {63, "UserPreSets", kButton, kU8, 0, kNone, kFft},
    {69, "Back", kNext, kU8, 0, kNone, kLink},

    {70, "Enable", kList, kU8, 2, kNone, kFft},
    {71, "Traces", kButton, kU8, 0, kNone, kLink},
    {72, "Detection", kButton, kU8, 0, kNone, kLink},
    {73, "Mark", kButton, kU8, 0, kNone, kLink},
    {76, "Back", kNext, kU8, 0, kNone, kLink},

    {item::kModeSel, "Mode Sel", kList, kU8, 5, kNone, &Call<&TaskForMath::OnFftModeSel>},
    {item::kSliceSel, "Slice Sel", kNumber, kU8, 0, kNone, &Call<&TaskForMath::OnSliceSel>},
    {83, "Back", kBack, kU8, 0, kNone, kLink},

    {item::kFreqSel, "FreqSel", kList, kU8, 2, kNone, kFft},
    {item::kStartFreq, "Start Freq", kNumber, kU32, 0, kNone, &Call<&TaskForMath::OnStartFreq>},
    {item::kEndFreq, "End Freq", kNumber, kU32, 0, kNone, &Call<&TaskForMath::OnEndFreq>},
    {87, "Tracking", kList, kU8, 2, kNone, kFft},
    {90, "Back", kBack, kU8, 0, kNone, kLink},

    {91, "FreqSel", kList, kU8, 2, kNone, kFft},
    {item::kCentreFreq, "Center Freq", kNumber, kU32, 0, kNone, &Call<&TaskForMath::OnCentreFreq>},
    {item::kBandwidth, "Bw", kNumber, kU32, 0, kNone, &Call<&TaskForMath::OnBandwidth>},
    {97, "Back", kBack, kU8, 0, kNone, kLink},

    {98, "Average", kList, kU8, 10, kNone, kFft},
    {99, "Max Hold", kList, kU8, 2, kNone, kFft},
    {100, "Min Hold", kList, kU8, 2, kNone, kFft},
    {101, "Reset Traces", kButton, kU8, 0, kNone, kFft},
    {104, "Back", kBack, kU8, 0, kNone, kLink},

    {105, "Real Time", kList, kU8, 4, kNone, kFft},
    {106, "Average", kList, kU8, 5, kNone, kFft},
    {107, "Max Hold", kList, kU8, 5, kNone, kFft},
    {108, "Min Hold", kList, kU8, 5, kNone, kFft},
    {111, "Back", kBack, kU8, 0, kNone, kLink},

    {112, "Enable", kList, kU8, 2, kNone, kFft},
    {113, "MarkType", kList, kU8, 4, kNone, kFft},
    {114, "SetToPeak", kButton, kU8, 0, kNone, kFft},
    {115, "SetToMin", kButton, kU8, 0, kNone, kFft},
    {118, "Next", kNext, kU8, 0, kNone, kLink},

    {119, "ManuSelect", kList, kU8, 2, kNone, kFft},
    {item::kManualSelect, "PREVIOUS", kButton, kU8, 0, kNone, kLink},
    {125, "Back", kBack, kU8, 0, kNone, kLink},

    {item::kLogicType, "Type", kList, kU8, math_mode::kCount, kTypeParam, kType},
    {item::kLogicOperator, "Expression", kList, kU8, 4, kNone, &Call<&TaskForMath::OnLogicOperator>},
    {item::kLogicSource1, "Source1", kList, kU8, 2, kNone, &Call<&TaskForMath::OnLogicSource>},
    {item::kLogicSource2, "Source2", kList, kU8, 2, kNone, &Call<&TaskForMath::OnLogicSource>},
    {item::kInvert, "Invert", kList, kU8, 2, kNone, &Call<&TaskForMath::OnListItem>},
    {item::kThreshold1, "ThreShold1", kLevel, kI16, 0, kNone, &Call<&TaskForMath::OnThreshold1>},
    {item::kLogicNext, "Next", kNext, kU8, 0, kNone, kLink},

    {item::kThreshold2, "ThreShold2", kLevel, kI16, 0, kNone, &Call<&TaskForMath::OnThreshold2>},
    {139, "Back", kNext, kU8, 0, kNone, kLink},

    {item::kFilterType, "Type", kList, kU8, math_mode::kCount, kTypeParam, kType},
    {item::kFilterSource, "Source", kList, kU8, 2, kNone, &Call<&TaskForMath::OnFilterSource>},
    {item::kFilterKind, "FilterType", kList, kU8, kFilterTypeCount, kFilterTypeParam,
     &Call<&TaskForMath::OnFilterType>},
    // The upper limit is stored in 16 bits: its four bytes would overlap the holdoff's.
    {item::kLowerLimit, "LowerLimit", kLevel, kU32, 0, kLowerLimitParam, &Call<&TaskForMath::OnLowerLimit>},
    {item::kUpperLimit, "UpperLimit", kLevel, kI16, 0, kUpperLimitParam, &Call<&TaskForMath::OnUpperLimit>},

    {item::kAdvancedType, "Type", kList, kU8, math_mode::kCount, kTypeParam, kType},
    {item::kExpression, "Expression", kList, kU8, 2, kNone, kFormula},
    {149, "Delete", kButton, kU8, 0, kNone, kFormula},
    {150, "Clear", kButton, kU8, 0, kNone, kFormula},
    {151, "Apply", kButton, kU8, 0, kNone, kFormula},
};

}  // namespace

// Builds a new block on each call and hands its ownership to the caller. The block holds no
// pointer to a page object: its handlers find the bound page when a key arrives, so it can be
// built before any page is bound.
std::unique_ptr<MenuBlock> MakeMathMenuBlock()
{
    auto block = std::make_unique<MenuBlock>();
    block->lastPage = kLastMenuPage;
    // Five characters are the four letters and the terminating zero. A longer name needs a new
    // count, and the name field must have room for it.
    std::copy_n("Math", 5, block->name);
    // At seven items a page, pages 16 and 17 cover items 112 to 125, from the marker's Enable row
    // to the Back row that follows PREVIOUS. If those rows move to other numbers, these two bounds
    // must move with them.
    constexpr int kFirstManualMarkerPage = 16;
    constexpr int kLastManualMarkerPage = 17;
    for (int page = 0; page <= kLastMenuPage; ++page) {
        const bool manual = page >= kFirstManualMarkerPage && page <= kLastManualMarkerPage;
        // Every page gets a handler of its own in addition to the item handlers. The two manual
        // marker pages differ because their knob keys may need a prompt, while the Math key is
        // still passed on to OnPage.
        block->pages[static_cast<size_t>(page)].pageHandler =
            manual ? &Call<&TaskForMath::OnManualMarkerPage> : &Call<&TaskForMath::OnPage>;
    }
    // Takes the rows as one table, so a new item needs only a new row in kItems and no code here.
    FillMenuItems(*block, kItems);
    return block;
}
