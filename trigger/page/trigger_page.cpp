// The Trigger page's slots: defaults, start-up, messages, events, listeners and leaving.

#include "trigger/page/trigger_page.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "framework/draw/keo_draw.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "trigger/decode/decode_records.h"
#include "trigger/page/trigger_knob_lists.h"

namespace {

namespace item = trigger_item;
namespace type = trigger_type;
namespace menu_page = trigger_menu_page;

// Written when the page is built and destroyed; the handlers run later.
std::atomic<TaskForTrigger*> boundPage{nullptr};

constexpr uint16_t kKeyMenu = menu_key::kMenu;
// A header and a few bytes carry no record.
constexpr uint32_t kMinDecodeBytes = 5;
constexpr uint16_t kKeyForce = 49;
constexpr uint16_t kKeyMode = 50;
constexpr uint16_t kKeySingle = 51;
constexpr uint16_t kKeyBus = 59;
constexpr uint16_t kKeyModeFromScpi = 278;
constexpr uint16_t kKeyTrigger = 48;
constexpr uint16_t kKeyTrigLevelOk = 82;
constexpr uint16_t kKeyCh1 = 40;
constexpr uint16_t kKeyCh2 = 41;

constexpr int32_t kRecordingPrompt = 23;
constexpr int32_t kAlternatePrompt = 87;
constexpr uint64_t kFourBit = 0x4;

// Passed to TriggerDispatch when a change needs the refresh and the trigger program but no
// front-panel key caused it.
constexpr KeyArg kNoKey{menu_key::kApply, 1, 0};
// This code goes both into the menu's code items and into the three-bit fields of
// durationPattern_, so it has to stay below 8.
constexpr uint32_t kDontCareCode = 2;

constexpr uint16_t kDefaultLineNum = 1;
constexpr uint32_t kDefaultParam105 = 2;
constexpr double kDefaultTime = 1e-6;
constexpr uint16_t kDefaultEdgeNum = 1;

// Inclusive bounds in seconds. The items hold the bit pattern of a double in their 64-bit menu
// value, so ClampTimeItems converts with bit_cast rather than a numeric cast.
struct TimeRange {
    int32_t itemId;
    double minimum;
    double maximum;
};
constexpr std::array<TimeRange, 7> kTimeRanges{{
    {item::kWindowTime, 8e-9, 10.0},
    {item::kTimeOutTime, 8e-9, 10.0},
    {item::kSetupHoldTime, 8e-9, 10.0},
    {item::kNthEdgeIdle, 8e-9, 10.0},
    {item::kSpiIdleTime, 1e-7, 1.0},
    {item::kLowLimit, 8e-9, 1.0},
    {item::kUppLimit, 8e-9, 1.0},
}};

// The bus items each bus's "When" (or baud list) leaves in use; the others are disabled.
struct DependentItems {
    // The item whose current value is looked up in valuesInUse.
    int32_t governing;
    // Unused places are filled with -1, which ShowBusItems skips.
    std::array<int32_t, 3> items;
    uint32_t valuesInUse;  // bit n: value n uses the items
};
// A bus can have several rows that overlap: SPI "When" 1 has its bit in both SPI rows, so data and
// idle time are in use together. An item must stay in a single row, because ShowBusItems writes
// the flag row by row and a later row would override an earlier one.
constexpr std::array<DependentItems, 14> kDependentItems{{
    {item::kRs232When, {item::kRs232Data, -1, -1}, 1u << 3},
    {item::kI2cWhen, {item::kI2cAddrMode, item::kI2cAddrHex, -1}, 1u << 4 | 1u << 6},
    {item::kI2cWhen, {item::kI2cDataBytes, item::kI2cDataHex, -1}, 1u << 5 | 1u << 6},
    {item::kSpiWhen, {item::kSpiDataLen, item::kSpiDataText, -1}, 1u << 1 | 1u << 3},
    {item::kSpiWhen, {item::kSpiIdleTime, -1, -1}, 1u << 0 | 1u << 1},
    {item::kCanWhen, {item::kCanFormat, item::kCanIdText, item::kCanDirection}, 1u << 5 | 1u << 7},
    {item::kCanWhen, {item::kCanBytes, item::kCanDataText, -1}, 1u << 6 | 1u << 7},
    {item::kLinWhen, {item::kLinIdText, -1, -1}, 1u << 1 | 1u << 3},
    {item::kLinWhen, {item::kLinBytes, item::kLinDataText, -1}, 1u << 2 | 1u << 3},
    {item::kLinWhen, {item::kLinErrorKind, -1, -1}, 1u << 6},
    {item::kLinDataLeng, {item::kLinDataLengValue, -1, -1}, 1u << 1},
    {item::kRs232Baud, {item::kRs232SpecialBps, -1, -1}, 1u << 14},
    {item::kCanBaud, {item::kCanSpecialBps, -1, -1}, 1u << 19},
    {item::kLinBaud, {item::kLinSpecialBps, -1, -1}, 1u << 6},
}};


// The bus settings every start begins with.
struct StartValue {
    int32_t itemId;
    uint64_t value;
};
// Init writes these after RepairStoredValues, so they replace whatever the menu file held. They
// also come before ShowBusItems and LoadBusUnits, which work from the stored items.
constexpr std::array<StartValue, 6> kStartValues{{
    {item::kVerPos, 160},
    {item::kRs232SpecialBps, 1200},
    {item::kCanSpecialBps, 2'000'000},
    {item::kLinSpecialBps, 19200},
    {item::kSpiBitWide, 4},
    {item::kSpiDataLen, 1},
}};

constexpr uint64_t kMosiNotInverted = 1;

constexpr std::array<int32_t, 5> kListenedPages{task_id::kSystem, task_id::kCh1, task_id::kCh2, task_id::kMath,
                                                task_id::kHorizontal};

}  // namespace

TaskForTrigger* BoundTriggerPage() { return boundPage.load(); }

// The services and tools are kept by reference and must outlive the page. The decode buffer gets
// its full size here, so DataProcess can copy a read-out without allocating.
TaskForTrigger::TaskForTrigger(const AcquisitionServices& services, SysTools& tools)
    : services_(services), tools_(tools), block_(MakeTriggerMenuBlock()), decodeBuffer_(kDecodeBufferBytes),
      decodeTables_(MakeDecodeTables())
{
    // Just the pointer to each item table is kept, so the tables must live as long as the page.
    // The index is the trigger type, with the decode buses at the end.
    for (size_t list = 0; list < knobLists_.size(); ++list)
        knobLists_[list].items = KnobListItems(list).data();
    // Published last, when the members are built, so that whoever reads the pointer finds a
    // complete page.
    boundPage.store(this);
}

TaskForTrigger::~TaskForTrigger()
{
    // The exchange clears the pointer only while it still names this page; if another page has
    // been bound since, that binding stays. The call needs a modifiable expected value, hence the
    // local copy of this.
    TaskForTrigger* self = this;
    boundPage.compare_exchange_strong(self, nullptr);
}

// Reads the low part of the value, which suits lists and small integers. Time items are doubles
// and need GetItemValue with a bit_cast instead.
int TaskForTrigger::ItemValue(int32_t itemId) const { return static_cast<int>(Menu().GetValueLow(itemId)); }
bool TaskForTrigger::IsMultiScope() const { return services_.state.IsMultiScope() != 0; }
bool TaskForTrigger::IsStopped() const { return services_.state.GetRunStatus(0) == run_status::kStop; }
bool TaskForTrigger::IsHelpMode() const { return (services_.state.GetFuncActive() & function_flag::kHelp) != 0; }

void TaskForTrigger::EchoToHelp(uint16_t code) { SendHelpRequest(services_.tasks, code); }

void TaskForTrigger::SetDefault()
{
    ParamStore& params = services_.params;
    params.PutI16(0x10b, kDefaultLineNum);
    params.PutU32(0x105, kDefaultParam105);
    params.PutF64(0x154, 0.0);
    params.PutF64(0x15c, 0.0);
    params.PutF64(0x164, kDefaultTime);
    params.PutI16(0x16c, kDefaultEdgeNum);
    // The block must be bound before the item writes below, which go through Menu(). The page
    // keeps ownership through block_.
    Menu().BindBlock(block_.get());
    // A blank image reads "Data Polarity" 0, which inverts MOSI: a fresh SPI decode would read
    // every word's complement.
    Menu().SetItemValue(item::kSpiDataPolarity, kMosiNotInverted);
    busPatterns_ = BusPatternStates{};
    // Hidden until Init runs ShowBusItems, which shows it again only when the RS232 baud list
    // stands at 14.
    SetItemFlag(item::kRs232SpecialBps, menu_flag::kHidden, true);
    CloseBusEditors();
    for (const int32_t masked : {item::kMode, item::kEdgeSource, item::kPulseSource, item::kType, item::kPulseTypePara})
        Menu().SetOptionMask(masked, 0);
}

void TaskForTrigger::Init()
{
    // Mode 0 loads the menu file, values included, so the repairs and start values must follow it.
    LoadTriggerMenuTexts(0);
    RepairStoredValues();
    // A stored single sweep is not resumed at start-up; the page begins in auto instead.
    if (ItemValue(item::kMode) == kSweepSingle)
        Menu().SetItemValue(item::kMode, kSweepAuto);
    InitPatternCodes();
    for (const StartValue& start : kStartValues)
        Menu().SetItemValue(start.itemId, start.value);
    // Far above its range, so the clamp below leaves the longest idle time.
    Menu().SetItemValue(item::kSpiIdleTime, std::bit_cast<uint64_t>(20.0));
    // Needs the repaired "When" and baud values, since they decide which bus items are shown.
    ShowBusItems();
    BindShownName();
    LoadBusUnits();
    // SwitchLevelSource reads this mark to learn which source of a pair is active. Marking the
    // data source here makes the first switch go to the clock source; the Delay pair below starts
    // the same way.
    Menu().SetItemFlags(item::kSetupHoldDataSource, Menu().GetItemFlags(item::kSetupHoldDataSource) | menu_flag::kKnobSelected);
    Menu().SetItemFlags(item::kDelaySource1, Menu().GetItemFlags(item::kDelaySource1) | menu_flag::kKnobSelected);
    // Sources run from 0 to 3 here, the same limit HandleEvent applies to a source it receives.
    if (GetTriggerType() == type::kVideo && ItemValue(item::kVideoSource) > 3)
        Menu().SetItemValue(item::kVideoSource, 0);
    ShowTypeMainPage();
    ApplyModeAndCoupling();
    services_.trigger.StepLevel(0);
    for (const int32_t source : kListenedPages)
        services_.tasks.AddListener(source, task_id::kTrigger);
    services_.state.ClearFuncActive(function_flag::kDecodeDisplay);
    // Must come before the dispatch, so that the trigger is programmed with times inside their
    // ranges.
    ClampTimeItems();
    // Comes last because it ends in TriggerApply, which builds the trigger record from the menu
    // values settled above.
    TriggerDispatch(kNoKey);
}

void TaskForTrigger::ShowBusItems()
{
    for (const DependentItems& dependent : kDependentItems) {
        const uint32_t value = Menu().GetValueLow(dependent.governing);
        // The test against 32 keeps the shift defined. With CAN "When" at 5, the identifier row
        // gives 160 >> 5 = 5, whose low bit is 1, so it is shown; the data row gives 192 >> 5 = 6,
        // low bit 0, so it is hidden. At 7 both are shown.
        const bool inUse = value < 32 && (dependent.valuesInUse >> value & 1u) != 0;
        for (const int32_t id : dependent.items) {
            if (id < 0)
                continue;
            const uint64_t flags = Menu().GetItemFlags(id);
            // Only the hidden bit changes; the item's other flags, such as the knob mark, are
            // carried over.
            Menu().SetItemFlags(id, inUse ? flags & ~menu_flag::kHidden : flags | menu_flag::kHidden);
        }
    }
}

void TaskForTrigger::RepairStoredValues()
{
    // An option count of 0 marks an item without a list, whose value is left alone. A list of
    // three accepts 0 to 2, so a stored 3 becomes 0.
    for (const TriggerItemRow& row : TriggerItemRows())
        if (row.options != 0 && Menu().GetValueLow(row.itemId) >= row.options)
            Menu().SetItemValue(row.itemId, 0);
    // Read after the loop, because the type itself may just have been reset to 0.
    SyncTypeItems(ItemValue(item::kType));
}

// The type is held in several menu items, one list for the main pages and one for the parameter
// pages. They must agree, so a change of type is written to all of them; negative entries are
// gaps.
void TaskForTrigger::SyncTypeItems(int typeValue)
{
    for (const std::span<const int16_t> list : {std::span<const int16_t>(kMainTypeItems), std::span<const int16_t>(kParaTypeItems)})
        for (const int16_t typeItem : list)
            if (typeItem >= 0)
                Menu().SetItemValue(typeItem, static_cast<MenuValue>(typeValue));
}

void TaskForTrigger::InitPatternCodes()
{
    ResetDurationCodes();
    Menu().SetItemValue(item::kDurationSource, 0);
    Menu().SetItemValue(item::kDurationCode, kDontCareCode);
    Menu().SetItemValue(item::kPatternSource, 0);
    Menu().SetItemValue(item::kPatternCode, kDontCareCode);
}

void TaskForTrigger::ResetDurationCodes()
{
    for (const int ch : {source_id::kCh1, source_id::kCh2}) {
        const uint32_t shift = 3u * static_cast<uint32_t>(ch);
        // Each channel has three bits, at three times its number. For channel number 1 the shift
        // is 3: the mask 56 clears the field and 2 << 3 = 16 sets it, leaving the other fields
        // alone. The state gets the same code, so word and state stay in step.
        durationPattern_ = (durationPattern_ & ~(7u << shift)) | (kDontCareCode << shift);
        services_.state.SetTrigPatternCode(ch, kDontCareCode);
    }
}

void TaskForTrigger::ClampTimeItems()
{
    for (const TimeRange& range : kTimeRanges) {
        const double value = std::bit_cast<double>(Menu().GetItemValue(range.itemId));
        // A blank store or a crafted block can hold a NaN, which no clamp would move.
        const double clamped = std::isfinite(value) ? std::clamp(value, range.minimum, range.maximum)
                               : range.minimum;
        // A NaN compares unequal to everything, so its replacement is stored as well; values
        // already in range cause no write.
        if (clamped != value)
            Menu().SetItemValue(range.itemId, std::bit_cast<uint64_t>(clamped));
    }
}

int32_t TaskForTrigger::OnMessage(TaskMessage* msg)
{
    if (msg == nullptr)
        return 0;
    // Lifecycle messages are taken first, so neither recording nor help mode can hold them back.
    if (RunLifecycleSlot(msg))
        return 0;
    // Text reloading also comes ahead of the recording check and therefore still works during a
    // recording. Mode 1 replaces the texts and leaves the values.
    switch (msg->code) {
    case task_code::kReloadTexts:
        LoadTriggerMenuTexts(1);
        return 0;
    default:
        break;
    }
    // During a recording no key below acts: the Utility page is brought up with a prompt instead.
    if ((services_.state.GetFuncActive() & function_flag::kRecording) != 0) {
        services_.tasks.ShowTask(task_id::kUtility, -1);
        services_.prompts.Show(kRecordingPrompt);
        return 0;
    }
    const uint16_t code = msg->code;
    const bool helpKey =
        code == kKeyForce || code == kKeyMode || code == kKeySingle || code == kKeyBus || code == kKeyModeFromScpi;
    // In help mode these keys are explained, not carried out. The remote mode code is first turned
    // into the front-panel one, so Help receives one code for both.
    if (helpKey && IsHelpMode()) {
        EchoToHelp(code == kKeyModeFromScpi ? kKeyMode : code);
        return 0;
    }
    switch (code) {
    case kKeyMenu:
        // An open pop-up uses up the key: it closes and nothing else changes.
        if (Menu().IsPopupShown()) {
            Menu().ClosePopup();
            return 1;
        }
        if (ItemValue(item::kEventTable) == 0) {
            EndKnobEditing();
            UpdateTriggerLeds();
        }
        return 0;
    case kKeyForce:
        OnForceKey();
        // Forcing a trigger should not leave the user on this page, so the previous one is shown
        // again, unless that was this page.
        if (services_.tasks.GetPrevTaskId() != task_id::kTrigger)
            services_.tasks.ShowTask(services_.tasks.GetPrevTaskId(), -1);
        return 0;
    case kKeyMode:
    case kKeyModeFromScpi:
        OnModeKey(msg->Key());
        return 0;
    case kKeySingle:
        OnSingleKey();
        return 0;
    case kKeyBus:
        // MultiScope refuses the decode menu with a prompt. On the two file-saving pages the key
        // does nothing, which keeps a save in progress from being interrupted.
        if (IsMultiScope()) {
            services_.prompts.Show(kAlternatePrompt);
        } else if (Menu().GetPage() != menu_page::kDecodeSave && Menu().GetPage() != menu_page::kStorageInput) {
            EndKnobEditing();
            OnDecodeSet();
            UpdateTriggerLeds();
        }
        return 0;
    default:
        return Menu().HandleKey(msg->Key());
    }
}

void TaskForTrigger::DataProcess()
{
    // Copy only after a new deep read-out: 10 MB a pass would starve the main loop.
    const uint32_t reads = services_.core.GetDeepReadCount();
    // The counter is compared for inequality, so it may wrap around without blocking later copies.
    if (reads == copiedDeepReads_)
        return;
    // Noted before the copy, so a copy that yields nothing is not tried again until the next
    // read-out.
    copiedDeepReads_ = reads;
    const int copied = services_.core.CopyDeepMemory(0, decodeBuffer_);
    // A zero or negative result counts as no data, which keeps the conversion to unsigned from
    // turning an error into a huge length.
    decodeBytes_ = copied > 0 ? static_cast<uint32_t>(copied) : 0;
    // At least six bytes are needed; with fewer, the parser is not run and the tables are not
    // touched here.
    if (decodeBytes_ > kMinDecodeBytes)
        ParseDecodeRecords(std::span<const uint8_t>(decodeBuffer_).first(decodeBytes_), DecodedBusType(),
                           services_.horizontal.GetSampleRate(0), *decodeTables_);
}

int TaskForTrigger::DecodedBusType() const
{
    // Depends on the state's bus kind alone: kind 0 gives the first bus type, kind 1 the type
    // after it.
    return type::kFirstBus + services_.state.GetDecodeBusKind();
}

// Goes further than Leave: it also returns to page 0, resets the Duration codes and switches the
// bus display off in the menu, the function flags and the state.
void TaskForTrigger::Deactivate(int32_t)
{
    CloseNumberKeyboard();
    CloseBusEditors();
    Menu().SetPage(0);
    EndKnobEditing();
    Menu().SetOptionMask(item::kDurationCode, 0);
    ResetDurationCodes();
    Menu().SetItemValue(item::kBusState, 0);
    services_.state.ClearFuncActive(function_flag::kDecodeDisplay);
    services_.state.SetBusDisplay(0);
    timeStepActive_ = 0;
}

void TaskForTrigger::HandleEvent(TaskEvent* ev, uint32_t)
{
    if (ev == nullptr)
        return;
    const int code = ev->eventCode;
    // Kind 2 carries a type change (code 0), an acquisition restart (code 128) or a source switch,
    // where the code is the trigger type itself. Other codes of this kind are ignored.
    if (ev->kind == 2) {
        if (code == 0) {
            // A type outside the list falls back to 0, and so does a source above 3 below, since
            // both values come from the sender.
            const uint64_t typeValue = ev->eventValue < type::kCount ? ev->eventValue : 0;
            SyncTypeItems(static_cast<int>(typeValue));
            const uint32_t source = ev->values[0] > 3 ? 0 : ev->values[0];
            Menu().SetItemValue(item::kEdgeSource, source);
            Menu().SetPage(0);
            TriggerDispatch(kNoKey);
        } else if (code == 128) {
            // A stopped scope has nothing to restart. Otherwise acquisition is halted before the
            // timebase call and reset after it, so the timebase is not handled in the middle of a
            // capture.
            if (!IsStopped()) {
                services_.bus.StopAcquire();
                services_.horizontal.StepTimebase(0, 0);
                services_.bus.ResetAcquire();
                services_.state.ClearSettledFlag();
            }
        } else if (code == type::kDelay || code == type::kI2c || code == type::kSpi || code == type::kSetupHold) {
            // Setup/Hold switches its source on every such event; Delay, I2C and SPI do so only
            // when the event value is the level key. The dispatch follows in either case.
            if (code == type::kSetupHold || ev->eventValue == kKeyTrigLevelOk)
                SwitchLevelSource(code, ev->eventValue);
            TriggerDispatch(kNoKey);
        }
        return;
    }
    if (ev->kind != 3)
        return;
    if (code == 1) {
        const int typeValue = GetTriggerType();
        // The row of the current type tells which item holds its source, so one event serves types
        // that keep their source in different items.
        Menu().SetItemValue(TypeRow(typeValue).source, ev->eventValue <= 3 ? ev->eventValue : 0);
        TriggerDispatch(kNoKey);
    } else if (code == 2) {
        Menu().SetItemValue(item::kMode, ev->eventValue < 3 ? ev->eventValue : 0);
        ApplyModeAndCoupling();
    } else {
        services_.tasks.ShowTask(task_id::kTrigger, -1);
        Menu().ClosePopup();
        // An item's id doubles as its page number here. A code that names no trigger item still
        // shows the task but leaves its page as it was.
        if (FindTriggerItem(code))
            Menu().SetPage(code);
    }
}

void TaskForTrigger::SwitchLevelSource(int typeValue, uint64_t)
{
    int32_t first = -1;
    int32_t second = -1;
    if (typeValue == type::kDelay) {
        first = item::kDelaySource1;
        second = item::kDelaySource2;
    } else if (typeValue == type::kSetupHold) {
        first = item::kSetupHoldDataSource;
        second = item::kSetupHoldClockSource;
    } else if (typeValue == type::kI2c) {
        first = item::kI2cScl;
        second = item::kI2cSda;
    } else if (typeValue == type::kSpi) {
        first = item::kSpiSclk;
        second = item::kSpiData;
    } else {
        return;
    }
    // The mark on the first item is the only state of this toggle. With SCL marked, SDA is chosen;
    // with SDA marked, or neither, SCL is.
    const bool firstHolds = menu_flag::Has(Menu().GetItemFlags(first), menu_flag::kKnobSelected);
    const int32_t chosen = firstHolds ? second : first;
    const int32_t other = firstHolds ? first : second;
    // Cleared on one and set on the other, so exactly one item of the pair carries the mark
    // afterwards, whatever it was before.
    Menu().SetItemFlags(other, Menu().GetItemFlags(other) & ~menu_flag::kKnobSelected);
    Menu().SetItemFlags(chosen, Menu().GetItemFlags(chosen) | menu_flag::kKnobSelected);
    // The trigger control gets the channel held by the chosen item, so that level changes act on
    // the newly marked source.
    services_.trigger.SetSource(ItemValue(chosen));
}

void TaskForTrigger::Leave(TaskMessage*)
{
    Menu().ClosePopup();
    services_.state.SetFKnobActive(0);
    CloseNumberKeyboard();
    // A bus type leaves the decode menu selected, so that is the page found on return.
    if (GetTriggerType() >= type::kFirstBus)
        Menu().SetPage(item::kDecodeType);
    Menu().SetItemValue(item::kEventTable, 0);
    EndKnobEditing();
    timeStepActive_ = 0;
}

void TaskForTrigger::Notify(TaskMessage* msg, int32_t)
{
    if (msg == nullptr)
        return;
    const int typeValue = GetTriggerType();
    if (msg->code == kKeyTrigLevelOk) {
        const int32_t levelItem = typeValue == type::kSlope    ? item::kSlopeThreshold
                                  : typeValue == type::kRunt   ? item::kRuntLevel
                                  : typeValue == type::kWindow ? item::kWindowLevel
                                                               : -1;
        // Types without two or more levels yield -1 and ignore the key.
        if (levelItem >= 0) {
            const int count = levelItem == item::kSlopeThreshold ? 3 : 2;
            // The level choice goes round: Slope runs 0, 1, 2 and back to 0, as (2 + 1) % 3 = 0,
            // while Runt and Window alternate between 0 and 1.
            Menu().SetItemValue(levelItem, static_cast<MenuValue>((ItemValue(levelItem) + 1) % count));
            TriggerDispatch(kNoKey);
        }
    } else if ((msg->code == kKeyCh1 || msg->code == kKeyCh2) && IsMultiScope()) {
        const int slot = msg->code == kKeyCh1 ? 0 : 1;
        services_.trigger.SetAcqSelect(slot);
        // The slot's own settings decide what the menu shows. A pulse slot switches the type and
        // page and loads its polarity, condition and times; an edge slot just refreshes slope and
        // coupling.
        if (services_.trigger.GetAcqPulseOn(slot) == 1) {
            Menu().SetItemValue(item::kType, type::kPulse);
            Menu().SetItemValue(item::kPulseTypeMain, type::kPulse);
            Menu().SetPage(item::kPulseTypeMain);
            Menu().SetItemValue(item::kPulseSource, static_cast<MenuValue>(services_.trigger.GetSource() == 1));
            LoadMultiScopeSlot(slot, 1);
        } else {
            Menu().SetItemValue(item::kEdgeSlope, static_cast<MenuValue>(services_.trigger.GetAcqSlope(slot)));
            Menu().SetItemValue(item::kCoupling, static_cast<MenuValue>(services_.trigger.GetAcqCoupling(slot)));
        }
    }
    const uint64_t active = services_.state.GetFuncActive();
    const bool fftShown = services_.state.GetMathType() == 1 && (services_.state.GetSourceOnMask() & (1u << source_id::kMath)) != 0;
    // Checked on every non-null message, whichever key it carried, so the decode display goes off
    // as soon as a mode that excludes it is seen.
    if (fftShown || (active & kFourBit) != 0 || IsMultiScope())
        TurnDecodeDisplayOff(IsMultiScope());
}

void TaskForTrigger::TurnDecodeDisplayOff(bool multiScope)
{
    Menu().SetItemValue(item::kBusState, 0);
    Menu().SetItemValue(item::kEventTable, 0);
    services_.state.ClearFuncActive(function_flag::kDecodeDisplay);
    // Outside MultiScope the state's bus display setting is left alone; only the menu items and
    // the function flag change.
    if (multiScope)
        services_.state.SetBusDisplay(0);
}

int32_t TaskForTrigger::PreFilter(TaskMessage* msg, uint32_t)
{
    if (msg == nullptr || msg->code != kKeyMenu)
        return 0;
    // The event table is closed first, on its own: that press returns 1, and an open keyboard has
    // to wait for the next one.
    if (ItemValue(item::kEventTable) != 0) {
        Menu().SetItemValue(item::kEventTable, 0);
        return 1;
    }
    EndKnobEditing();
    // Sampled before the two resets below, which would wipe out the answer.
    const bool closed = numKeyboardOpen_ != 0 || timeStepActive_ != 0;
    CloseNumberKeyboard();
    timeStepActive_ = 0;
    // The display is removed, and 1 returned, only if a keyboard or time step was active;
    // otherwise the key goes on with 0.
    if (closed)
        services_.tasks.RemoveDisplay(task_id::kUtility);
    return closed ? 1 : 0;
}

void TaskForTrigger::LoadMultiScopeSlot(int slot, int kind)
{
    TriggerCtrl& trigger = services_.trigger;
    if (kind == 0) {
        Menu().SetItemValue(item::kEdgeSlope, static_cast<MenuValue>(trigger.GetAcqSlope(slot)));
    } else {
        Menu().SetItemValue(item::kPulsePolarity, static_cast<MenuValue>(trigger.GetAcqPolarity(slot)));
        Menu().SetItemValue(item::kWhenSel, static_cast<MenuValue>(trigger.GetAcqCondition(slot)));
        // The slot's times are in nanoseconds and the menu's in seconds, stored as the bits of a
        // double: 200 becomes 2e-7.
        Menu().SetItemValue(item::kLowLimit, std::bit_cast<uint64_t>(trigger.GetAcqTimeA(slot) * 1e-9));
        Menu().SetItemValue(item::kUppLimit, std::bit_cast<uint64_t>(trigger.GetAcqTimeB(slot) * 1e-9));
    }
    Menu().SetItemValue(item::kCoupling, static_cast<MenuValue>(trigger.GetAcqCoupling(slot)));
}

int TaskForTrigger::GetTriggerType() const { return ItemValue(item::kType); }

int TaskForTrigger::GetLevelRow(int level) const
{
    const int code = services_.trigger.GetLevelDrawCode(services_.trigger.GetSource(), level);
    // Each code step is two screen rows, and larger codes lie higher up: 227 gives row 33, 127
    // gives (227 - 127) * 2 + 33 = 233.
    return (227 - code) * 2 + 33;
}
