// The math commands: the Math key, the mode, the sources and operators, the logic thresholds,
// the filter and the math channel's selection. A setter writes the same item the key would
// and runs the item's handler with code 255.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "core/fpga/fpga_bus.h"
#include "core/panel/front_panel.h"
#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_block.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/scpi/page_key_commands.h"
#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_command_row.h"
#include "framework/scpi/scpi_parameters.h"
#include "framework/tasks/sys_mutex_wait.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "math/page/math_page.h"
#include "math/page/math_fft_mode_scpi.h"
#include "math/page/math_fft_scpi.h"
#include "math/page/math_scpi_parse.h"
#include "math/page/math_scpi_replies.h"
#include "platform/clock.h"
#include "platform/fpga_registers.h"

namespace {

namespace item = math_item;

// Serves the remote commands of the math page through the handler table at the end. A handler
// first gets the page and stops if there is none. Setters then turn the text into an item value,
// write it to the menu, run the page's handler for that item where one is called for, and redraw;
// queries read the menu items back and turn them into names or numbers. The menu items are thus
// the state shared by commands, front panel and trace computation. The FFT rows lead to handlers
// in two other namespaces.
constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};
constexpr int32_t kPassFailPrompt = 33;
constexpr int32_t kRollPrompt = 85;
constexpr int64_t kModeSettleMs = 100;
constexpr int64_t kSelectWaitMs = 20;
// These are menu page numbers, compared with Menu().GetPage(), and not modes: LOGic is mode 2 but
// page 18.
constexpr int32_t kMathPage = 0;
constexpr int32_t kFftPages[] = {1, 2};
constexpr int32_t kLogicPage = 18;
constexpr int32_t kFilterPage = 20;
// A threshold reaches this many steps to either side of kThresholdZero.
constexpr int kThresholdSteps = 100;

// Each mode's value is also its index in kModeNames, so a query answers with the name that was
// set. Both tables have to change together.
constexpr ScpiKeywordRow kModeKeywords[] = {
    {"MATH", 0}, {"FFT", 1}, {"LOGic", 2}, {"FILTer", 3}, {"ADVance", 4}, {"", 0},
};
constexpr const char* kModeNames[] = {"MATH", "FFT", "LOGic", "FILTer", "ADVance"};

// One numbering covers two menu items: 0 to 3 are the arithmetic operators and 4 to 7 the logic
// ones, which are stored less kFirstLogicOperation. XOR is 7 here, 3 in the item, and
// kLogicNames[3] in the reply.
constexpr ScpiKeywordRow kOperationKeywords[] = {
    {"ADD", 0}, {"SUBTract", 1}, {"MULTiply", 2}, {"DIVide", 3}, {"AND", 4}, {"OR", 5}, {"NOT", 6}, {"XOR", 7}, {"", 0},
};
constexpr const char* kOperatorNames[] = {"ADD", "SUBTract", "MULTiply", "DIVide"};
constexpr const char* kLogicNames[] = {"AND", "OR", "NOT", "XOR"};
constexpr int16_t kFirstLogicOperation = 4;

// The values are channel numbers counted from 1, while the source items and kSourceNames count
// from 0; SetSource takes off the difference.
constexpr ScpiKeywordRow kSourceKeywords[] = {
    {"CHANnel1", 1}, {"CHANnel2", 2}, {"1", 1}, {"2", 2}, {"", 0},
};
constexpr const char* kSourceNames[] = {"CHANnel1", "CHANnel2"};

// A digit is accepted as well as a name, but the query answers with the name: after "2" it replies
// BP.
constexpr ScpiKeywordRow kFilterKeywords[] = {
    {"LP", 0}, {"HP", 1}, {"BP", 2}, {"BS", 3}, {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"", 0},
};
constexpr const char* kFilterNames[] = {"LP", "HP", "BP", "BS"};

// The key is posted to the panel rather than handled here, so the page has not necessarily changed
// when this returns.
void OnKey(const uint16_t[2], const char*)
{
    if (TaskForMath* page = BoundMathPage())
        PostPageKey(page->Services().panel, kMathKey);
}

void OnKeyLock(const uint16_t[2], const char* parameter)
{
    if (TaskForMath* page = BoundMathPage())
        SetPageKeyLock(page->Services().panel, kMathKey, parameter);
}

void OnKeyLockQuery(const uint16_t[2], const char*)
{
    if (TaskForMath* page = BoundMathPage())
        ReplyPageKeyLock(page->Services().panel, kMathKey);
}

void OnLedQuery(const uint16_t[2], const char*)
{
    if (TaskForMath* page = BoundMathPage())
        scpi::ReplyText(page->IsMathShown() ? "1" : "0");
}

// Switches the mode in a fixed order: refuse what cannot run, show the math channel, write the
// item and page, hold the acquisition, run OnType, then redraw and clear the old trace.
void OnMode(const uint16_t[2], const char* parameter)
{
    TaskForMath* page = MathSetterPage(parameter);
    const std::optional<int16_t> mode = FindKeywordValue(kModeKeywords, parameter);
    if (page == nullptr || !mode)
        return;
    const AcquisitionServices& services = page->Services();
    // FFT is refused while pass/fail is active or the scope is scanning. The test comes before
    // anything is changed, so a refusal shows its prompt and leaves mode and page as they were.
    if (*mode == math_mode::kFft) {
        if ((services.state.GetFuncActive() & function_flag::kPassFailAny) != 0) {
            services.prompts.Show(kPassFailPrompt);
            return;
        }
        if (services.state.GetRunStatus(0) == run_status::kScan) {
            services.prompts.Show(kRollPrompt);
            return;
        }
    }
    // Comes before the comparison of modes, so naming the current mode still brings up a hidden
    // math channel.
    if (!page->IsMathShown())
        page->MathKey();
    // Asking for the mode already in use ends here, without the hold, the settle time or an
    // acquisition reset.
    if (*mode == page->ItemValue(item::kType))
        return;
    // The mode is written through the first item of its own menu page, and that same item selects
    // the page to open. The lines below read the result back through the type item.
    const int32_t first = TaskForMath::FirstItemOfMode(*mode);
    page->Menu().SetItemValue(first, static_cast<MenuValue>(*mode));
    page->Menu().SetPage(first);
    // The hold has to be set before OnType changes the mode, and the sleep gives it time to take
    // effect.
    services.bus.WriteReg(fpga_reg::kHold, 1);
    // A fixed settle time of the hold: the main loop is not waited for.
    services.clock.SleepFor(kModeSettleMs);
    page->OnType(kApplyKey);
    // A stopped scope skips the reset, since no new frames are coming in to replace the ones it
    // holds.
    if (!page->IsStopped()) {
        services.state.ClearSettledFlag();
        services.bus.ResetAcquire();
    }
    RedrawMath(*page);
    // The trace still stored was computed for the previous mode and would be misread under the new
    // label.
    page->ClearMathTrace();
    services.state.SetMathType(page->ItemValue(item::kType));
    services.panel.UpdateLeds(255);
}

void OnModeQuery(const uint16_t[2], const char*)
{
    if (TaskForMath* page = BoundMathPage())
        ReplyMathName(kModeNames, page->ItemValue(item::kType));
}

void OnOperation(const uint16_t[2], const char* parameter)
{
    TaskForMath* page = MathSetterPage(parameter);
    const std::optional<int16_t> operation = FindKeywordValue(kOperationKeywords, parameter);
    if (page == nullptr || !operation)
        return;
    // ADD to DIVide go to the arithmetic item and AND to XOR to the logic item. NOT, for example,
    // is 6 and is stored as 2. The handler does not switch the mode itself, so an operator can be
    // set for a mode that is not in use.
    if (*operation < kFirstLogicOperation) {
        page->Menu().SetItemValue(item::kOperator, static_cast<MenuValue>(*operation));
        page->OnOperator(kApplyKey);
    } else {
        page->Menu().SetItemValue(item::kLogicOperator, static_cast<MenuValue>(*operation - kFirstLogicOperation));
        page->OnLogicOperator(kApplyKey);
    }
    RedrawMath(*page);
}

void OnOperationQuery(const uint16_t[2], const char*)
{
    TaskForMath* page = BoundMathPage();
    if (page == nullptr)
        return;
    // The open menu page decides which operator is reported, not the mode. On a page other than
    // the arithmetic or logic one the answer is -1.
    const int32_t menuPage = page->Menu().GetPage();
    if (menuPage == kMathPage)
        ReplyMathName(kOperatorNames, page->ItemValue(item::kOperator));
    else if (menuPage == kLogicPage)
        ReplyMathName(kLogicNames, page->ItemValue(item::kLogicOperator));
    else
        scpi::ReplyText("-1");
}

// The source item of logic threshold 0 or 1; the second threshold follows Source1 under NOT.
int32_t ThresholdSourceItem(const TaskForMath& page, int which)
{
    // 2 is the stored value of NOT, the index of that name in kLogicNames.
    const bool single = page.ItemValue(item::kLogicOperator) == 2;
    return which == 0 || single ? item::kLogicSource1 : item::kLogicSource2;
}

// Converts volts into threshold steps around kThresholdZero, stores them and applies them;
// ReplyThreshold does the reverse.
void SetThreshold(const char* parameter, int which)
{
    TaskForMath* page = MathSetterPage(parameter);
    if (page == nullptr)
        return;
    char* end = nullptr;
    const double volts = std::strtod(parameter, &end);
    // An unmoved end pointer means no number was read. The finite test is needed because strtod
    // also accepts "inf" and "nan". Text after the number is ignored, so "1.5V" counts as 1.5.
    if (end == parameter || !std::isfinite(volts))
        return;
    // The size of a step depends on the source, so the same voltage can give different item values
    // on CH1 and CH2.
    const double step = page->ThresholdStep(which == 0 ? item::kLogicSource1 : item::kLogicSource2);
    constexpr auto kReach = static_cast<double>(kThresholdSteps);
    // Limiting before the conversion keeps a huge voltage from overflowing the integer menu value.
    const double steps = std::clamp(volts / step, -kReach, kReach);
    const int32_t itemId = which == 0 ? item::kThreshold1 : item::kThreshold2;
    // Adding 0.5 and cutting the fraction rounds to the nearest step as long as the sum is not
    // negative, which the offset provides for. With a step of 0.1 V, 0.33 V is 3.3 steps and lands
    // 3 above zero; -0.33 V gives the zero value less 2.8, which is cut to 3 below it.
    page->Menu().SetItemValue(itemId, static_cast<MenuValue>(std::trunc(steps + 0.5 + kThresholdZero)));
    // When both sources are the same channel, the two thresholds are kept equal, so the stored
    // value is copied to the other item before it is applied.
    if (page->ItemValue(item::kLogicSource1) == page->ItemValue(item::kLogicSource2))
        page->Menu().SetItemValue(which == 0 ? item::kThreshold2 : item::kThreshold1,
                                  page->Menu().GetItemValue(itemId));
    page->ApplyLogicThreshold(kApplyKey, which);
    RedrawMath(*page);
}

void ReplyThreshold(int which)
{
    if (TaskForMath* page = BoundMathPage()) {
        const int32_t itemId = which == 0 ? item::kThreshold1 : item::kThreshold2;
        const double step = page->ThresholdStep(ThresholdSourceItem(*page, which));
        // Answers the stored step and not the text that was sent: 0.33 V set with a step of 0.1 V
        // reads back as 0.3 V.
        ReplyMathNumber((page->ItemValue(itemId) - kThresholdZero) * step);
    }
}

void OnThreshold1(const uint16_t[2], const char* parameter) { SetThreshold(parameter, 0); }
void OnThreshold1Query(const uint16_t[2], const char*) { ReplyThreshold(0); }
void OnThreshold2(const uint16_t[2], const char* parameter) { SetThreshold(parameter, 1); }
void OnThreshold2Query(const uint16_t[2], const char*) { ReplyThreshold(1); }

// The first source item of a mode; -1 for ADVance, which reads both channels.
int32_t FirstSourceItem(int32_t mode)
{
    constexpr int32_t kItems[] = {item::kSource1, item::kFftSource, item::kLogicSource1, item::kFilterSource};
    // The table covers modes 0 to 3 in their numeric order, so a new mode needs its entry at the
    // matching index.
    return mode >= 0 && mode < static_cast<int32_t>(std::size(kItems)) ? kItems[mode] : -1;
}

// The second source item of a menu page; -1 for a page without one.
int32_t SecondSourceItem(int32_t menuPage)
{
    if (menuPage == kMathPage)
        return item::kSource2;
    if (menuPage == kLogicPage)
        return item::kLogicSource2;
    return -1;
}

void SetSource(TaskForMath& page, int32_t itemId, int16_t channel)
{
    // Channel 1 is stored as 0 and channel 2 as 1.
    page.Menu().SetItemValue(itemId, static_cast<MenuValue>(channel - 1));
    // The filter source is the one source item with a handler to run here; for the others the item
    // is written and the redraw follows.
    if (itemId == item::kFilterSource)
        page.OnFilterSource(kApplyKey);
    RedrawMath(page);
}

void OnSource1(const uint16_t[2], const char* parameter)
{
    TaskForMath* page = MathSetterPage(parameter);
    const std::optional<int16_t> channel = FindKeywordValue(kSourceKeywords, parameter);
    if (page == nullptr || !channel)
        return;
    // Source 1 is chosen by the mode, so it can be set whichever menu page is open. ADVance gives
    // -1 and the command changes nothing.
    const int32_t itemId = FirstSourceItem(page->ItemValue(item::kType));
    if (itemId >= 0)
        SetSource(*page, itemId, *channel);
}

void OnSource2(const uint16_t[2], const char* parameter)
{
    TaskForMath* page = MathSetterPage(parameter);
    const std::optional<int16_t> channel = FindKeywordValue(kSourceKeywords, parameter);
    if (page == nullptr || !channel)
        return;
    // Source 2 is chosen by the open menu page instead, so the command takes effect on the
    // arithmetic and logic pages and is dropped elsewhere.
    const int32_t itemId = SecondSourceItem(page->Menu().GetPage());
    if (itemId >= 0)
        SetSource(*page, itemId, *channel);
}

void ReplySource(const TaskForMath& page, int32_t itemId)
{
    // A negative id must not be used to read an item; -1 goes to the reply in its place, a value
    // outside the two names.
    ReplyMathName(kSourceNames, itemId >= 0 ? page.ItemValue(itemId) : -1);
}

void OnSource1Query(const uint16_t[2], const char*)
{
    if (TaskForMath* page = BoundMathPage())
        ReplySource(*page, FirstSourceItem(page->ItemValue(item::kType)));
}

void OnSource2Query(const uint16_t[2], const char*)
{
    TaskForMath* page = BoundMathPage();
    if (page == nullptr)
        return;
    const int32_t menuPage = page->Menu().GetPage();
    int32_t itemId = SecondSourceItem(menuPage);
    // The FFT and filter pages have a single source, and the query reports that one here, although
    // OnSource2 changes nothing on these pages.
    if (menuPage == kFftPages[0] || menuPage == kFftPages[1])
        itemId = item::kFftSource;
    else if (menuPage == kFilterPage)
        itemId = item::kFilterSource;
    ReplySource(*page, itemId);
}

void OnFilterType(const uint16_t[2], const char* parameter)
{
    TaskForMath* page = MathSetterPage(parameter);
    const std::optional<int16_t> type = FindKeywordValue(kFilterKeywords, parameter);
    if (page == nullptr || !type)
        return;
    // The item is written first because OnFilterType is given the key and not the new type.
    page->Menu().SetItemValue(item::kFilterKind, static_cast<MenuValue>(*type));
    page->OnFilterType(kApplyKey);
    RedrawMath(*page);
}

void OnFilterTypeQuery(const uint16_t[2], const char*)
{
    if (TaskForMath* page = BoundMathPage())
        ReplyMathName(kFilterNames, page->ItemValue(item::kFilterKind));
}

// Shared by the upper and lower limit: turns a frequency into whole limit units, keeps it in range
// and applies the filter again.
void SetLimit(const char* parameter, int32_t itemId)
{
    TaskForMath* page = MathSetterPage(parameter);
    // The null test keeps a missing parameter away from the parser; it then counts as no frequency
    // and the setter stops.
    const std::optional<double> hertz = parameter != nullptr ? ParseFrequency(parameter) : std::nullopt;
    if (page == nullptr || !hertz || !std::isfinite(*hertz))
        return;
    // Kept as the knob keeps it: a limit of 0 or past 100 has no filter.
    const double units = std::clamp(std::trunc(*hertz / page->FilterLimitUnit()), static_cast<double>(kFilterLimitMin),
                                    static_cast<double>(kFilterLimitMax));
    page->Menu().SetItemValue(itemId, static_cast<MenuValue>(units));
    // Band filters use both limits as a pair, so they must not meet or cross. The id tells the
    // page which limit was just set. This has to happen after the new value is stored and before
    // OnFilterType, so that the filter is set up from the final pair.
    const int32_t type = page->ItemValue(item::kFilterKind);
    if (type == static_cast<int32_t>(FilterType::kBandPass) || type == static_cast<int32_t>(FilterType::kBandStop))
        page->KeepFilterLimitsApart(itemId);
    page->OnFilterType(kApplyKey);
    RedrawMath(*page);
}

void ReplyLimit(int32_t itemId)
{
    // Reports the stored whole units: after 2700 Hz with a unit of 1000 Hz the answer is 2000.
    if (TaskForMath* page = BoundMathPage())
        ReplyMathNumber(page->ItemValue(itemId) * page->FilterLimitUnit());
}

void OnHigh(const uint16_t[2], const char* parameter) { SetLimit(parameter, item::kUpperLimit); }
void OnHighQuery(const uint16_t[2], const char*) { ReplyLimit(item::kUpperLimit); }
void OnLow(const uint16_t[2], const char* parameter) { SetLimit(parameter, item::kLowerLimit); }
void OnLowQuery(const uint16_t[2], const char*) { ReplyLimit(item::kLowerLimit); }

void OnInvert(const uint16_t[2], const char* parameter)
{
    TaskForMath* page = MathSetterPage(parameter);
    const std::optional<int16_t> on = FindKeywordValue(kScpiOnOffKeywords, parameter);
    if (page == nullptr || !on)
        return;
    // No item handler is run here: ComputeLogicTrace reads this item afresh on each computation,
    // so the next pass picks up the change.
    page->Menu().SetItemValue(item::kInvert, static_cast<MenuValue>(*on));
    RedrawMath(*page);
}

void OnInvertQuery(const uint16_t[2], const char*)
{
    if (TaskForMath* page = BoundMathPage())
        scpi::ReplyText(page->ItemValue(item::kInvert) != 0 ? "1" : "0");
}

void OnSelect(const uint16_t[2], const char*)
{
    TaskForMath* page = BoundMathPage();
    if (page == nullptr)
        return;
    const AcquisitionServices& services = page->Services();
    // A visible math channel is made active at once and the menu page of its current mode is
    // opened. A hidden one goes through the posted key, the same way as the key command, so it is
    // not yet active at this point.
    if (page->IsMathShown()) {
        services.state.SetActiveCh(source_id::kMath);
        const int32_t first = TaskForMath::FirstItemOfMode(page->ItemValue(item::kType));
        services.tasks.ShowTask(task_id::kMath, MenuModel::PageOfItem(first));
        RedrawMath(*page);
    } else {
        PostPageKey(services.panel, kMathKey);
    }
    // The main loop draws the selection or takes the posted key meanwhile.
    WaitWithoutSysMutex(services.clock, kSelectWaitMs);
}

// A formula text of this many characters or more changes nothing.
constexpr size_t kExpressionLimit = 54;

// Checks the multi-scope state itself, since it takes the page from BoundMathPage and not from
// MathSetterPage as the other setters in this file do.
void OnExpression(const uint16_t[2], const char* parameter)
{
    TaskForMath* page = BoundMathPage();
    if (page == nullptr || page->Services().state.IsMultiScope() != 0)
        return;
    // A missing parameter becomes an empty text, which is below the limit and so is still passed
    // to SetFormulaText.
    const std::string_view text = parameter != nullptr ? std::string_view(parameter) : std::string_view();
    // A text that is not a formula leaves the editor as it is and still answers success.
    if (text.size() < kExpressionLimit)
        page->SetFormulaText(text);
    RedrawMath(*page);
}

void OnSelectQuery(const uint16_t[2], const char*)
{
    // Tells whether math is the active channel, which is narrower than being shown: a visible math
    // trace answers 0 while another channel is active.
    if (TaskForMath* page = BoundMathPage())
        scpi::ReplyText(page->Services().state.GetActiveCh() == source_id::kMath ? "1" : "0");
}

// In matching order.
constexpr ScpiCommandRow kMathRows[] = {
    {0, "KEY:MATH", OnKey},
    {0, "KEY:MATH:LOCK", OnKeyLock},
    {0, "KEY:MATH:LOCK?", OnKeyLockQuery},
    {0, "KEY:MATH:LED?", OnLedQuery},
    {0, "FUNCtion:MATH:MODE", OnMode},
    {0, "FUNCtion:MATH:MODE?", OnModeQuery},
    {0, "FUNCtion:OPERation", OnOperation},
    {0, "FUNCtion:OPERation?", OnOperationQuery},
    {0, "FUNCtion:DIGital1:THReshold", OnThreshold1},
    {0, "FUNCtion:DIGital1:THReshold?", OnThreshold1Query},
    {0, "FUNCtion:DIGital2:THReshold", OnThreshold2},
    {0, "FUNCtion:DIGital2:THReshold?", OnThreshold2Query},
    {0, "FUNCtion:SOURce1", OnSource1},
    {0, "FUNCtion:SOURce1?", OnSource1Query},
    {0, "FUNCtion:SOURce2", OnSource2},
    {0, "FUNCtion:SOURce2?", OnSource2Query},
    {0, "FUNCtion:FFT:WINDow", math_fft_scpi::OnWindow},
    {0, "FUNCtion:FFT:WINDow?", math_fft_scpi::OnWindowQuery},
    {0, "FUNCtion:FFT:VTYPe", math_fft_scpi::OnVertical},
    {0, "FUNCtion:FFT:VTYPe?", math_fft_scpi::OnVerticalQuery},
    {0, "FUNCtion:FFT:POINts", math_fft_scpi::OnPoints},
    {0, "FUNCtion:FFT:POINts?", math_fft_scpi::OnPointsQuery},
    {0, "FUNCtion:FFT:DISPlay", math_fft_mode_scpi::OnDisplay},
    {0, "FUNCtion:FFT:DISPlay?", math_fft_mode_scpi::OnDisplayQuery},
    {0, "FUNCtion:FFT:WATerfall:SLICe", math_fft_mode_scpi::OnSlice},
    {0, "FUNCtion:FFT:WATerfall:SLICe?", math_fft_mode_scpi::OnSliceQuery},
    {0, "FUNCtion:FFT:FREQuency?", math_fft_scpi::OnFrequencyQuery},
    {0, "FUNCtion:FFT:FREQuency:STARt", math_fft_scpi::OnStart},
    {0, "FUNCtion:FFT:FREQuency:STARt?", math_fft_scpi::OnStartQuery},
    {0, "FUNCtion:FFT:FREQuency:END", math_fft_scpi::OnEnd},
    {0, "FUNCtion:FFT:FREQuency:END?", math_fft_scpi::OnEndQuery},
    {0, "FUNCtion:FFT:FREQuency:CENTer", math_fft_scpi::OnCentre},
    {0, "FUNCtion:FFT:FREQuency:CENTer?", math_fft_scpi::OnFrequencyQuery},
    {0, "FUNCtion:FFT:FREQuency:BW", math_fft_scpi::OnWidth},
    {0, "FUNCtion:FFT:FREQuency:BW?", math_fft_scpi::OnWidthQuery},
    {0, "FUNCtion:FFT:DETEction:REALTime", math_fft_scpi::OnRealTime},
    {0, "FUNCtion:FFT:DETEction:REALTime?", math_fft_scpi::OnRealTimeQuery},
    {0, "FUNCtion:FFT:DETEction:AVERage", math_fft_scpi::OnAverage},
    {0, "FUNCtion:FFT:DETEction:AVERage?", math_fft_scpi::OnAverageQuery},
    {0, "FUNCtion:FFT:DETEction:AVERage:COUNt", math_fft_scpi::OnAverageCount},
    {0, "FUNCtion:FFT:DETEction:AVERage:COUNt?", math_fft_scpi::OnAverageCountQuery},
    {0, "FUNCtion:FFT:DETEction:MAXHold", math_fft_scpi::OnMaxHold},
    {0, "FUNCtion:FFT:DETEction:MAXHold?", math_fft_scpi::OnMaxHoldQuery},
    {0, "FUNCtion:FFT:DETEction:MINHold", math_fft_scpi::OnMinHold},
    {0, "FUNCtion:FFT:DETEction:MINHold?", math_fft_scpi::OnMinHoldQuery},
    {0, "FUNCtion:FFT:DETEction:RESet", math_fft_scpi::OnResetTraces},
    {0, "FUNCtion:FFT:MARK:TYPE", math_fft_scpi::OnMarkType},
    {0, "FUNCtion:FFT:MARK:TYPE?", math_fft_scpi::OnMarkTypeQuery},
    {0, "FUNCtion:FFT:MARK:SOURce", math_fft_scpi::OnMarkSource},
    {0, "FUNCtion:FFT:MARK:SOURce?", math_fft_scpi::OnMarkSourceQuery},
    {0, "FUNCtion:FFT:MARK:POINts", math_fft_scpi::OnMarkPoints},
    {0, "FUNCtion:FFT:MARK:POINts?", math_fft_scpi::OnMarkPointsQuery},
    {0, "FUNCtion:FFT:MARK:THReshold:LEVel", math_fft_scpi::OnThresholdLevel},
    {0, "FUNCtion:FFT:MARK:THReshold:LEVel?", math_fft_scpi::OnThresholdLevelQuery},
    {0, "FUNCtion:FFT:MARK:MANUal:PEAK", math_fft_scpi::OnManualPeak},
    {0, "FUNCtion:FFT:FREQuency:TRACk", math_fft_scpi::OnTracking},
    {0, "FUNCtion:FFT:FREQuency:TRACk?", math_fft_scpi::OnTrackingQuery},
    {0, "FUNCtion:FILTer:TYPE", OnFilterType},
    {0, "FUNCtion:FILTer:TYPE?", OnFilterTypeQuery},
    {0, "FUNCtion:FILTer:FREQuency:HIGH", OnHigh},
    {0, "FUNCtion:FILTer:FREQuency:HIGH?", OnHighQuery},
    {0, "FUNCtion:FILTer:FREQuency:LOW", OnLow},
    {0, "FUNCtion:FILTer:FREQuency:LOW?", OnLowQuery},
    {0, "FUNCtion:LOGic:INVert", OnInvert},
    {0, "FUNCtion:LOGic:INVert?", OnInvertQuery},
    {0, "FUNCtion:EXPRession", OnExpression},
    {0, "FUNCtion:FFT:MARK:EVENt", math_fft_scpi::OnMarkList},
    {0, "FUNCtion:FFT:MARK:EVENt?", math_fft_scpi::OnMarkListQuery},
    {0, "FUNCtion:FFT:MARK:DATA?", math_fft_scpi::OnMarkData},
    {0, "CHANnel5:SELect", OnSelect},
    {0, "CHANnel5:SELect?", OnSelectQuery},
    {0, "", nullptr},
};

}  // namespace

// The table is constant and lives as long as the program, so the caller may keep the pointer and
// must not free it. The pointer carries no length; the last row, with its null handler, marks the
// end.
const ScpiCommandRow* TaskForMath::ScpiTable() { return kMathRows; }
