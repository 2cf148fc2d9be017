// The item handlers of the classic trigger types that do more than apply their key: video
// lines, the two-source items, the Duration and Pattern codes, and the time items.

#include <algorithm>
#include <bit>

#include "acquisition/trigger/trigger_ctrl.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "platform/fpga_registers.h"
#include "trigger/page/trigger_page.h"

namespace {

namespace item = trigger_item;
namespace type = trigger_type;

constexpr int kNtscLines = 525;
constexpr int kPalLines = 625;
constexpr int kNtsc = 1;
constexpr int kLineSync = 3;
constexpr int kMaxLineStep = 5;
constexpr int kDontCare = 2;
constexpr uint32_t kDurationFieldBits = 3;
constexpr uint32_t kDurationFieldMask = 7;
// Options a channel that is off leaves: only don't care.
constexpr uint32_t kDurationOffMask = 3;
// Binary 11011 takes options 0, 1, 3 and 4 out and leaves option 2, which is kDontCare.
constexpr uint32_t kPatternOffMask = 27;
constexpr uint16_t kSecondSource = 2;

// Codes 3 and 4 are the two edge choices of a Pattern code. OnPatternCode uses this test to keep
// them from standing on both channels at once.
bool IsEdgeCode(int32_t code) { return code == 3 || code == 4; }

// Any standard other than kNtsc counts as the 625-line one, so an unexpected item value still
// yields a usable line range.
int LinesOf(int standard) { return standard == kNtsc ? kNtscLines : kPalLines; }

// Below 1 wraps to the last line, beyond it to the first.
int WrapLine(int line, int lines) { return line < 1 ? lines : line > lines ? 1 : line; }

}  // namespace

// The range test comes first because shifting by a negative count or by 32 and more is undefined.
// A source outside 0 to 31 therefore counts as off.
bool TaskForTrigger::IsChannelOn(int channel) const
{
    return channel >= 0 && channel < 32 && (services_.state.GetSourceOnMask() >> channel & 1u) != 0;
}

// Zero means the first source of the pair sets the level, any other value the second. Every type
// but kDelay reads the setup/hold selector, so call this for those two types alone.
uint16_t TaskForTrigger::SourceSelector(int typeValue) const
{
    return typeValue == type::kDelay ? delaySelector_ : setupHoldSelector_;
}

void TaskForTrigger::SetSourceSelector(int typeValue, uint16_t selector)
{
    (typeValue == type::kDelay ? delaySelector_ : setupHoldSelector_) = selector;
}

// Returns true when the item is finished here. On false OnItem goes on to the bus items and then
// to the row's kind, so a case may do its preparation and still leave the main work to the general
// path.
bool TaskForTrigger::OnClassicItem(int32_t itemId, KeyArg key)
{
    switch (itemId) {
    case item::kEdgeSource:
    case item::kPulseSource:
        OnEdgeOrPulseSource(itemId, key);
        return true;
    // These items need the number keyboard gone before their page changes; the false result lets
    // OnItem carry out the change itself.
    case item::kDelayCommonSet:
    case item::kDelayCommonSet2:
    case item::kTimeOutCommonSet:
        CloseNumberKeyboard();
        return false;
    case item::kVideoStandard:
        OnVideoStandard(key);
        return true;
    case item::kVideoSync:
        Menu().ApplyKey(key, itemId);
        // The sync is read back after the key was applied, so the line item appears or vanishes
        // with the new choice. OnVideoStandard and OnVideoLine test this hidden flag and do
        // nothing to the line while it is set.
        Menu().SetItemFlags(item::kVideoLine, ItemValue(item::kVideoSync) == kLineSync
                                                  ? Menu().GetItemFlags(item::kVideoLine) & ~menu_flag::kHidden
                                                  : Menu().GetItemFlags(item::kVideoLine) | menu_flag::kHidden);
        return true;
    case item::kVideoLine:
        OnVideoLine(key);
        return true;
    case item::kDelaySource1:
    case item::kDelaySource2:
        OnTwoSource(itemId, item::kDelaySource1, item::kDelaySource2, key);
        return true;
    case item::kSetupHoldDataSource:
    case item::kSetupHoldClockSource:
        OnTwoSource(itemId, item::kSetupHoldDataSource, item::kSetupHoldClockSource, key);
        return true;
    case item::kDurationSource:
        OnDurationSource(key);
        return true;
    case item::kDurationCode:
        OnDurationCode(key);
        return true;
    case item::kPatternSource:
        OnPatternSource(key);
        return true;
    case item::kPatternCode:
        OnPatternCode(key);
        return true;
    case item::kMode:
        OnMode(key);
        return true;
    case item::kCoupling:
        OnCoupling(key);
        return true;
    case item::kWhenSel:
        OnWhenSel(key);
        return true;
    default:
        break;
    }
    if (IsTimeItem(itemId)) {
        OnTimeItem(itemId, key);
        return true;
    }
    const std::optional<TriggerItemRow> row = FindTriggerItem(itemId);
    if (row && row->kind == TriggerItemKind::kParaSet) {
        const int typeValue = GetTriggerType();
        // These two types must also move the trigger source as the knob walks their list, so the
        // general ParaSetKnob call in OnItem is skipped for them.
        if (typeValue == type::kDelay || typeValue == type::kSetupHold) {
            OnSourceParaSet(typeValue, key);
            return true;
        }
        // A source that is off can show nothing but don't care. This touches the menu item alone:
        // durationPattern_ keeps the stored code, and the walk itself still follows in OnItem.
        if (typeValue == type::kDuration && !IsChannelOn(ItemValue(item::kDurationSource)))
            Menu().SetItemValue(item::kDurationCode, kDontCare);
    }
    // The limits get the display resolution of the current type before OnItem opens the page that
    // shows them.
    if (row && row->kind == TriggerItemKind::kWhen)
        SetWhenDisplayFlags();
    return false;
}

// Outside MultiScope the key just changes the item. In MultiScope the chosen slot may hold the
// other trigger type, and then type, page and source items all follow the slot. Example: choosing
// slot 1 on the Edge page while that slot holds a Pulse trigger switches to the Pulse page with
// its source at 1.
void TaskForTrigger::OnEdgeOrPulseSource(int32_t itemId, KeyArg key)
{
    Menu().ApplyKey(key, itemId);
    if (!IsMultiScope())
        return;
    // In MultiScope the source names the acquisition slot, which holds an Edge or a Pulse trigger.
    int slot = ItemValue(itemId);
    // Slots 0 to 2 pass; an item value of 3 falls back to slot 0, and that 0 is what the item and
    // the hardware receive below.
    if (slot > 2)
        slot = 0;
    TriggerCtrl& trigger = services_.trigger;
    const bool pulse = trigger.GetAcqPulseOn(slot) != 0;
    const int typeValue = pulse ? type::kPulse : type::kEdge;
    if (itemId == item::kPulseSource)
        Menu().SetItemValue(item::kEdgeSource, static_cast<MenuValue>(slot));
    // True when the slot's type is not the type of the page the key came from. A slot without
    // pulse gets here from the Pulse page, whose knob editing has to end before the Edge page
    // shows.
    if (pulse != (itemId == item::kPulseSource)) {
        SyncTypeItems(typeValue);
        if (!pulse)
            EndKnobEditing();
        Menu().SetPage(TypeRow(typeValue).mainType);
    }
    Menu().SetItemValue(pulse ? item::kPulseSource : item::kEdgeSource, static_cast<MenuValue>(slot));
    LoadMultiScopeSlot(slot, pulse ? 1 : 0);
    // The register, the active channel and the trigger's own selection must name the same slot, so
    // the three are written together.
    services_.bus.WriteReg(fpga_reg::kAcquisitionSelect, static_cast<uint16_t>(slot));
    services_.state.SetActiveCh(static_cast<int16_t>(slot));
    trigger.SetAcqSelect(slot);
}

void TaskForTrigger::OnVideoStandard(KeyArg key)
{
    Menu().ApplyKey(key, item::kVideoStandard);
    // A hidden line keeps its number even when the new standard has fewer lines.
    if (menu_flag::Has(Menu().GetItemFlags(item::kVideoLine), menu_flag::kHidden))
        return;
    const int lines = LinesOf(ItemValue(item::kVideoStandard));
    Menu().SetItemValue(item::kVideoLine,
                        static_cast<MenuValue>(WrapLine(static_cast<int16_t>(ItemValue(item::kVideoLine)), lines)));
}

void TaskForTrigger::OnVideoLine(KeyArg key)
{
    if (menu_flag::Has(Menu().GetItemFlags(item::kVideoLine), menu_flag::kHidden))
        return;
    if (key.code != menu_key::kSelectLeft && key.code != menu_key::kSelectRight)
        return;
    // A count of 0 still moves one line, and a fast turn moves at most five.
    const int step = std::clamp<int>(key.count, 1, kMaxLineStep);
    const int line = static_cast<int16_t>(ItemValue(item::kVideoLine)) +
                     (key.code == menu_key::kSelectRight ? step : -step);
    Menu().SetItemValue(item::kVideoLine,
                        static_cast<MenuValue>(WrapLine(line, LinesOf(ItemValue(item::kVideoStandard)))));
}

void TaskForTrigger::OnTwoSource(int32_t itemId, int32_t first, int32_t second, KeyArg key)
{
    // The caller passes the pair, so one routine serves Delay and Setup/Hold; the partner is
    // whichever of the two was not pressed.
    const int32_t other = itemId == first ? second : first;
    // A press on the item that is not the level target only makes it the target.
    if (key.code != menu_key::kApply && !menu_flag::Has(Menu().GetItemFlags(itemId), menu_flag::kKnobSelected)) {
        Menu().SetItemFlags(other, Menu().GetItemFlags(other) & ~menu_flag::kKnobSelected);
        Menu().SetItemFlags(itemId, Menu().GetItemFlags(itemId) | menu_flag::kKnobSelected);
        return;
    }
    Menu().ApplyKey(key, itemId);
    const int value = ItemValue(itemId);
    // Setup/Hold needs different data and clock channels, so the partner moves away: with the
    // clock on 0, setting data to 0 puts the clock on 1. The Delay pair may share a source.
    if (first == item::kSetupHoldDataSource && ItemValue(other) == value)
        Menu().SetItemValue(other, static_cast<MenuValue>((value + 1) % 2));
}

// Makes the source of the selected item the one the trigger level belongs to. If the knob lands on
// an item that is not one of the two sources, the selector and the trigger source stay as they
// were.
void TaskForTrigger::OnSourceParaSet(int typeValue, KeyArg key)
{
    const int32_t first = typeValue == type::kDelay ? item::kDelaySource1 : item::kSetupHoldDataSource;
    const int32_t second = typeValue == type::kDelay ? item::kDelaySource2 : item::kSetupHoldClockSource;
    // Without a key the selector the commands set decides; a key walks the knob list.
    if (key.code != menu_key::kApply) {
        ParaSetKnob(typeValue, key);
        const KnobList& list = TypeKnobList(typeValue);
        // A list without items gives -1, which matches neither source item and so ends the call.
        const int32_t landed = list.items != nullptr ? list.items[list.position] : -1;
        if (landed != first && landed != second)
            return;
        SetSourceSelector(typeValue, landed == second ? kSecondSource : 0);
    }
    services_.trigger.SetSource(ItemValue(SourceSelector(typeValue) != 0 ? second : first));
}

void TaskForTrigger::OnDurationSource(KeyArg key)
{
    Menu().ApplyKey(key, item::kDurationSource);
    const int source = ItemValue(item::kDurationSource);
    // Each channel owns three bits of durationPattern_. With the pattern at 17, binary 010 001,
    // channel 0 reads 1 and channel 1 reads 2. Other sources have no field there and take their
    // code from the state.
    const int32_t code = IsChannel(source)
                             ? static_cast<int32_t>(durationPattern_ >> (kDurationFieldBits * source) & kDurationFieldMask)
                             : services_.state.GetTrigPatternCode(source);
    // Three bits can hold up to 7, but the item offers 0 to 2, so higher values show as don't
    // care.
    Menu().SetItemValue(item::kDurationCode, static_cast<MenuValue>(std::clamp(code, 0, kDontCare)));
    Menu().SetOptionMask(item::kDurationCode, IsChannelOn(source) ? 0 : kDurationOffMask);
}

void TaskForTrigger::OnDurationCode(KeyArg key)
{
    Menu().ApplyKey(key, item::kDurationCode);
    const int source = ItemValue(item::kDurationSource);
    // A source that is not a channel has no field to store into, and its shift could run past the
    // word.
    if (!IsChannel(source))
        return;
    const uint32_t code = Menu().GetValueLow(item::kDurationCode) & kDurationFieldMask;
    const uint32_t shift = kDurationFieldBits * static_cast<uint32_t>(source);
    // The old field is cleared before the new code goes in, or bits of both would mix. Pattern 17
    // with code 0 for channel 1 becomes 1, and channel 0 keeps its code.
    durationPattern_ = (durationPattern_ & ~(kDurationFieldMask << shift)) | code << shift;
    services_.state.SetTrigPatternCode(source, static_cast<int32_t>(code));
}

void TaskForTrigger::OnPatternSource(KeyArg key)
{
    uint32_t offMask = 0;
    for (const int channel : {source_id::kCh1, source_id::kCh2})
        if (!IsChannelOn(channel))
            offMask |= 1u << channel;
    // The mask has to be current before the key is applied, since channels may have been switched
    // on or off since the last key. With CH1 off it is 1, with both off 3.
    Menu().SetOptionMask(item::kPatternSource, offMask);
    Menu().ApplyKey(key, item::kPatternSource);
    const int32_t code = services_.state.GetTrigPatternCode(ItemValue(item::kPatternSource));
    Menu().SetItemValue(item::kPatternCode, static_cast<MenuValue>(std::clamp(code, 0, 4)));
}

void TaskForTrigger::OnPatternCode(KeyArg key)
{
    // The clamp keeps the value a valid index into patternCodes_, whatever the source item holds.
    const int channel = std::clamp(ItemValue(item::kPatternSource), 0, 1);
    Menu().SetOptionMask(item::kPatternCode, IsChannelOn(channel) ? 0 : kPatternOffMask);
    Menu().ApplyKey(key, item::kPatternCode);
    const auto code = static_cast<int32_t>(ItemValue(item::kPatternCode));
    patternCodes_[static_cast<size_t>(channel)] = code;
    services_.state.SetTrigPatternCode(channel, code);
    // One channel at most may wait for an edge.
    const size_t other = channel == 0 ? 1 : 0;
    // The channel just set wins. With CH1 at 3, giving CH2 code 4 turns CH1 to don't care, both in
    // the stored codes and in the state.
    if (IsEdgeCode(code) && IsEdgeCode(patternCodes_[other])) {
        patternCodes_[other] = kDontCare;
        services_.state.SetTrigPatternCode(static_cast<int>(other), kDontCare);
    }
}

// Pattern and Duration write their codes to the same place in the state. patternCodes_ keeps the
// Pattern set apart, and TriggerTypeSelect calls this to put it back when Pattern is chosen.
void TaskForTrigger::RefreshPatternCodes()
{
    for (const int channel : {source_id::kCh1, source_id::kCh2})
        services_.state.SetTrigPatternCode(channel, patternCodes_[static_cast<size_t>(channel)]);
}
