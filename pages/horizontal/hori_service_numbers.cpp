// The number items of the Horizontal page's service pages that the knob steps: the DAC words,
// the trigger gate, the ADC gain codes, the three register adjustments and the key file.

#include <algorithm>
#include <array>

#include "acquisition/trigger/trigger_ctrl.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/menu/menu_option_cursor.h"
#include "pages/horizontal/hori_page.h"
#include "platform/fpga_registers.h"

namespace {

namespace item = hori_item;

constexpr int64_t kDacWords = 4096;
constexpr int64_t kGateMax = 255;
constexpr int64_t kAdjustMax = 0xFFFFFFFF;
constexpr int64_t kCoarseGainMax = 15;
constexpr int64_t kFineGainMax = 7;
constexpr int32_t kDacChannels = 4;

// The registers an adjustment goes to: a low and a high half, or one register.
struct AdjustTarget {
    int32_t itemId;
    uint16_t low;
    // When set, the upper 16 bits go to the register at low + 2.
    bool hasHigh;
};
constexpr std::array<AdjustTarget, 3> kAdjustTargets{{
    {item::kAdj36, fpga_reg::kDelayLow, true},
    {item::kAdj8c, fpga_reg::kExportStartLow, true},
    {item::kAdjF4, fpga_reg::kFineExportOffset, false},
}};

constexpr uint16_t SoftKeyOf(int32_t itemId)
{
    // Counts the item's place within its menu page, which relies on the soft keys having
    // consecutive codes.
    return static_cast<uint16_t>(menu_key::kSoftKey1 + itemId % kItemsPerMenuPage);
}

}  // namespace

void TaskForHori::SelectKnobTarget(int32_t itemId, KeyArg key)
{
    // Only the item's own soft key moves the knob to it. Knob turns also pass through here and
    // must leave the selection alone.
    if (key.code != SoftKeyOf(itemId))
        return;
    const int32_t first = MenuModel::PageOfItem(itemId) * kItemsPerMenuPage;
    for (int32_t other = first; other < first + kItemsPerMenuPage; ++other) {
        const uint64_t flags = Menu().GetItemFlags(other);
        if (!menu_flag::Has(flags, menu_flag::kKnobActive))
            continue;
        // Setting the flag on one item and clearing it on the page's other knob items in the same
        // pass keeps two of them from being selected at once. Items without kKnobActive are
        // skipped, even the requested one.
        const uint64_t target = other == itemId ? flags | menu_flag::kKnobSelected : flags & ~menu_flag::kKnobSelected;
        Menu().SetItemFlags(other, target);
    }
}

// Returns the stepped value without storing or limiting it. It may be negative or too large, so
// each caller wraps or clamps it before writing the item.
int64_t TaskForHori::SteppedNumber(int32_t itemId, KeyArg key) const
{
    const int64_t value = Menu().GetValueLow(itemId);
    if (key.code == menu_key::kSelectLeft)
        return value - StepsOf(key);
    if (key.code == menu_key::kSelectRight)
        return value + StepsOf(key);
    return value;
}

void TaskForHori::OnDacValue(int32_t itemId, KeyArg key)
{
    SelectKnobTarget(itemId, key);
    int64_t value = SteppedNumber(itemId, key);
    // The DAC words wrap, as the knob does on the bench.
    if (value <= 0)
        value = kDacWords - 1;
    else if (value >= kDacWords)
        value = 0;
    Menu().SetItemValue(itemId, static_cast<MenuValue>(value));
    const int32_t channel = ItemValue(item::kDacChSel);
    // A channel outside 0 to 3 still lets the item change, but nothing is written to a DAC.
    if (channel >= 0 && channel < kDacChannels)
        services_.sequences.WriteDac(channel, static_cast<int>(value));
}

void TaskForHori::OnGate(KeyArg key)
{
    SelectKnobTarget(item::kGate, key);
    // The gate stops at 0 and 255, unlike the DAC words, which wrap. The limit also makes the
    // later cast to int16_t lossless.
    const int64_t value = std::clamp<int64_t>(SteppedNumber(item::kGate, key), 0, kGateMax);
    Menu().SetItemValue(item::kGate, static_cast<MenuValue>(value));
    services_.state.SetHoriSetting(static_cast<int16_t>(value));
    services_.trigger.StepLevel(0);
}

void TaskForHori::OnAdcGain(int32_t itemId, KeyArg key)
{
    SelectKnobTarget(itemId, key);
    // The chips take 4-bit coarse and 3-bit fine codes; the knob stops at their ends.
    const int64_t limit = itemId == item::kGainCoarse ? kCoarseGainMax : kFineGainMax;
    // The item is stored before the write below, because that call reads both gain codes back from
    // the menu, the changed one and the untouched one.
    Menu().SetItemValue(itemId, static_cast<MenuValue>(std::clamp<int64_t>(SteppedNumber(itemId, key), 0, limit)));
    // Linkage takes priority: when it is 1 both chips get the codes and the chip selection is not
    // looked at.
    const int chip = ItemValue(item::kLinkage) == 1   ? kAdcBothChips
                     : ItemValue(item::kGainAdcSel) == 1 ? kAdcChip1
                                                          : kAdcChip0;
    services_.sequences.SetAdcGainCodes(chip, static_cast<uint16_t>(ItemValue(item::kGainCoarse)),
                                        static_cast<uint16_t>(ItemValue(item::kGainFine)));
}

void TaskForHori::OnAdj(int32_t itemId, KeyArg key)
{
    SelectKnobTarget(itemId, key);
    // The select key clears the adjustment. A turn moves it by one per event, without the step
    // count the other number items use.
    int64_t value = key.code == menu_key::kSelect ? 0 : Menu().GetValueLow(itemId);
    if (key.code == menu_key::kSelectLeft)
        --value;
    else if (key.code == menu_key::kSelectRight)
        ++value;
    // The step is made in 64 bits so that going below 0 gives -1, which is clamped back to 0; an
    // unsigned 32-bit value would jump to the top of the range.
    const auto word = static_cast<uint32_t>(std::clamp<int64_t>(value, 0, kAdjustMax));
    Menu().SetItemValue(itemId, word);
    for (const AdjustTarget& target : kAdjustTargets) {
        if (target.itemId != itemId)
            continue;
        // A word of 0x00012345 puts 0x2345 in the low register and 0x0001 in the one two addresses
        // further on. A target with a single register gets the low 16 bits only.
        services_.bus.WriteReg(target.low, static_cast<uint16_t>(word & 0xFFFFu));
        if (target.hasHigh)
            services_.bus.WriteReg(static_cast<uint16_t>(target.low + 2), static_cast<uint16_t>(word >> 16));
    }
}

void TaskForHori::OnFileSel(KeyArg key)
{
    // Only knob turns change the file number; the soft key and the select key leave it alone.
    if (key.code != menu_key::kSelectLeft && key.code != menu_key::kSelectRight)
        return;
    // The direction is carried in the sign, so a single StepFileNumber call serves both ways.
    const int steps = key.code == menu_key::kSelectLeft ? -StepsOf(key) : StepsOf(key);
    Menu().SetItemValue(item::kFileSel, static_cast<MenuValue>(StepFileNumber(ItemValue(item::kFileSel), steps)));
}
