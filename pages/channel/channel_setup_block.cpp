// The "TASK-CH1"/"TASK-CH2" settings block: the menu values, and their re-application in the
// order the hardware needs them.

#include <array>
#include <cstring>

#include "framework/menu/menu_keys.h"
#include "framework/tasks/settings_block.h"
#include "pages/channel/channel_menu.h"
#include "pages/channel/channel_page.h"

namespace {

namespace ci = channel_item;

constexpr size_t kPayloadBytes = kChannelMenuPages * kItemsPerMenuPage * sizeof(MenuValue);
constexpr KeyArg kApply{menu_key::kApply, 1, 0};

}  // namespace

bool TaskForChannel::IsLoadable(std::span<const uint8_t> payload) const
{
    for (int32_t itemId = 0; itemId < kChannelMenuPages * kItemsPerMenuPage; ++itemId) {
        const MenuItemDef* item = Menu().FindItem(itemId);
        if (item == nullptr || item->optionCount == 0)
            continue;
        MenuValue value = 0;
        std::memcpy(&value, payload.data() + static_cast<size_t>(itemId) * sizeof(MenuValue), sizeof(value));
        if ((value & 0xFFFFFFFFu) >= item->optionCount)
            return false;
    }
    return true;
}

void TaskForChannel::SaveLoadSetup(TaskMessage* msg)
{
    if (msg == nullptr)
        return;
    // List values index tables in the handlers and replies: a block from a client or a file
    // that names no option is refused whole.
    TransferMenuValues(
        msg->transfer, layout_.tagName, block_.get(), kPayloadBytes,
        [this](std::span<const uint8_t> payload) { return IsLoadable(payload); },
        [this](std::span<const uint8_t> payload) {
            Menu().LoadValues(block_.get(), payload);
            RestoreFromSetup();
        });
}

void TaskForChannel::RestoreFromSetup()
{
    const ChannelItems& it = layout_.items;
    // The loaded values reach the parameter store as if each had been chosen.
    for (int32_t itemId = 0; itemId < kChannelMenuPages * kItemsPerMenuPage; ++itemId)
        if (const MenuItemDef* item = Menu().FindItem(itemId); item != nullptr && item->optionCount > 0)
            Menu().SetItemValue(itemId, Menu().GetItemValue(itemId));
    TakeCustomValue(ci::kVoltCustom, false, RealValue(ci::kVoltCustom), false);
    TakeCustomValue(it.currentCustom, true, RealValue(it.currentCustom), false);
    if (ItemValue(it.labelEnable) != 0)
        CopyChannelLabelToEditor();

    OnCoupling(kApply);
    OnBwLimit(kApply);
    OnVernier(kApply);
    OnVoltProbe(kApply);
    const bool customCurrent = ItemValue(it.currentProbe) == kCustomCurrentProbe;
    ShowItem(it.currentCustom, customCurrent);
    if (!customCurrent)
        CloseNumberKeyboard();
    OnInvert(kApply);
    // The probe type that is chosen is applied last, so the other type's items never end up
    // programming the channel.
    if (CurrentProbeChosen()) {
        SetChannelUnit(kUnitAmperes);
        Menu().SetOptionMask(it.currentUnit, kOnlyAmperesMask);
        ApplyCurrentProbe();
    } else {
        OnVoltUnit(kApply);
    }
    RefreshOffsetText();
    OnLabelEnable(kApply);
    OnBias(kApply);
}
