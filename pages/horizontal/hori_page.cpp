/*
 * Keeps the page's menu items and the instrument state in step: a value is stored in the menu
 * first, then a handler called with kApplyKey carries it onward. SetDefault binds the menu block
 * and writes start values, while Init loads the menu file, replaces unusable values and applies
 * the result. Afterwards keys and requests enter through OnMessage, and remote events through
 * HandleEvent. The bits in activity_ help decide whether the page stays on the display list, so
 * handlers clear their own bit before asking for removal. The constructor publishes the page for
 * free functions to find, and the destructor withdraws it.
 */
#include "pages/horizontal/hori_page.h"

#include <array>
#include <bit>
#include <cmath>

#include "core/fpga/fpga_bus.h"
#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "framework/menu/menu_keys.h"
#include "framework/menu/page_menu_path.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"

namespace {

namespace item = hori_item;
namespace act = hori_activity;

// Written when the page is built and destroyed; the handlers run later.
std::atomic<TaskForHori*> boundPage{nullptr};
// Held apart from boundPage so that the zoom query needs the run state alone and does not go
// through the page object.
std::atomic<SysRunState*> zoomState{nullptr};

constexpr std::string_view kMenuName = "Hori";
constexpr const char* kKeyRecordFolder = "Data/KeyRec";
constexpr uint16_t kHoriKey = 89;
constexpr uint16_t kMultiScopeRequest = 273;
constexpr int16_t kHoriSetting = 20;
constexpr int32_t kRecordingPrompt = 23;
constexpr int32_t kRollPrompt = 85;
constexpr int32_t kIndependentPrompt = 29;
constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};

constexpr std::array kDefaultRows{ParamRecord::U8(319, 0), ParamRecord::U8(39, 0), ParamRecord::U8(40, 0),
                                  ParamRecord::End()};

// The service items' values at every start.
struct ServiceStart {
    int32_t itemId;
    MenuValue value;
};
constexpr std::array<ServiceStart, 13> kServiceStarts{{
    {item::kDataRes, 5},
    {item::kDataCurr, 7},
    {item::kClkRes, 5},
    {item::kClkCur, 7},
    {item::kDacCoarse, 2000},
    {item::kDacFine, 2000},
    {item::kDacChRef, 1250},
    {item::kDacExt, 2000},
    {item::kGate, 20},
    {item::kAdc1, 4},
    {item::kAdc1 + 1, 4},
    {item::kAdc1 + 2, 4},
    {item::kAdc4, 4},
}};

// Where each link item leads: the item whose menu page it shows.
struct Link {
    int32_t itemId;
    int32_t target;
};
// The item ids are distinct, so the scan in OnLink, which does not stop at a match, changes the
// page at most once per key.
constexpr std::array<Link, 27> kLinks{{
    {5, 7},     {6, 14},    {11, 0},    {14, 91},  {15, 42},  {17, 49},  {18, 21},  {19, 35},
    {25, 28},   {31, 105},  {32, 14},   {39, 0},   {46, 14},  {48, 0},   {50, 112}, {51, 119},
    {54, 56},   {56, 98},   {59, 77},   {60, 63},  {67, 70},  {74, 49},  {83, 59},  {95, 14},
    {102, 56},  {118, 49},  {123, 49},
}};

}  // namespace

std::atomic<int32_t> SourceRequestCounter{0};

bool IsZoomWindowOn()
{
    // The pointer is loaded once into a local, so the null test and the call use the same value.
    // With no page built the answer is false.
    SysRunState* state = zoomState.load();
    return state != nullptr && (state->GetFuncActive() & function_flag::kZoomWindow) != 0;
}

TaskForHori* BoundHoriPage() { return boundPage.load(); }

TaskForHori::TaskForHori(const AcquisitionServices& services, AcquisitionControl& control, SysTools& tools,
                         CommandRunner& runner)
    : services_(services),
      control_(control),
      tools_(tools),
      runner_(runner),
      block_(MakeHoriMenuBlock()),
      recorder_(services.panel, services.clock, kKeyRecordFolder)
{
    // Published in the constructor body, after the member initialisers have run, so a handler that
    // finds the pointer sees initialised members.
    boundPage.store(this);
    zoomState.store(&services.state);
}

// Each pointer is cleared only if it still holds this page's own value. If a newer page has
// already registered itself, the exchange fails and that registration survives.
TaskForHori::~TaskForHori()
{
    TaskForHori* self = this;
    boundPage.compare_exchange_strong(self, nullptr);
    SysRunState* state = &services_.state;
    zoomState.compare_exchange_strong(state, nullptr);
}

int32_t TaskForHori::ItemValue(int32_t itemId) const { return static_cast<int32_t>(Menu().GetValueLow(itemId)); }
uint64_t TaskForHori::Functions() const { return services_.state.GetFuncActive(); }
// The menu item holds the bit pattern of a double, not a number of seconds. Writers must use
// std::bit_cast as well: an ordinary conversion to an integer would turn 1e-7 into 0.
double TaskForHori::HoldoffSeconds() const { return std::bit_cast<double>(Menu().GetItemValue(item::kHoldoff)); }
bool TaskForHori::IsMultiScopeOn() const { return services_.state.IsMultiScope() != 0; }
bool TaskForHori::IsZoomItemOn() const { return ItemValue(item::kType) == 1; }
bool TaskForHori::IsStopped() const { return services_.state.GetRunStatus(0) == run_status::kStop; }

// Reads the flags and changes the hidden bit alone, so the item's other flags keep their values.
void TaskForHori::SetHidden(int32_t itemId, bool hidden)
{
    const uint64_t flags = Menu().GetItemFlags(itemId);
    Menu().SetItemFlags(itemId, hidden ? flags | menu_flag::kHidden : flags & ~menu_flag::kHidden);
}

void TaskForHori::SetOtherHidden(int32_t taskId, int32_t itemId, bool hidden)
{
    const uint64_t flags = Menu().GetOtherItemFlags(taskId, itemId);
    // A result with all 64 bits set is treated as no flags to edit, and the other task's item is
    // left alone. Without this test, clearing the hidden bit would write back a word with nearly
    // every flag set.
    if (flags == ~uint64_t{0})
        return;
    const uint64_t changed = hidden ? flags | menu_flag::kHidden : flags & ~menu_flag::kHidden;
    Menu().SetOtherItemFlags(taskId, itemId, static_cast<int32_t>(changed));
}

void TaskForHori::SetDefault()
{
    // The block is bound first because the item writes below go through the menu.
    Menu().BindBlock(block_.get());
    services_.params.PutList(kDefaultRows);
    Menu().SetItemValue(item::kHoldoff, std::bit_cast<MenuValue>(kHoldoffMin));
    for (const int32_t id : {item::kType, item::kDirection, item::kSpeed, item::kStart})
        Menu().SetItemValue(id, 0);
    // The state is asked before SetMultiScopeOff runs, since that call comes last in both branches
    // and the answer decides whether the hardware needs to be brought back. Only a start from
    // multi-scope mode writes the bus request, sets up the ADCs again and clears the prompt;
    // otherwise hiding the split item is enough.
    if (IsMultiScopeOn()) {
        Menu().SetItemValue(item::kMultiScope, 0);
        services_.bus.WriteBusRequest(0);
        ReinitAdcs();
        services_.prompts.Clear();
        services_.state.SetMultiScopeOff();
        SetOtherHidden(task_id::kAcquire, 2, false);
    } else {
        SetHidden(item::kSplit, true);
        services_.state.SetMultiScopeOff();
    }
}

// The order matters: load the file, replace bad values, then run the handlers. Calling a handler
// earlier would apply an unchecked value from the file.
void TaskForHori::Init()
{
    Menu().LoadMenuFile(PageMenuPath(services_.state, kMenuName).c_str(), block_.get());
    // A blank or foreign EEPROM may hold anything: out-of-range values load as the defaults.
    for (const int32_t id : {item::kTimeBase, item::kType})
        if (ItemValue(id) > 1)
            Menu().SetItemValue(id, 0);
    const double holdoff = HoldoffSeconds();
    // The finite test is needed because a NaN fails both comparisons and would pass as valid. The
    // lower bound is the SCPI limit, not the menu's: a stored 9e-8 is kept, while 5e-8 or 11 is
    // replaced by 1e-7.
    if (!std::isfinite(holdoff) || holdoff < kScpiHoldoffMin || holdoff > kHoldoffMax)
        Menu().SetItemValue(item::kHoldoff, std::bit_cast<MenuValue>(kHoldoffMin));
    alternation_ = 0;
    OnTimeBaseMode(kApplyKey);
    OnZoom(kApplyKey);
    services_.state.SetMultiScopeOff();
    OnHoldoff(kApplyKey);
    Menu().SetItemValue(item::kDebugMsg, 1);
    services_.state.SetDebugMsg(1);
    // Written after the menu file is loaded, so whatever the file held for these items is
    // overwritten.
    for (const ServiceStart& start : kServiceStarts)
        Menu().SetItemValue(start.itemId, start.value);
    // The calibration-error flag is 0 or 1; a blank EEPROM's 0xFF is neither.
    caliError_ = services_.params.GetU8(hori_param::kCaliError) == 1 ? 1 : 0;
    if (caliError_ != 0)
        services_.tasks.AddDisplay(task_id::kHorizontal, 0, 0);
    services_.state.SetHoriSetting(kHoriSetting);
    SetHidden(item::kSplit, true);
    services_.state.SetMultiScopeOff();
}

// The tests run in order of priority. While recording, every message is answered with the Utility
// page and a prompt, before the lifecycle slots or the menu see it. Next come the lifecycle slots,
// and what they do not take is sorted by code, with unlisted codes going to the menu as keys. A
// null message returns 0.
int32_t TaskForHori::OnMessage(TaskMessage* msg)
{
    if (msg == nullptr)
        return 0;
    if ((Functions() & function_flag::kRecording) != 0) {
        services_.tasks.ShowTask(task_id::kUtility, -1);
        services_.prompts.Show(kRecordingPrompt);
        return 0;
    }
    if (RunLifecycleSlot(msg))
        return 0;
    switch (msg->code) {
    case task_code::kReloadTexts:
        Menu().ReloadMenuText(PageMenuPath(services_.state, kMenuName).c_str(), block_.get());
        return 0;
    case menu_key::kMenu:
        // With the holdoff keyboard open, the menu key closes it and goes no further, so the same
        // press does not also act on the menu.
        if ((activity_ & act::kHoldoffKeyboard) != 0) {
            CloseHoldoffKeyboard();
            return 1;
        }
        return Menu().HandleKey(msg->Key());
    case kMultiScopeRequest:
        // The message's count is passed on unchanged, because OnMultiScope gives 128 a special
        // meaning when no real key is involved.
        OnMultiScope({menu_key::kApply, msg->count, 0});
        return 0;
    default:
        return Menu().HandleKey(msg->Key());
    }
}

// Kind 3 addresses an item through eventCode, with its new value in eventValue where one is used.
// Kind 2 with code 1 toggles the zoom window. Other events are dropped.
void TaskForHori::HandleEvent(TaskEvent* ev, uint32_t)
{
    if (ev == nullptr)
        return;
    const uint64_t functions = Functions();
    if (ev->kind == 3) {
        switch (ev->eventCode) {
        case item::kTimeBase:
            Menu().SetItemValue(item::kMultiScope, 0);
            OnMultiScope(kApplyKey);
            break;
        case item::kType:
            if ((functions & function_flag::kRoll) != 0) {
                services_.prompts.Show(kRollPrompt);
            } else if ((functions & function_flag::kRecording) != 0) {
                services_.prompts.Show(kRecordingPrompt);
            } else {
                // The old value is kept because ApplyZoomKey works on the item already stored.
                // When it refuses, the item is put back, so the menu does not show a zoom mode
                // that was not applied.
                const MenuValue old = Menu().GetItemValue(item::kType);
                Menu().SetItemValue(item::kType, ev->eventValue != 0 ? 1 : 0);
                if (!ApplyZoomKey(kApplyKey))
                    Menu().SetItemValue(item::kType, old);
            }
            break;
        case item::kHoldoff:
            Menu().SetItemValue(item::kHoldoff,
                                std::bit_cast<MenuValue>(static_cast<double>(static_cast<int64_t>(ev->eventValue))));
            OnHoldoff(kApplyKey);
            break;
        case item::kCaliService:
            services_.tasks.ShowTask(task_id::kHorizontal, MenuModel::PageOfItem(item::kCaliService));
            break;
        default:
            break;
        }
        return;
    }
    if (ev->kind != 2 || ev->eventCode != 1)
        return;
    // The first mode that matches decides the prompt, so multi-scope together with roll shows only
    // the multi-scope one. In each refused case the zoom item stays as it was.
    if (IsMultiScopeOn()) {
        services_.prompts.Show(kIndependentPrompt);
    } else if ((functions & function_flag::kRoll) != 0) {
        services_.prompts.Show(kRollPrompt);
    } else if ((functions & function_flag::kRecording) != 0) {
        services_.prompts.Show(kRecordingPrompt);
    } else {
        // With pass/fail active, its mask shown, or an FFT in split screen, the item is not
        // flipped, but OnZoom still runs and applies the present value again.
        const bool keepZoom = (functions & function_flag::kPassFail) != 0 || services_.state.GetPfMaskShown() != 0 ||
                              ((functions & function_flag::kFft) != 0 && services_.state.GetFftSplitScreen() != 0);
        if (!keepZoom)
            Menu().SetItemValue(item::kType, IsZoomItemOn() ? 0 : 1);
        OnZoom(kApplyKey);
    }
}

// Drops the holdoff keyboard, takes the page off both task lists and returns the time base to mode
// 0. The item is written before OnTimeBaseMode, which applies what is stored.
void TaskForHori::Deactivate(int32_t)
{
    activity_ &= ~act::kHoldoffKeyboard;
    holdoffKeyboard_ = {};
    services_.tasks.RemoveProcess(task_id::kHorizontal, 0);
    services_.tasks.RemoveDisplay(task_id::kHorizontal);
    Menu().SetItemValue(item::kTimeBase, 0);
    OnTimeBaseMode(kApplyKey);
}

void TaskForHori::Leave(TaskMessage*)
{
    Menu().ClosePopup();
    services_.state.SetFKnobActive(0);
    activity_ &= ~act::kHoldoffKeyboard;
    holdoffKeyboard_ = {};
    // The keyboard bit is already cleared here. An activity of 8 has become 0 and the display is
    // removed, unless the time-base message item is 1; 24 has become 16, so the display stays.
    if (activity_ == 0 && ItemValue(item::kTimeBaseMsg) != 1)
        services_.tasks.RemoveDisplay(task_id::kHorizontal);
}

void TaskForHori::LeaveDisplayWhenIdle()
{
    if (activity_ == 0)
        services_.tasks.RemoveDisplay(task_id::kHorizontal);
}

void TaskForHori::OnLink(KeyArg key)
{
    if (key.code < menu_key::kSoftKey1 || key.code > menu_key::kPageDown)
        return;
    // Item ids run on across menu pages, so the id is the page's first item plus the key's offset.
    // On page 0, a code of kSoftKey1 + 5 gives item 5, whose row leads to 7. An id without a row
    // does nothing.
    const int32_t itemId = Menu().GetPage() * kItemsPerMenuPage + (key.code - menu_key::kSoftKey1);
    for (const Link& link : kLinks)
        if (link.itemId == itemId)
            Menu().SetPage(link.target);
}

// The page's own key shows the page, or with help active only sends a help request and leaves
// before anything is synchronised. Any other code skips that part and just refreshes the run info,
// knob and arrow LEDs.
void TaskForHori::OnPageEntry(KeyArg key)
{
    if (key.code == kHoriKey) {
        if ((Functions() & function_flag::kHelp) != 0) {
            SendHelpRequest(services_.tasks, kHoriKey);
            return;
        }
        services_.tasks.ShowTask(task_id::kHorizontal, -1);
    }
    services_.state.SyncMenuToRunInfo(task_id::kHorizontal);
    services_.state.SetFKnobActive(Menu().HasKnobItem() ? 1 : 0);
    services_.state.SetNaviArrowLeds((activity_ & act::kFineStep) != 0 ? 1 : 0);
}

void TaskForHori::OnStartTest(KeyArg key)
{
    Menu().ApplyKey(key, item::kStartTest);
    if (ItemValue(item::kStartTest) == 2) {
        // Assigned rather than OR-ed in, so starting the test drops the other activity bits. The
        // equality test in the other branch matches this, and a different activity is left running
        // when the item moves off 2.
        activity_ = act::kRebootTest;
        rebootStartTaken_ = false;
        services_.tasks.AddProcess(task_id::kHorizontal, 0, 0);
    } else {
        if (activity_ == act::kRebootTest)
            activity_ = 0;
        LeaveProcessWhenIdle();
    }
}

void TaskForHori::OnDebugMsg(KeyArg key)
{
    Menu().ApplyKey(key, item::kDebugMsg);
    // The key is applied first, so the state receives the item's new value.
    services_.state.SetDebugMsg(static_cast<int16_t>(ItemValue(item::kDebugMsg)));
}

void TaskForHori::OnRst(KeyArg) { services_.bus.ResetAcquire(); }
