// The "TASK-TRIGGER" settings block: the values of every trigger menu item, then the Duration
// pattern word.

#include <array>
#include <vector>

#include "core/fpga/fpga_bus.h"
#include "framework/menu/menu_keys.h"
#include "framework/tasks/settings_block.h"
#include "platform/le_bytes.h"
#include "trigger/page/trigger_page.h"

namespace {

constexpr std::string_view kTagName = "TRIGGER";
// Each item has one MenuValue slot, at itemId times the slot size; IsLoadable finds values by the
// same rule, so the page and item numbering is part of the saved format.
constexpr size_t kValueBytes = (trigger_menu_page::kLast + 1) * kItemsPerMenuPage * sizeof(MenuValue);
constexpr size_t kPatternWordBytes = 4;
constexpr KeyArg kNoKey{menu_key::kApply, 1, 0};

// Each channel's 3-bit Duration code is high, low or don't care.
constexpr uint32_t kDurationFieldMask = 7;
constexpr uint32_t kLastDurationCode = 2;
// Two 3-bit fields fill the low six bits. The word 0x0A holds codes 2 and 1 and is accepted; 0x03
// has an unknown code and 0x40 a bit outside the fields, so both are refused.
constexpr uint32_t kDurationWordBits = 0x3F;

bool IsLoadable(std::span<const uint8_t> values, uint32_t durationWord)
{
    // A row with options 0 has no list to check against and is skipped. The full 64-bit value is
    // compared, so stray high bits also refuse the block.
    for (const TriggerItemRow& row : TriggerItemRows())
        if (row.options != 0 &&
            LoadLe<uint64_t>(values, static_cast<size_t>(row.itemId) * sizeof(MenuValue)) >= row.options)
            return false;
    const bool fieldsKnown = (durationWord & kDurationFieldMask) <= kLastDurationCode &&
                             ((durationWord >> 3) & kDurationFieldMask) <= kLastDurationCode;
    return (durationWord & ~kDurationWordBits) == 0 && fieldsKnown;
}

}  // namespace

void TaskForTrigger::SaveLoadSetup(TaskMessage* msg)
{
    if (msg == nullptr)
        return;
    SetupTransfer& transfer = msg->transfer;
    if (transfer.buffer.empty()) {
        transfer.status = -1;
        return;
    }
    if (transfer.mode == kSetupSave) {
        std::vector<uint8_t> payload(kValueBytes + kPatternWordBytes);
        // A short save is caught before WriteSettingsBlock runs, so no partial payload is handed
        // on.
        if (MenuModel::SaveValues(block_.get(), std::span(payload).first(kValueBytes)) !=
            static_cast<int32_t>(kValueBytes)) {
            transfer.status = -1;
            return;
        }
        StoreLe<uint32_t>(payload, kValueBytes, durationPattern_);
        WriteSettingsBlock(transfer, kTagName, payload);
        return;
    }
    const auto payload = FindSettingsPayload(transfer, kTagName, kValueBytes + kPatternWordBytes);
    if (!payload)
        return;
    const std::span<const uint8_t> values = payload->first(kValueBytes);
    const uint32_t word = LoadLe<uint32_t>(*payload, kValueBytes);
    // Everything is checked before the first value is applied, so a refused block leaves the
    // page's settings as they were.
    if (!IsLoadable(values, word)) {
        transfer.status = -1;
        return;
    }
    ApplyLoadedValues(values, word);
}

void TaskForTrigger::ApplyLoadedValues(std::span<const uint8_t> values, uint32_t durationWord)
{
    // Menu values and pattern word are both in place before the type is selected, and the bus wait
    // comes before the refresh hook. Keep this order when adding a step.
    Menu().LoadValues(block_.get(), values);
    durationPattern_ = durationWord;
    ClampTimeItems();
    ShowBusItems();
    LoadBusUnits();
    TriggerTypeSelect(kNoKey);
    services_.bus.WaitStateReady();
    RefreshHook(GetTriggerType(), kNoKey);
    RefreshTail(kNoKey);
}
