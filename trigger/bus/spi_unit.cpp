// The SPI settings unit: word width and frame length, which clear or bound the pattern, and
// the pattern's editor over hexadecimal digits and bits.

#include <algorithm>
#include <cstdio>

#include "framework/menu/menu_keys.h"
#include "trigger/page/trigger_page.h"

namespace {

namespace item = trigger_item;

// F2 gives the knob to the frame length, F3 to the pattern and its editor, and F4 switches the
// editor's area.
constexpr uint16_t kKeyF2 = 34;
constexpr uint16_t kKeyF3 = 35;
constexpr uint16_t kKeyF4 = 36;
constexpr int kNarrowestWord = 4;
constexpr int kWidestWord = 32;

int KnobDirection(uint16_t code)
{
    return code == menu_key::kSelectRight ? 1 : code == menu_key::kSelectLeft ? -1 : 0;
}

}  // namespace

SpiFrame TaskForTrigger::CurrentSpiFrame() const
{
    // Read from the menu items on each call, so a width or length change takes effect with the
    // next key or redraw.
    return SpiFrame{static_cast<int>(Menu().GetValueLow(item::kSpiBitWide)),
                    static_cast<int>(Menu().GetValueLow(item::kSpiDataLen))};
}

void TaskForTrigger::RefreshSpiText()
{
    BindText(item::kSpiDataText, SpiDataText(spiUnit_.digits, CurrentSpiFrame()), spiUnit_.dataText);
}

void TaskForTrigger::TakeSpiPattern()
{
    // The stored bits are the source and the digits are rebuilt from them, so call this after the
    // bits were replaced from outside the editor.
    spiUnit_.digits = DigitsFromBits(busPatterns_.spiBits, CurrentSpiFrame());
    RefreshSpiText();
}

void TaskForTrigger::OnSpiBitWide(KeyArg key)
{
    const int direction = KnobDirection(key.code);
    // Apply passes with direction 0: the width stays, apart from being brought into 4..32, but the
    // pattern is still cleared and the length set back.
    if (direction == 0 && key.code != menu_key::kApply)
        return;
    const int width = std::clamp(static_cast<int>(Menu().GetValueLow(item::kSpiBitWide)) + direction,
                                 kNarrowestWord, kWidestWord);
    Menu().SetItemValue(item::kSpiBitWide, static_cast<MenuValue>(width));
    // A wider word lowers the largest word count, so the old length might no longer fit; one word
    // fits at every width.
    Menu().SetItemValue(item::kSpiDataLen, 1);
    // Bits and digits are cleared together because the old digits were cut for the old width.
    busPatterns_.spiBits.fill(0);
    spiUnit_.digits.fill(0);
    RefreshSpiText();
}

int TaskForTrigger::MostSpiWords() const
{
    // The lower limit of 4 keeps an item value of 0 from dividing by zero. The division drops a
    // partial word: 128 bits hold 10 words of 12 bits, not 11.
    return static_cast<int>(kSpiPatternBits) / std::max<int>(static_cast<int>(Menu().GetValueLow(item::kSpiBitWide)), kNarrowestWord);
}

void TaskForTrigger::OnSpiDataLen(KeyArg key)
{
    if (IsItemDisabled(item::kSpiDataLen)) {
        std::printf("\n  Decode_SPI_Data_len return.......");
        return;
    }
    if (key.code == kKeyF2) {
        // The editor is closed before the knob moves to the length, so later turns cannot change
        // both the length and the pattern.
        spiUnit_.editor.Close();
        if (numKeyboardOpen_ != 0)
            CloseNumberKeyboard();
        SelectOnly(item::kSpiDataLen, {item::kSpiIdleTime, item::kSpiDataText});
        return;
    }
    const int direction = KnobDirection(key.code);
    if (direction == 0)
        return;
    const int words = std::clamp(static_cast<int>(Menu().GetValueLow(item::kSpiDataLen)) + direction, 1, MostSpiWords());
    Menu().SetItemValue(item::kSpiDataLen, static_cast<MenuValue>(words));
    RefreshSpiText();
}

void TaskForTrigger::OnSpiData(KeyArg key)
{
    TwoAreaEditor& editor = spiUnit_.editor;
    // The pattern has no disabling test of its own: it follows the length item.
    if (IsItemDisabled(item::kSpiDataLen))
        return;
    if (key.code == kKeyF3 || key.code == menu_key::kPause) {
        // The first press only moves the knob to the pattern; the editor opens on the next one,
        // when the item is already selected.
        if ((Menu().GetItemFlags(item::kSpiDataText) & menu_flag::kKnobSelected) == 0) {
            SelectOnly(item::kSpiDataText, {item::kSpiIdleTime, item::kSpiDataLen});
            return;
        }
        if (numKeyboardOpen_ != 0)
            CloseNumberKeyboard();
        if (editor.open != 0) {
            editor.Close();
            RefreshSpiText();
        } else {
            editor.Open();
        }
        return;
    }
    if (editor.open == 0 || key.code == menu_key::kApply)
        return;
    const SpiFrame frame = CurrentSpiFrame();
    if (key.code == menu_key::kSelect) {
        // On the exit position select ends the editing; on a digit or bit it changes what the knob
        // does.
        if (editor.exitFlag != 0) {
            LeaveBusEditor(trigger_type::kSpi);
            RefreshSpiText();
        } else {
            editor.editMode ^= 1u;
        }
        return;
    }
    // In move mode the key ends here even when it is no knob turn, so the pattern can change in
    // edit mode only.
    if (editor.editMode == 0) {
        if (KnobDirection(key.code) != 0)
            editor.MoveCursor(key.code == menu_key::kSelectRight, frame.Digits(), frame.Bits());
        return;
    }
    // The exit position has no entry behind it, and StepPatternEntry would clamp its cursor onto a
    // real one.
    if (editor.exitFlag == 0)
        StepSpiEntry(key.code == menu_key::kSelectLeft ? -1 : 1);
}

void TaskForTrigger::StepSpiEntry(int step)
{
    const TwoAreaEditor& editor = spiUnit_.editor;
    const bool bitArea = editor.area == 1;
    // The step updates bits and digits together, so only the text has to be refreshed afterwards.
    StepPatternEntry(bitArea, bitArea ? editor.bitCursor : editor.digitCursor, step, CurrentSpiFrame(), busPatterns_.spiBits,
                     spiUnit_.digits);
    RefreshSpiText();
}

void TaskForTrigger::OnSpiArea(KeyArg key)
{
    if (key.code == kKeyF4 && spiUnit_.editor.open != 0)
        spiUnit_.editor.area ^= 1u;
}

void TaskForTrigger::SpiMenuOp(KeyArg key)
{
    // F3 drops an unfinished edit before the settings are applied; other keys go straight to
    // applying them.
    if (key.code == kKeyF3) {
        knobLists_[trigger_type::kSpi].StopEditing();
        spiUnit_.editor.Close();
    }
    TriggerApply();
}
