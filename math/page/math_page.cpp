/*
 * Brings the math page up, shuts it down and keeps it in step with the rest of the instrument.
 * Init loads the menu file, repairs stored values, applies the settings through the same handlers
 * that keys use, and registers as a listener of other pages. From then on OnMessage passes keys to
 * the menu, Notify follows keys of the listened pages, and HandleEvent takes requests from
 * elsewhere. These methods share overlayFlags_ and storedTimeBaseMode_ with DrawOverlay, while the
 * stored shown flag carries the on or off state into the next Init.
 */
#include "math/page/math_page.h"

#include <cstdio>

#include "acquisition/capture/dso_core.h"
#include "acquisition/vertical/ysystem.h"
#include "core/state/function_flags.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "framework/menu/menu_block.h"
#include "framework/menu/menu_keys.h"
#include "framework/menu/page_menu_path.h"
#include "framework/menu/utf16_text_file.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "math/formula/formula_edit.h"
#include "math/page/math_fft_state.h"
#include "math/waveform/math_logic.h"

namespace {

namespace item = math_item;

constexpr uint16_t kTypeParam = 283;
// 1 makes Init switch the math trace on again; Init resets a stored value above 1 to 0.
constexpr uint16_t kMathShownParam = 339;
constexpr int16_t kDefaultTraceWidth = 700;
constexpr int32_t kRecordingPrompt = 23;
constexpr int kMathCentrePosition = 127;
constexpr int kMathScaleIndex = 12;  // 1 V/div
constexpr uint64_t kSliceDefault = 1;
constexpr uint64_t kEndFreqDefault = 4096;
constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};
// The item field of the event that works the Math key from another page.
constexpr uint16_t kMathKeyEventItem = 85;
constexpr char16_t kExtraTextMark = u'&';

constexpr std::array<int32_t, 7> kListenedPages{task_id::kSystem,  task_id::kHorizontal, task_id::kDisplay,
                                                task_id::kTrigger, task_id::kAcquire,    task_id::kCh1,
                                                task_id::kCh2};

// Keys the listener ignores: the menu key, FORCE and the trigger-level knob.
constexpr uint16_t kForceKey = 49;
constexpr uint16_t kFirstTriggerKnobKey = 80;
constexpr uint16_t kLastTriggerKnobKey = 82;
constexpr uint16_t kCh1Key = 40;
constexpr uint16_t kCh2Key = 41;

struct Link {
    int32_t itemId;
    int32_t target;  // an item of the page to open
};

// Fixed jumps between menu pages. Item 20, the last of its page, opens the page of item 21, and
// item 27 leads back to 14. Items 9, 11, 21 and 23 are absent because their target depends on a
// setting; OnLink handles them itself. An item may appear here only once, since OnLink does not
// stop at the first match.
constexpr Link kLinks[] = {
    {10, 28}, {22, 28}, {19, 77}, {20, 21},  {27, 14},  {69, 14},  {76, 14},  {34, 7},   {41, 7},
    {48, 7},  {55, 7},  {62, 7},  {83, 14},  {90, 7},   {97, 7},   {104, 70}, {111, 70}, {118, 119},
    {71, 98}, {72, 105}, {73, 112}, {120, 112}, {125, 70}, {132, 133}, {139, 126},
};

}  // namespace

TaskForMath::TaskForMath(const AcquisitionServices& services, _math_draw& overlay)
    : services_(services), overlay_(overlay), block_(MakeMathMenuBlock()), fft_(std::make_unique<MathFftState>())
{
}

// Defined here, where MathFftState and MenuBlock are complete types; the header only declares
// them, and the unique_ptr members need the full types to delete them.
TaskForMath::~TaskForMath() = default;

int32_t TaskForMath::ItemValue(int32_t itemId) const { return static_cast<int32_t>(Menu().GetValueLow(itemId)); }

bool TaskForMath::IsMathShown() const
{
    return (services_.state.GetSourceOnMask() & (1u << source_id::kMath)) != 0;
}

bool TaskForMath::IsStopped() const { return services_.state.GetRunStatus(0) == run_status::kStop; }

int32_t TaskForMath::FirstItemOfMode(int32_t mode)
{
    constexpr std::array<int32_t, math_mode::kCount> kFirstItems{item::kType, 7, item::kLogicType,
                                                                 item::kFilterType, item::kAdvancedType};
    // A mode outside 0 to 4 falls back to the first item of MATH, so the table is never read out
    // of bounds. Mode 1 gives item 7 and mode 3 gives item 140.
    return mode >= 0 && mode < static_cast<int32_t>(kFirstItems.size()) ? kFirstItems[static_cast<size_t>(mode)]
                                                                         : item::kType;
}

void TaskForMath::SetDefault()
{
    const ParamRecord defaults[] = {ParamRecord::U8(kTypeParam, math_mode::kMath), {kParamListEnd, 0, 0}};
    services_.params.PutList(defaults);
    traceWidth_ = kDefaultTraceWidth;
}

std::string TaskForMath::MenuPath() const { return PageMenuPath(services_.state, "Math"); }

void TaskForMath::ReadExtraTexts(const std::string& path)
{
    // Cleared first, so after a failed read, or a file with too few marks, the remaining texts are
    // empty and not those of the file read before.
    extraTexts_ = {};
    const Utf16TextFile file = ReadUtf16TextFile(path.c_str());
    if (file.status == Utf16ReadStatus::kShortRead) {
        std::printf("Read %s File Error! %d \n", path.c_str(), file.failedFd);
        return;
    }
    if (file.status != Utf16ReadStatus::kOk) {
        std::printf("Open %s failed!\n", path.c_str());
        return;
    }
    const std::u16string_view text(file.units.data(), file.units.size() - 1);
    size_t at = 0;
    for (std::u16string& extra : extraTexts_) {
        at = text.find(kExtraTextMark, at);
        if (at == std::u16string_view::npos)
            return;
        ++at;
        // A text runs to the line end, the next mark or the end of the file. With "&Add&Sub", the
        // first mark is at 0, the text starts at 1 and ends at 4. The position stays at 1, so the
        // mark at 4 that ended "Add" is found again as the start of "Sub".
        const size_t end = text.find_first_of(u"\r\n&", at);
        extra = std::u16string(text.substr(at, end == std::u16string_view::npos ? end : end - at));
    }
}

void TaskForMath::Init()
{
    const std::string path = MenuPath();
    Menu().LoadMenuFile(path.c_str(), block_.get());
    ReadExtraTexts(path);

    // Set after the menu load, so the slice and both logic thresholds start from fixed values
    // whatever the load left in them.
    Menu().SetItemValue(item::kSliceSel, kSliceDefault);
    Menu().SetItemValue(item::kThreshold1, kThresholdZero);
    Menu().SetItemValue(item::kThreshold2, kThresholdZero);
    // Stored values outside their ranges (a blank EEPROM) come back as the defaults.
    if (ItemValue(item::kType) >= static_cast<int32_t>(math_mode::kCount))
        SetTypeItems(math_mode::kMath);
    if (ItemValue(item::kFilterKind) >= static_cast<int32_t>(kFilterTypeCount))
        Menu().SetItemValue(item::kFilterKind, 0);
    const auto limitOr = [&](int32_t itemId, int32_t fallback) {
        const int32_t value = ItemValue(itemId);
        return value >= kFilterLimitMin && value <= kFilterLimitMax ? value : fallback;
    };
    Menu().SetItemValue(item::kLowerLimit, static_cast<MenuValue>(limitOr(item::kLowerLimit, kFilterLimitMin)));
    Menu().SetItemValue(item::kUpperLimit, static_cast<MenuValue>(limitOr(item::kUpperLimit, kFilterLimitMax)));
    if (services_.params.GetU8(kMathShownParam) > 1)
        services_.params.PutU8(kMathShownParam, 0);

    ChangeMode(kApplyKey);
    Menu().SetItemValue(item::kLogicOperator, static_cast<MenuValue>(LogicOperator::kAnd));
    ApplyLogicOperatorStates();
    ApplyLogicThreshold(kApplyKey, 0);
    ApplyLogicThreshold(kApplyKey, 1);
    OnFilterType(kApplyKey);
    // N is published before the span asks the acquisition core for the rate.
    ApplyFftSettings();
    Menu().SetItemValue(item::kStartFreq, 0);
    Menu().SetItemValue(item::kEndFreq, kEndFreqDefault);
    ApplyFftSpan(kApplyKey, 0);

    // Cleared after the set-up calls above, so no mode bit or overlay flag they may have set
    // outlives start-up.
    modeMask_ = 0;
    overlayFlags_ = 0;
    editedFormula_ = EmptyFormulaRecord();
    services_.vertical.SetChPos(source_id::kMath, kMathCentrePosition);
    services_.vertical.SetChScaleIndex(source_id::kMath, kMathScaleIndex);

    ResetFftTraces();
    services_.state.SyncMenuToRunInfo(task_id::kMath, 0, item::kLastItem);
    UserPreset(kApplyKey);
    storedTimeBaseMode_ = 0;
    for (const int32_t page : kListenedPages)
        services_.tasks.AddListener(page, task_id::kMath);
    // The trace comes back through the same path as a press of the Math key. With a boot recall in
    // progress the stored flag is not acted on here.
    if (services_.state.GetBootRecall() == 0 && services_.params.GetU8(kMathShownParam) == 1)
        OnPage({kMathKey, 1, 0});
}

int32_t TaskForMath::OnMessage(TaskMessage* msg)
{
    if (msg == nullptr)
        return 0;
    // While recording runs, the page refuses every message, lifecycle ones included, and hands
    // over to the Utility page. This test must therefore stay ahead of the others.
    if ((services_.state.GetFuncActive() & function_flag::kRecording) != 0) {
        services_.prompts.Show(kRecordingPrompt);
        services_.tasks.SwitchTo(task_id::kUtility);
        return 0;
    }
    if (RunLifecycleSlot(msg))
        return 0;
    switch (msg->code) {
    case task_code::kReloadTexts: {
        const std::string path = MenuPath();
        Menu().ReloadMenuText(path.c_str(), block_.get());
        ReadExtraTexts(path);
        UpdateThresholdTexts();
        UpdateLimitTexts();
        return 0;
    }
    default:
        break;
    }
    return Menu().HandleKey(msg->Key());
}

void TaskForMath::Deactivate(int32_t reason)
{
    // Reasons other than 0 and 2 leave the mode, the trace and the overlay untouched.
    if (reason != 0 && reason != 2)
        return;
    // Read before SetTypeItems overwrites it. Closing from FILTer (3) sets the type back to MATH,
    // yet the menu stays on the page of item 140.
    const int32_t oldMode = ItemValue(item::kType);
    SetTypeItems(math_mode::kMath);
    Menu().SetItemValue(item::kModeSel, 0);
    Menu().SetItemValue(item::kExpression, 0);
    // FFT's page is the one of its settings (item 14), not its first.
    constexpr std::array<int32_t, math_mode::kCount> kModePages{item::kType, item::kFftType, item::kLogicType,
                                                                item::kFilterType, item::kAdvancedType};
    Menu().SetPage(oldMode >= 0 && oldMode < static_cast<int32_t>(kModePages.size())
                       ? kModePages[static_cast<size_t>(oldMode)]
                       : item::kType);
    // Runs once the type items say MATH, so that is the mode applied. The mode mask and overlay
    // flags are cleared only afterwards, so nothing set here survives the shutdown.
    ChangeMode(kApplyKey);
    fft_->displayMode = 0;
    services_.state.SetFftDisplayMode(0);
    modeMask_ = 0;
    overlayFlags_ = 0;
    services_.state.SetMathType(math_mode::kMath);
    services_.tasks.RemoveProcess(task_id::kMath, 1);
    services_.tasks.RemoveDisplay(task_id::kMath);
    services_.vertical.SetChOnOff(source_id::kMath, 0);
    // Without this the next Init would switch the trace on again.
    services_.params.PutU8(kMathShownParam, 0);
    services_.state.ClearFuncActive(function_flag::kMathTraces);
    CloseFftKnobList();
}

void TaskForMath::HandleEvent(TaskEvent* ev, uint32_t)
{
    if (ev == nullptr)
        return;
    // A request from another page acts as the Math key and then applies the current mode. The kind
    // 4 branch below matters only in FFT mode, where the width is updated before both span label
    // sets.
    if (ev->kind == 3 && ev->eventCode == kMathKeyEventItem) {
        OnPage({kMathKey, 1, 0});
        ChangeMode(kApplyKey);
    } else if (ev->kind == 2 && ev->eventCode == 0) {
        rescaleRequest_ = true;
        ApplyMathScale();
    } else if (ev->kind == 2 && ev->eventCode == 1) {
        ResetWaterfall();
    } else if (ev->kind == 4 && ItemValue(item::kType) == math_mode::kFft) {
        UpdateTraceWidth();
        ApplyFftSpan(kApplyKey, 0);
        ApplyFftSpan(kApplyKey, 1);
    }
}

void TaskForMath::Leave(TaskMessage*)
{
    services_.state.SetFKnobActive(0);
    // The FFT flag is kept, so a shown spectrum is still drawn while another page is current:
    // flags 34 (FFT 2 plus pop-up 32) become 2.
    overlayFlags_ &= ~(math_overlay::kFormulaEditor | math_overlay::kThresholdLine | math_overlay::kValuePopup);
    // The keyboard goes with its pop-up flag, or a later key would still be typed into it.
    keyboardActive_ = false;
    filterPopup_ = false;
    Menu().SetItemValue(item::kExpression, 0);
    CloseFftKnobList();
}

void TaskForMath::Notify(TaskMessage* msg, int32_t)
{
    if (msg == nullptr)
        return;
    const uint16_t code = msg->code;
    const bool triggerKnob = code >= kFirstTriggerKnobKey && code <= kLastTriggerKnobKey;
    if (code == task_code::kMenuKey || code == kForceKey || triggerKnob)
        return;
    // Once this has switched math off, nothing further down applies, so the method moves to a
    // channel page and returns. CH2's page opens only when CH2 is on and CH1 is off; with both off
    // it is CH1's.
    if (RollSwitchOff()) {
        const uint16_t shown = services_.state.GetSourceOnMask();
        const bool ch2Only = (shown & (1u << source_id::kCh1)) == 0 && (shown & (1u << source_id::kCh2)) != 0;
        services_.tasks.SwitchTo(ch2Only ? task_id::kCh2 : task_id::kCh1);
        return;
    }
    const int32_t mode = services_.state.GetMathType();
    if (mode == math_mode::kFft) {
        if (IsMathShown())
            NotifyFft(code);
        NotifyFftLayout(code);
    } else {
        if (mode == math_mode::kMath && (code == kCh1Key || code == kCh2Key)) {
            // Both operands are checked again because a channel key may have changed which sources
            // are usable.
            ApplySourceRule(item::kSource1);
            ApplySourceRule(item::kSource2);
        }
        constexpr int kCentre = 233;
        constexpr int kHeight = 400;
        constexpr int kZoomCentre = 305;
        constexpr int kZoomHeight = 280;
        const bool zoom = services_.state.GetZoomMode() == 1;
        // Height is measured around the centre: 233 with 400 covers 33 to 433, and 305 with 280 in
        // zoom covers 165 to 445. FFT mode leaves its windows to NotifyFftLayout.
        services_.state.SetSourceWindow(source_id::kMath, zoom ? kZoomCentre : kCentre, zoom ? kZoomHeight : kHeight);
    }
    // Only recorded here; DrawOverlay reacts to a nonzero value.
    storedTimeBaseMode_ = services_.state.GetTimeBaseMode();
    if (services_.state.IsMultiScope() != 0 && IsMathShown()) {
        // The stored flag is cleared with the trace, so the next start does not bring it back.
        services_.vertical.SetChOnOff(source_id::kMath, 0);
        services_.params.PutU8(kMathShownParam, 0);
        RemoveFromLists();
    }
}

// Spends the menu key on closing whatever is open over the page. It returns 1 if a knob list, the
// formula editor, the threshold line or the filter pop-up was open, otherwise 0. A shown spectrum
// does not count.
int32_t TaskForMath::PreFilter(TaskMessage* msg, uint32_t)
{
    if (msg == nullptr || msg->code != task_code::kMenuKey)
        return 0;
    // Taken before the flag is cleared below; the line alone is enough for a result of 1.
    const bool thresholdShown = (overlayFlags_ & math_overlay::kThresholdLine) != 0;
    bool closed = false;
    if ((Menu().GetMenuFlags() & 1u) != 0) {
        CloseFftKnobList();
        closed = true;
    }
    if ((overlayFlags_ & math_overlay::kFormulaEditor) != 0) {
        overlayFlags_ &= ~math_overlay::kFormulaEditor;
        Menu().SetItemValue(item::kExpression, 0);
        UpdateEditorItemStates();
        closed = true;
    }
    overlayFlags_ &= ~math_overlay::kThresholdLine;
    if (filterPopup_) {
        overlayFlags_ &= ~math_overlay::kValuePopup;
        CloseFilterLimitPopup();
        closed = true;
    }
    if (!thresholdShown && !closed)
        return 0;
    services_.tasks.RemoveDisplay(task_id::kUtility);
    return 1;
}

void TaskForMath::Slot11() { services_.state.SetMathType(math_mode::kMath); }

void TaskForMath::OnLink(KeyArg key)
{
    if (key.code < menu_key::kSoftKey1 || key.code > menu_key::kPageDown)
        return;
    // A page holds seven items, so the third soft key (offset 2) on page 1 is item 1 * 7 + 2 = 9.
    const int32_t itemId = Menu().GetPage() * kItemsPerMenuPage + (key.code - menu_key::kSoftKey1);
    // A hidden item must not jump, although its key can still be pressed.
    if (menu_flag::Has(Menu().GetItemFlags(itemId), menu_flag::kHidden))
        return;
    constexpr int32_t kStartEndPage = 84;
    constexpr int32_t kCentreWidthPage = 91;
    constexpr std::array<int32_t, 4> kMarkerPages{35, 42, 49, 56};
    // The frequency item opens the page of the pair now in use: Freq Sel 0 gives start and end,
    // any other value centre and width.
    if (itemId == 9 || itemId == 21) {
        Menu().SetPage(ItemValue(item::kFreqSel) == 0 ? kStartEndPage : kCentreWidthPage);
        return;
    }
    if (itemId == 11 || itemId == 23) {
        const int32_t type = ItemValue(item::kMarkType);
        // Types 1, 2 and 3 open the pages of items 42, 49 and 56; 0 or an out-of-range value opens
        // 35.
        Menu().SetPage(type >= 1 && type <= 3 ? kMarkerPages[static_cast<size_t>(type)] : kMarkerPages[0]);
        return;
    }
    // An item without a link leaves the menu on its page.
    for (const Link& link : kLinks)
        if (link.itemId == itemId)
            Menu().SetPage(link.target);
}

