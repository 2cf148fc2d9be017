// The offset entry (BiasVoltage item): number keyboard, knob and the item's text.

#include <array>
#include <cstdio>

#include "acquisition/vertical/ysystem.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "pages/channel/channel_codes.h"
#include "pages/channel/channel_page.h"

namespace {

namespace ci = channel_item;

// Shown when the offset or its unit cannot be read.
constexpr std::string_view kFirstOffsetText = "0.000V";

}  // namespace

// The order of the tests matters. Applying only refreshes the text, even with the channel off. The
// item's own soft key opens or closes the number keyboard, and while that is open it takes the
// other keys, so the knob moves the trace only when it is closed.
void TaskForChannel::OnBias(KeyArg key)
{
    if (key.code == menu_key::kApply) {
        RefreshOffsetText();
        return;
    }
    Ysystem& vertical = services_.vertical;
    if (((services_.state.GetSourceOnMask() >> Ch()) & 1u) == 0) {
        Prompt(channel_prompt::kChannelOff);
        return;
    }
    // Item 7 is the first on its page, as 7 % 7 is 0, so this is the first soft key.
    if (key.code == menu_key::kSoftKey1 + ci::kBias % kItemsPerMenuPage) {
        if (numOpen_) {
            CloseNumberKeyboard();
        } else {
            SysTools::NumKeyboardOpen(numBoard_, static_cast<uint32_t>(layout_.taskId), ci::kBias);
            numOpen_ = true;
            OpenOverlay();
        }
        return;
    }
    if (numOpen_) {
        // The keyboard may have been opened for another item, whose entry must not become an
        // offset.
        if (numBoard_.itemId != ci::kBias)
            return;
        numBoard_.key = key.code;
        numBoard_.knobCount = key.count;
        numBoard_.knobFlag = static_cast<uint8_t>(key.flags & kKeyFromKnob);
        const int32_t result = SysTools::NumKeyboardKey(numBoard_);
        // Nothing to apply yet, so the keyboard stays open and the offset is untouched.
        if (result <= 0)
            return;
        // The limit depends on the present vertical scale, so it is read at each entry. The
        // minimum key uses the same limit with a minus sign.
        const double max = vertical.GetMaxOffset(Ch(), vertical.GetChScaleIndex(Ch()));
        const double volts = result == kNumMaxKey       ? max
                             : result == kNumMinKey     ? -max
                             : result == kNumDefaultKey ? 0.0
                                                        : numBoard_.value;
        vertical.SetChOffsetVolts(Ch(), volts);
        CloseNumberKeyboard();
    } else if (key.code == menu_key::kSelect) {
        vertical.SetChOffsetVolts(Ch(), 0.0);
    } else if (key.code == menu_key::kSelectLeft) {
        vertical.AdjustChPos(Ch(), -static_cast<int>(key.count));
    } else if (key.code == menu_key::kSelectRight) {
        vertical.AdjustChPos(Ch(), key.count);
    }
    RefreshOffsetText();
}

void TaskForChannel::RefreshOffsetText()
{
    float volts = 0;
    ScaledValue scaled;
    std::array<char, 32> text{};
    const Ysystem& vertical = services_.vertical;
    const char* unit = nullptr;
    // scaled is filled by GetChOffset, so its code is used only after a result of 0. A value of
    // 0.5 with the unit "V" reads "0.500V".
    if (vertical.GetChOffset(Ch(), &volts, &scaled) == 0)
        unit = SysTools::UnitText(vertical.GetChUnit(Ch()), scaled.code);
    if (unit != nullptr)
        std::snprintf(text.data(), text.size(), "%3.3f%s", scaled.value, unit);
    else
        std::copy(kFirstOffsetText.begin(), kFirstOffsetText.end(), text.begin());
    MenuModel::CopyTextToWide(text.data(), offsetText_);
    // The item is bound to a member buffer, which outlives this call, unlike the local text.
    Menu().BindItemData(ci::kBias, offsetText_.data());
}
