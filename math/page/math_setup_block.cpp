// The "TASK-MATH" settings block: the menu values, the applied formula record and the
// spectrum average count. A block is checked whole before anything of it is used.

#include <algorithm>
#include <array>
#include <cstring>

#include "acquisition/vertical/ysystem.h"
#include "core/state/source_ids.h"
#include "core/store/param_store.h"
#include "framework/menu/menu_block.h"
#include "framework/menu/menu_keys.h"
#include "framework/tasks/settings_block.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "math/formula/formula_edit.h"
#include "math/page/math_page.h"
#include "platform/le_bytes.h"

namespace {

namespace item = math_item;

constexpr std::string_view kTagName = "MATH";
// The payload is the menu values, CR LF, the formula record, CR LF, and a two-byte count; each
// offset below builds on the one before.
constexpr size_t kValueBytes = static_cast<size_t>(kMathMenuPages) * kItemsPerMenuPage * sizeof(MenuValue);
constexpr size_t kSeparatorBytes = 2;
constexpr size_t kRecordAt = kValueBytes + kSeparatorBytes;
constexpr size_t kCountAt = kRecordAt + kFormulaRecordBytes + kSeparatorBytes;
constexpr size_t kPayloadBytes = kCountAt + 2;
// Pins the stored format: two separators and the count take 6 bytes, which leaves 324 for the
// formula record. A change of the record's size stops the build here instead of making saved
// blocks unreadable.
static_assert(kPayloadBytes == kValueBytes + 330);

constexpr uint16_t kMathShownParam = 339;
// Loading calls the menu's own handlers with this key, so a loaded setting takes the same path as
// one applied by key.
constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};

// Both bounds are inclusive.
struct NumberRange {
    int32_t itemId;
    int64_t min;
    int64_t max;
};

// Numeric items that index tables or divide: kept within their ranges.
constexpr NumberRange kNumberRanges[] = {
    {item::kAverageCount, 2, 512}, {44, 1, 50},
    {item::kSliceSel, 1, 200},     {item::kThreshold1, 0, kThresholdMax},
    {item::kThreshold2, 0, kThresholdMax}, {item::kLowerLimit, kFilterLimitMin, kFilterLimitMax},
    {item::kUpperLimit, kFilterLimitMin, kFilterLimitMax},
};

bool IsSeparator(std::span<const uint8_t> payload, size_t at) { return payload[at] == '\r' && payload[at + 1] == '\n'; }

}  // namespace

// A null message or a mode other than save and load is ignored.
void TaskForMath::SaveLoadSetup(TaskMessage* msg)
{
    if (msg == nullptr)
        return;
    if (msg->transfer.mode == kSetupSave)
        SaveBlock(msg->transfer);
    else if (msg->transfer.mode == kSetupLoad)
        LoadBlock(msg->transfer);
}

void TaskForMath::SaveBlock(SetupTransfer& transfer)
{
    std::array<uint8_t, kPayloadBytes> payload{};
    // Anything but a full set of values ends the save with status -1, before a block is written.
    const int32_t written = MenuModel::SaveValues(block_.get(), std::span(payload).first(kValueBytes));
    if (written != static_cast<int32_t>(kValueBytes)) {
        transfer.status = -1;
        return;
    }
    // The two places are right after the values and right before the count, the same ones
    // LoadBlock checks.
    for (const size_t at : {kValueBytes, kCountAt - kSeparatorBytes}) {
        payload[at] = '\r';
        payload[at + 1] = '\n';
    }
    std::copy(appliedFormula_.begin(), appliedFormula_.end(), payload.begin() + kRecordAt);
    // The count is stored high byte first, unlike the little-endian menu values: 256 becomes 0x01,
    // 0x00.
    const auto count = static_cast<uint16_t>(ItemValue(item::kAverageCount));
    payload[kCountAt] = static_cast<uint8_t>(count >> 8);
    payload[kCountAt + 1] = static_cast<uint8_t>(count & 0xFF);
    WriteSettingsBlock(transfer, kTagName, payload);
}

// Changes the caller's copy of the values, not the menu, so it has to run before LoadValues hands
// them over.
void TaskForMath::ClampLoadedValues(std::span<uint8_t> values) const
{
    const MenuBlock& block = *block_;
    for (int32_t itemId = 0; itemId <= item::kLastItem; ++itemId) {
        const MenuItemDef& def = block.pages[static_cast<size_t>(itemId / kItemsPerMenuPage)]
                                     .items[static_cast<size_t>(itemId % kItemsPerMenuPage)];
        const size_t at = static_cast<size_t>(itemId) * sizeof(MenuValue);
        // An option index past the item's list falls back to option 0. Items with no option list
        // are left for the range table below.
        if (def.optionCount > 0 && LoadLe<uint64_t>(values, at) >= def.optionCount)
            StoreLe<uint64_t>(values, at, 0);
    }
    for (const NumberRange& range : kNumberRanges) {
        const size_t at = static_cast<size_t>(range.itemId) * sizeof(MenuValue);
        // Only the low 32 bits are read, and as unsigned. A stored -1 therefore reads as
        // 4294967295 and ends at the range's maximum, not its minimum; the write then clears the
        // upper half as well.
        const auto value = static_cast<int64_t>(LoadLe<uint32_t>(values, at));
        StoreLe<uint64_t>(values, at, static_cast<uint64_t>(std::clamp(value, range.min, range.max)));
    }
}

// Puts a saved block into effect in a fixed order: check the layout, correct the values, load the
// menu, then run the handlers that work from the loaded items. Nothing of the page changes until
// both separators have been found.
void TaskForMath::LoadBlock(SetupTransfer& transfer)
{
    const std::optional<std::span<const uint8_t>> found = FindSettingsPayload(transfer, kTagName, kPayloadBytes);
    if (!found)
        return;
    const std::span<const uint8_t> payload = *found;
    if (!IsSeparator(payload, kValueBytes) || !IsSeparator(payload, kCountAt - kSeparatorBytes)) {
        transfer.status = -1;
        return;
    }
    std::array<uint8_t, kValueBytes> values{};
    std::copy_n(payload.begin(), kValueBytes, values.begin());
    const auto count = static_cast<uint16_t>((payload[kCountAt] << 8) | payload[kCountAt + 1]);
    // The separate count replaces the one among the menu values. It goes in before the clamp so
    // that it is limited too: a stored 0 becomes 2, and 600 becomes 512.
    StoreLe<uint64_t>(values, static_cast<size_t>(item::kAverageCount) * sizeof(MenuValue), count);
    ClampLoadedValues(values);
    Menu().LoadValues(block_.get(), values);

    const std::span<const uint8_t, kFormulaRecordBytes> record(payload.data() + kRecordAt, kFormulaRecordBytes);
    // A record that fails the check is replaced by an empty formula, and the rest of the block is
    // still loaded. Saving takes appliedFormula_, but loading fills editedFormula_, which is why
    // ApplyFormula has to follow.
    editedFormula_ = IsLoadableFormulaRecord(record) ? LoadedFormulaRecord(record) : EmptyFormulaRecord();

    SetTypeItems(static_cast<MenuValue>(ItemValue(item::kType)));
    ApplyLogicOperatorStates();
    OnFilterType(kApplyKey);
    UpdateThresholdTexts();
    ChangeMode(kApplyKey);
    // The channel, its parameter and the task's process and display entries are switched on
    // together, and only if the loaded settings show the math trace.
    if (IsMathShown()) {
        services_.vertical.SetChOnOff(source_id::kMath, 1);
        services_.params.PutU8(kMathShownParam, 1);
        services_.tasks.AddProcess(task_id::kMath, 0, 0);
        services_.tasks.AddDisplay(task_id::kMath, 0, 0);
    }
    const bool fft = ItemValue(item::kType) == math_mode::kFft;
    if (fft)
        ApplyLoadedFftSetup();
    // Applied last, once the type, mode and FFT settings are in place.
    ApplyFormula(kApplyKey, fft ? 1 : 0);
}
