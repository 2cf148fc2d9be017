/*
 * Saves the page's menu values and user slots as one settings payload and restores them. Both
 * directions pass through SaveLoadSetup. A save fills a zeroed payload with the values and then
 * the slots. A load decodes the slots into a temporary copy and checks the values before either
 * reaches the page, then rebuilds what depends on them: list membership, the user display bit and
 * the thresholds.
 */
#include "measure/page/measure_setup_block.h"

#include <algorithm>
#include <array>

#include "framework/menu/menu_block.h"
#include "framework/tasks/settings_block.h"
#include "measure/engine/measure_vocabulary.h"
#include "measure/page/measure_items.h"
#include "measure/page/measure_page.h"
#include "measure/page/threshold_steps.h"
#include "platform/le_bytes.h"

namespace {

namespace mi = measure_item;
namespace opt = measure_options;

constexpr std::string_view kTagName = "MEASURE";
// With 448 value bytes and CR LF the items start at 450, the sources at 460 and the mask at 470,
// whose four bytes end the payload at 474.
constexpr size_t kItemsOffset = kMeasureSlotsOffset;
constexpr size_t kSourcesOffset = kItemsOffset + 10;
constexpr size_t kMaskOffset = kSourcesOffset + 10;
constexpr uint32_t kAllSlotsMask = (1u << kUserSlots) - 1;

// The item id is the index of an 8-byte little-endian value, so item 3 is read at byte 24. The
// caller checks the size of the block first.
uint64_t ValueOf(std::span<const uint8_t> values, int32_t itemId)
{
    return LoadLe<uint64_t>(values, static_cast<size_t>(itemId) * 8);
}

struct ListItem {
    int32_t itemId;
    uint32_t options;
};

// Pairs of a list item and its option count, the exclusive bound of its stored value. A list item
// left out here is loaded without a range check.
constexpr std::array<ListItem, 17> kLists{{
    {mi::kMasterSrc, opt::kSource},
    {mi::kSlaveSrc, opt::kSource},
    {mi::kAllPara, opt::kOnOff},
    {mi::kStatistic, opt::kOnOff},
    {mi::kIndicator, opt::kOnOff},
    {mi::kIndicatorSel, opt::kIndicatorSel},
    {mi::kWindow, opt::kOnOff},
    {mi::kDvm, opt::kOnOff},
    {mi::kDvmSource, opt::kDvmSource},
    {mi::kDvmMode, opt::kDvmMode},
    {mi::kAlarmOnOff, opt::kOnOff},
    {mi::kWhen, opt::kWhen},
    {mi::kHistogram, opt::kHistogram},
    {mi::kHistogramSource, opt::kHistogramSource},
    {mi::kUserOnOff, opt::kOnOff},
    {mi::kThresholds, opt::kOnOff},
    {mi::kThresholdSource, opt::kSource},
}};

}  // namespace

std::optional<UserSlots> ReadStoredSlots(std::span<const uint8_t> payload)
{
    // The size test must stand first, since the two marker reads and the loads below index into
    // the payload.
    if (payload.size() < kMeasurePayloadBytes || payload[kMeasureValueBytes] != '\r' ||
        payload[kMeasureValueBytes + 1] != '\n')
        return std::nullopt;
    UserSlots slots;
    slots.mask = LoadLe<uint32_t>(payload, kMaskOffset);
    // A mask of 0x20 is refused here; the loop looks at bits 0 to 4 and would not notice it.
    if ((slots.mask & ~kAllSlotsMask) != 0)
        return std::nullopt;
    for (int slot = 0; slot < kUserSlots; ++slot) {
        const auto at = static_cast<size_t>(slot);
        slots.items[at] = LoadLe<uint16_t>(payload, kItemsOffset + 2 * at);
        slots.sources[at] = LoadLe<uint16_t>(payload, kSourcesOffset + 2 * at);
        // A clear mask bit requires the empty item value, so mask and items cannot disagree. The
        // sources of an empty slot are not examined.
        if (!slots.Used(slot)) {
            if (slots.items[at] != kEmptyUserSlot)
                return std::nullopt;
            continue;
        }
        // The slave is checked for a single-source item too, so it must hold 0, 1 or 3 even there.
        if (!IsItem(slots.items[at]) || !IsUserChannel(slots.Master(slot)) || !IsUserChannel(slots.Slave(slot)))
            return std::nullopt;
    }
    return slots;
}

// Fills the payload from byte 448 to its end and leaves the menu values in front of it alone.
void WriteStoredSlots(std::span<uint8_t> payload, const UserSlots& slots)
{
    payload[kMeasureValueBytes] = '\r';
    payload[kMeasureValueBytes + 1] = '\n';
    for (size_t at = 0; at < kUserSlots; ++at) {
        StoreLe<uint16_t>(payload, kItemsOffset + 2 * at, slots.items[at]);
        StoreLe<uint16_t>(payload, kSourcesOffset + 2 * at, slots.sources[at]);
    }
    StoreLe<uint32_t>(payload, kMaskOffset, slots.mask);
}

bool MeasureValuesValid(std::span<const uint8_t> values)
{
    if (values.size() < kMeasureValueBytes)
        return false;
    // The comparison is on unsigned 64-bit values, so a stored negative number counts as huge and
    // is refused.
    for (const ListItem& list : kLists)
        if (ValueOf(values, list.itemId) >= list.options)
            return false;
    const auto number = [&](int32_t itemId) { return ValueOf(values, itemId); };
    const uint64_t lower = number(mi::kLower);
    const uint64_t middle = number(mi::kMiddle);
    const uint64_t upper = number(mi::kUpper);
    if (upper > 0xFFFF || !ThresholdsValid({static_cast<uint16_t>(lower), static_cast<uint16_t>(middle),
                                            static_cast<uint16_t>(upper)}))
        return false;
    // The window limits are read as signed 16-bit numbers: 0xFFFF becomes -1 and fails the test
    // against zero.
    const auto low16 = [&](int32_t itemId) { return static_cast<int>(static_cast<int16_t>(number(itemId) & 0xFFFF)); };
    const int left = low16(mi::kHoriLimitL);
    const int right = low16(mi::kHoriLimitR);
    const int top = low16(mi::kVertLimitT);
    const int bottom = low16(mi::kVertLimitB);
    // The right limit may equal the column count, while the bottom limit must stay below the row
    // count.
    return left >= 0 && left < right && right <= kHistogramColumns && top >= 0 && top < bottom &&
           bottom < kHistogramRows;
}

void TaskForMeasure::SaveLoadSetup(TaskMessage* msg)
{
    if (msg == nullptr || msg->transfer.buffer.empty())
        return;
    SetupTransfer& transfer = msg->transfer;
    if (transfer.mode == kSetupSave) {
        // The menu values are written straight into the first 448 bytes; any other count returned
        // fails the save before the transfer receives a block.
        std::array<uint8_t, kMeasurePayloadBytes> payload{};
        if (MenuModel::SaveValues(block_.get(), std::span(payload).first(kMeasureValueBytes)) !=
            static_cast<int32_t>(kMeasureValueBytes)) {
            transfer.status = -1;
            return;
        }
        WriteStoredSlots(payload, slots_);
        WriteSettingsBlock(transfer, kTagName, payload);
        return;
    }
    const std::optional<std::span<const uint8_t>> payload = FindSettingsPayload(transfer, kTagName, kMeasurePayloadBytes);
    if (!payload)
        return;
    const std::span<const uint8_t> values = payload->first(kMeasureValueBytes);
    const std::optional<UserSlots> slots = ReadStoredSlots(*payload);
    // A part that does not fit is refused whole: nothing of it reaches the page.
    if (!slots || !MeasureValuesValid(values)) {
        transfer.status = -1;
        return;
    }
    // The menu values go in first, because the feature bit and the thresholds below are derived
    // from them through ItemValue.
    Menu().LoadValues(block_.get(), values);
    slots_ = *slots;
    if (slots_.mask != 0)
        JoinLists();
    SetFeature(measure_feature::kUserDisplay, ItemValue(mi::kUserOnOff) == 1);
    const MeasureThresholds loaded{static_cast<uint16_t>(ItemValue(mi::kLower)),
                                   static_cast<uint16_t>(ItemValue(mi::kMiddle)),
                                   static_cast<uint16_t>(ItemValue(mi::kUpper))};
    // The payload carries one set of three thresholds, so after a load every channel has the same
    // ones.
    thresholds_.fill(loaded);
    RefreshAllItems();
}
