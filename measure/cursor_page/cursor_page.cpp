/*
 * Runs the life of the cursor page: defaults, start-up, messages, periodic trace copies, drawing
 * and events from other pages. Start-up loads the menu file, corrects bad values and then passes
 * the stored state through the same handlers that keys use. DataProcess copies traces into the
 * cursor layer and DrawOverlay later draws from that layer, both choosing between XY, multi-scope
 * and normal display. Layout is worked out in a fixed order: UpdateLayoutCode picks the code,
 * UpdateLayout sets the windows for it, and the Map methods then place the lines in those windows.
 */
#include "measure/cursor_page/cursor_page.h"

#include <algorithm>

#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/vertical/ysystem.h"
#include "core/store/param_store.h"
#include "framework/draw/keo_draw.h"
#include "framework/menu/menu_keys.h"
#include "framework/menu/page_menu_path.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "measure/cursor_page/cursor_items.h"
#include "platform/clock.h"

namespace {

namespace ci = cursor_item;
namespace ff = function_flag;

// Lets the menu's plain function handlers find the page. Set by the constructor and cleared by the
// destructor.
std::atomic<TaskForCursor*> boundPage{nullptr};

constexpr std::string_view kMenuName = "Cursor";
constexpr int32_t kRecordingPrompt = 23;
constexpr int32_t kEventStep = 2;
constexpr int32_t kEventSetItem = 3;
constexpr int32_t kEventResetXy = 4;
constexpr uint16_t kTimebaseKnobPush = 78;
constexpr int64_t kRefreshMs = 500;
constexpr int32_t kAutoSetupReason = 2;

constexpr std::array<int32_t, 4> kListenedPages{task_id::kMath, task_id::kDisplay, task_id::kTrigger,
                                                task_id::kSystem};

constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};

// The last number of each window is its height as a share of the full 400 rows (433 - 33). The
// zoom window has 445 - 165 = 280 rows, so 0.7, and each split half has 200, so 0.5. Change the
// edges and the scale together.
constexpr CursorWindow kFullWindow{50, 750, 33, 433, 1.0, 1.0};
constexpr CursorWindow kZoomWindow{50, 750, 165, 445, 1.0, 0.7};
constexpr CursorWindow kSplitTop{50, 750, 33, 233, 1.0, 0.5};
constexpr CursorWindow kSplitBottom{50, 750, 241, 441, 1.0, 0.5};

}  // namespace

TaskForCursor* BoundCursorPage() { return boundPage.load(); }

TaskForCursor::TaskForCursor(const AcquisitionServices& services, _cursor_draw& layer)
    : services_(services), layer_(layer), block_(MakeCursorMenuBlock())
{
    boundPage.store(this);
}

TaskForCursor::~TaskForCursor()
{
    TaskForCursor* self = this;
    // Clears the pointer only if it still names this page, so destroying an older page does not
    // unbind a newer one.
    boundPage.compare_exchange_strong(self, nullptr);
}

std::string TaskForCursor::MenuPath() const { return PageMenuPath(services_.state, kMenuName); }

// Changes just the given flag and writes the item's other flags back as they were.
void TaskForCursor::SetItemFlag(int32_t itemId, uint64_t flag, bool on)
{
    const uint64_t flags = Menu().GetItemFlags(itemId);
    Menu().SetItemFlags(itemId, on ? flags | flag : flags & ~flag);
}

bool TaskForCursor::IsShown(int source) const
{
    // Numbers outside 0 to 15 count as not shown, which also keeps the shift in range for a
    // negative source.
    return source >= 0 && source < 16 && (services_.state.GetSourceOnMask() >> source & 1u) != 0;
}

bool TaskForCursor::MathShown() const { return IsShown(source_id::kMath); }

uint32_t TaskForCursor::MathModeSel() const
{
    // The Math menu's "Mode Sel": 1 and 2 split the screen with the FFT.
    constexpr int32_t kMathModeSelItem = 0x4D;
    return static_cast<uint32_t>(Menu().GetOtherItemValue(task_id::kMath, kMathModeSelItem) & 0xFFFF);
}

// True only when Math is shown, its type is FFT and its mode equals modeSel. OnSourceKey asks with
// 1 to refuse a source change, and LineView asks with 2 to hide the lines.
bool TaskForCursor::FftSplitWithMath(uint32_t modeSel) const
{
    constexpr int16_t kMathFft = 1;
    return services_.state.GetMathType() == kMathFft && MathModeSel() == modeSel && MathShown();
}

bool TaskForCursor::IsMultiScope() const { return services_.state.IsMultiScope() != 0; }

void TaskForCursor::ReadDisplayKind()
{
    Params().timeBaseMode = services_.state.GetTimeBaseMode();
    // Any time-base mode other than 0 counts as XY here.
    displayKind_ = Params().timeBaseMode == 0 ? kDisplayYt : kDisplayXy;
}

void TaskForCursor::ClearCursorBits() { services_.state.ClearFuncActive(ff::kCursorsOrMarks); }

void TaskForCursor::JoinLists()
{
    constexpr uint32_t kProcessArg = 0;
    constexpr uint32_t kDisplayArg = 1;
    services_.tasks.AddProcess(task_id::kCursor, 0, kProcessArg);
    services_.tasks.AddDisplay(task_id::kCursor, 0, kDisplayArg);
}

void TaskForCursor::LeaveLists()
{
    services_.tasks.RemoveDisplay(task_id::kCursor);
    services_.tasks.RemoveProcess(task_id::kCursor, 1);
}

void TaskForCursor::SetDefault()
{
    namespace param = cursor_param;
    constexpr std::array<ParamRecord, 10> kDefaults{{
        ParamRecord::U8(param::kEnable, 0),
        ParamRecord::U8(param::kYtType, 0),
        ParamRecord::U8(param::kSpare, 0),
        ParamRecord::U8(param::kEnableXy, 0),
        ParamRecord::U8(param::kTypeXy, 0),
        ParamRecord::U8(param::kModeXy, 0),
        ParamRecord::U8(param::kSourceXy, 0),
        ParamRecord::U8(param::kHoriUnitXy, 0),
        ParamRecord::U8(param::kMsType, 0),
        ParamRecord::I16(param::kSourceSelection, 1),
    }};
    services_.params.PutList(kDefaults);
    // The block is bound before the write below, which goes to an item inside it.
    Menu().BindBlock(block_.get());
    // "Source" has no parameter id of its own, so its selection is set by hand to match the stored
    // default of 1, which is option 0, CH1.
    Menu().SetValueHigh(ci::kSource, 1);
}

void TaskForCursor::Init()
{
    Menu().LoadMenuFile(MenuPath().c_str(), block_.get());
    // A stored value outside its list takes the first option.
    for (const int32_t itemId : {ci::kEnable, ci::kMsEnable, ci::kEnableXy, ci::kTypeXy, ci::kModeXy, ci::kSourceXy,
                                 ci::kHoriUnitXy})
        if (ItemValue(itemId) >= cursor_options::kOnOff)
            SetItem(itemId, 0);
    // ApplyStoredState chooses between the YT and XY track modes by this result.
    ReadDisplayKind();
    ApplyStoredState();
    layer_.InitLayout();
    for (const int32_t source : kListenedPages)
        services_.tasks.AddListener(source, task_id::kCursor);
    if (services_.state.GetBootRecall() == 0) {
        ApplyEnable(kApplyKey);
        LoadSourceFromStore();
    }
}

int32_t TaskForCursor::OnMessage(TaskMessage* msg)
{
    if (msg == nullptr)
        return 0;
    if (RunLifecycleSlot(msg))
        return 0;
    switch (msg->code) {
    case task_code::kReloadTexts:
        Menu().ReloadMenuText(MenuPath().c_str(), block_.get());
        return 0;
    default:
        break;
    }
    // Tested after the lifecycle and text messages, so those still work during a recording. Any
    // other message is dropped, and the user is sent to the Utility page with a prompt.
    if ((services_.state.GetFuncActive() & ff::kRecording) != 0) {
        services_.tasks.ShowTask(task_id::kUtility, -1);
        services_.prompts.Show(kRecordingPrompt);
        return 0;
    }
    return static_cast<int16_t>(Menu().HandleKey(msg->Key()));
}

// Puts the stored settings into effect through the key handlers. The first three calls must keep
// their order: the code selects the windows, and the mapping reads them.
void TaskForCursor::ApplyStoredState()
{
    UpdateLayoutCode();
    UpdateLayout();
    MapCursorPositions();
    ApplyYtType(StoredCursorType(services_.params.GetU8(cursor_param::kYtType)));
    UpdateTypeFunctionBit(ci::kEnable);
    LoadSourceFromStore();
    OnTypeXy(kApplyKey);
    OnSourceXy(kApplyKey);
    // Only the mode item of the display in use is applied, and only if its cursors are on.
    if (displayKind_ == kDisplayYt && ytState_ != kOff) {
        Params().trackMode = static_cast<int16_t>(ItemValue(ci::kMode));
        ytSwallow_ = true;
    } else if (displayKind_ == kDisplayXy && xyState_ != kOff) {
        Params().xyTrackMode = static_cast<int16_t>(ItemValue(ci::kModeXy));
        xySwallow_ = true;
    }
    ApplyScopeType(StoredCursorType(services_.params.GetU8(cursor_param::kMsType)));
    UpdateTypeFunctionBit(ci::kMsEnable);
    services_.prompts.Show(cursor_prompt::kScopeSource);
}

void TaskForCursor::UpdateLayoutCode()
{
    const SysRunState& state = services_.state;
    const int16_t zoom = state.GetZoomMode();
    const int16_t timeBase = state.GetTimeBaseMode();
    // Multi-scope is tested first and overrides zoom, and zoom mode 1 overrides the time-base
    // mode: zoom 1 with a nonzero time base still gives kZoom. kNotYt needs zoom 0 and a nonzero
    // time base.
    if (IsMultiScope())
        layoutCode_ = state.GetSplitScreen() != 0 ? cursor_layout::kMultiScopeSplit : cursor_layout::kMultiScope;
    else if (zoom == 1)
        layoutCode_ = cursor_layout::kZoom;
    else if (zoom == 0 && timeBase != 0)
        layoutCode_ = cursor_layout::kNotYt;
    else
        layoutCode_ = cursor_layout::kNormal;
}

// Uses layoutCode_ as it stands, so call UpdateLayoutCode first. The normal and zoom layouts write
// only windows and the multi-scope ones only msWindows; kNotYt leaves both as they were.
void TaskForCursor::UpdateLayout()
{
    CursorParams& p = Params();
    switch (layoutCode_) {
    case cursor_layout::kNormal:
        p.windows.fill(kFullWindow);
        break;
    case cursor_layout::kZoom:
        p.windows.fill(kZoomWindow);
        break;
    case cursor_layout::kMultiScope:
        p.msWindows.fill(kFullWindow);
        break;
    case cursor_layout::kMultiScopeSplit:
        p.msWindows = {kSplitTop, kSplitBottom};
        break;
    default:
        break;
    }
}

void TaskForCursor::MapCursorPositions()
{
    CursorParams& p = Params();
    // Line set and window are paired by index, so both arrays need the same order.
    for (size_t set = 0; set < p.lines.size(); ++set)
        MapCursorLineSet(p.lines[set], p.windows[set]);
}

void TaskForCursor::MapScopeCursorPositions()
{
    CursorParams& p = Params();
    for (size_t set = 0; set < p.msLines.size(); ++set)
        MapCursorLineSet(p.msLines[set], p.msWindows[set]);
}

// Copies traces into the cursor layer when a refresh is due. The Source-XY update at the end is
// outside that limit and runs on each call.
void TaskForCursor::DataProcess()
{
    const SysRunState& state = services_.state;
    const int64_t now = services_.clock.NowMs();
    // The first call only starts the clock, so a copy due by time alone comes more than 500 ms
    // later.
    if (!lastRefreshMs_)
        lastRefreshMs_ = now;
    const int16_t status = state.GetRunStatus(0);
    // After exactly 500 ms no copy is due yet, after 501 ms it is. A stopped scope, or a triggered
    // one in normal sweep, copies at once without waiting for the interval.
    const bool due = now - *lastRefreshMs_ > kRefreshMs || status == run_status::kStop ||
                     (status == run_status::kTriged && state.GetTrigSweep() == kSweepNormal);
    const int16_t active = state.GetActiveCh();
    const bool activeChannel = active == source_id::kCh1 || active == source_id::kCh2;
    const CursorTraceInputs inputs{state, services_.core};
    if (due) {
        if (Params().timeBaseMode != 0) {
            layer_.CopyXyTraces(inputs);
        } else if (IsMultiScope()) {
            // With neither CH1 nor CH2 active, the multi-scope source falls back to 0.
            Params().msSource = activeChannel ? active : 0;
            SetItem(ci::kMsSource, static_cast<uint64_t>(Params().msSource));
            layer_.CopyMultiScopeTrace(inputs);
        } else {
            layer_.CopyYtTraces(inputs, sourceMask_);
        }
        lastRefreshMs_ = now;
    }
    // Written only on a change: the item is stored in the EEPROM.
    if (Params().timeBaseMode != 0 && activeChannel && ItemValue(ci::kSourceXy) != static_cast<uint32_t>(active))
        SetItem(ci::kSourceXy, static_cast<uint64_t>(active));
}

// modeItem is kMode or kMsMode, so the tracking state comes from the menu item of the display
// being drawn.
CursorLineView TaskForCursor::LineView(int type, int32_t modeItem) const
{
    CursorLineView view;
    view.type = type;
    view.track = ItemValue(modeItem) != 0;
    view.sourceMask = sourceMask_;
    view.sourceOnMask = services_.state.GetSourceOnMask();
    constexpr uint32_t kFftBesideTrace = 2;
    // The lines are hidden only if Math is the cursor source and Mode Sel is 2.
    view.hiddenByFftSplit = layer_.GetCursorParams()->source == source_id::kMath && FftSplitWithMath(kFftBesideTrace);
    return view;
}

CursorReadoutInputs TaskForCursor::ReadoutInputs() const
{
    // Filled by position, so the values must stay in the field order of CursorReadoutInputs.
    // logicMath_ points to kNoLogicMath until BindLogicMath is called, so it can be dereferenced
    // before then.
    return {services_.state, services_.horizontal, services_.vertical, services_.core, *logicMath_, layoutCode_,
            ytType_.load(),  msType_,              xyType_.load(),    sourceMask_};
}

void TaskForCursor::DrawOverlay()
{
    keo_draw& screen = services_.drawer;
    if (Params().timeBaseMode != 0) {
        if (xyState_ == kOn) {
            const CursorReadoutInputs inputs = ReadoutInputs();
            layer_.DrawXyCursors(screen, inputs);
            layer_.DrawXyReadout(screen, inputs);
        }
        return;
    }
    // Refreshed before the on/off test, so layoutCode_ stays current in YT display even while the
    // cursors are off. Both the choice of lines below and the readout depend on it.
    UpdateLayoutCode();
    if (ytState_ != kOn)
        return;
    if (layoutCode_ == cursor_layout::kNormal || layoutCode_ == cursor_layout::kZoom)
        layer_.DrawYtCursors(screen, LineView(ytType_.load(), ci::kMode));
    else
        layer_.DrawMultiScopeCursors(screen, LineView(msType_, ci::kMsMode));
    layer_.DrawYtReadout(screen, ReadoutInputs());
}

// Only reason 2 switches the cursors off. It clears the enable item of the current display and
// lets ApplyEnable do the rest.
void TaskForCursor::Deactivate(int32_t reason)
{
    if (reason != kAutoSetupReason)
        return;
    SetItem(Params().timeBaseMode != 0 ? ci::kEnableXy : ci::kEnable, 0);
    ApplyEnable(kApplyKey);
}

void TaskForCursor::HandleEvent(TaskEvent* ev, uint32_t)
{
    if (ev == nullptr)
        return;
    // Steps 0 and 4 below call UpdateLayout, which needs a current code.
    UpdateLayoutCode();
    const uint64_t value = ev->eventValue;
    if (ev->kind == kEventSetItem) {
        // Only values inside the items' lists and the type keys are taken.
        switch (ev->eventCode) {
        case ci::kEnable:
        case ci::kEnableXy:
            if (value >= cursor_options::kOnOff)
                return;
            // The item is written first because ApplyEnable is then called with the apply key,
            // which works from the item's present value.
            SetItem(ev->eventCode, value);
            ClearCursorBits();
            ApplyEnable(kApplyKey);
            OnPageKey(kApplyKey);
            break;
        case ci::kTime:
            // For this event the value is a type key code, not an item value: kFirstType + 1
            // selects the second button.
            if (value < cursor_key::kFirstType || value > cursor_key::kLastType)
                return;
            ClearCursorBits();
            OnTypeKey({static_cast<uint16_t>(value), 1, 0});
            break;
        case ci::kTypeXy:
            if (value >= cursor_options::kTypeXy)
                return;
            SetItem(ci::kTypeXy, value);
            ClearCursorBits();
            OnTypeXy(kApplyKey);
            break;
        default:
            break;
        }
    } else if (ev->kind == kEventStep) {
        switch (ev->eventCode) {
        // Steps 0 and 4 recompute the windows and place the YT or the multi-scope lines again;
        // steps 1 and 2 pass the event on as a key for the YT or XY cursors.
        case 0:
            UpdateLayout();
            MapCursorPositions();
            break;
        case 1:
            HandleYtKey(ev->Key());
            break;
        case 2:
            HandleXyKey(ev->Key());
            break;
        case 4:
            UpdateLayout();
            MapScopeCursorPositions();
            break;
        default:
            break;
        }
    } else if (ev->kind == kEventResetXy) {
        // With no option disabled, ResetXy always settles on option 0.
        Menu().SetOptionMask(ci::kSourceXy, 0);
        ResetXy();
    }
}

void TaskForCursor::Leave(TaskMessage*) { services_.state.SetFKnobActive(0); }

void TaskForCursor::Notify(TaskMessage* msg, int32_t)
{
    if (msg == nullptr || msg->code != kTimebaseKnobPush)
        return;
    UpdateLayoutCode();
    UpdateLayout();
    MapCursorPositions();
}

int32_t TaskForCursor::PreFilter(TaskMessage*, uint32_t) { return 0; }
