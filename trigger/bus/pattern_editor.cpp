// The CAN and LIN identifier and data editors: a two-area ring over the pattern's digits and
// bits, their geometry from the unit's items, and the texts bound to their items.

#include "framework/menu/menu_keys.h"
#include "trigger/page/trigger_page.h"

namespace {

namespace item = trigger_item;

// F3 here is the key on which PatternMenuOp abandons an edit in progress.
constexpr uint16_t kKeyF3 = 35;
constexpr int kCanStandardIdBits = 11;
constexpr int kCanExtendedIdBits = 29;
constexpr int kLinIdBits = 6;
constexpr int kLinIdWithParityBits = 8;
constexpr int kByteBits = 8;
constexpr int kMostDataBytes = 8;

bool IsDataPattern(BusPattern pattern) { return pattern == BusPattern::kCanData || pattern == BusPattern::kLinData; }

}  // namespace

// Both CAN patterns share one unit and any other value lands in the LIN unit, so an identifier and
// the data of the same bus have separate editors but one owner.
PatternUnitState& TaskForTrigger::UnitOf(BusPattern pattern)
{
    return pattern == BusPattern::kCanId || pattern == BusPattern::kCanData ? canUnit_ : linUnit_;
}

const PatternUnitState& TaskForTrigger::UnitOf(BusPattern pattern) const
{
    return pattern == BusPattern::kCanId || pattern == BusPattern::kCanData ? canUnit_ : linUnit_;
}

const TwoAreaEditor& TaskForTrigger::PatternEditor(BusPattern pattern) const
{
    const PatternUnitState& unit = UnitOf(pattern);
    return IsDataPattern(pattern) ? unit.dataEditor : unit.idEditor;
}

SpiFrame TaskForTrigger::BusPatternFrame(BusPattern pattern) const
{
    // The item holds the byte count less one, and a count above 8 is cut to 8. An item value of 3
    // gives 4 words of 8 bits, that is 32 bits and 8 digits.
    const auto bytes = [this](int32_t itemId) {
        return SpiFrame{kByteBits, std::min(static_cast<int>(Menu().GetValueLow(itemId)) + 1, kMostDataBytes)};
    };
    switch (pattern) {
    case BusPattern::kCanId: {
        // A format outside the list has no identifier to edit.
        const uint64_t format = Menu().GetValueLow(item::kCanFormat);
        // The empty frame has no digits, which is what makes OnPatternEditor drop the key before
        // it touches a cursor. Format 0 gives 11 bits in 3 digits, the first holding 3 bits;
        // format 1 gives 29 bits in 8 digits, the first holding a single bit.
        return format > 1 ? SpiFrame{0, 0} : SpiFrame{format == 0 ? kCanStandardIdBits : kCanExtendedIdBits, 1};
    }
    case BusPattern::kLinId:
        // Without parity the 6 bits take 2 digits, the first limited to 0..3; with parity both
        // digits are full.
        return SpiFrame{ItemValue(item::kLinIdParity) == 0 ? kLinIdBits : kLinIdWithParityBits, 1};
    case BusPattern::kCanData:
        return bytes(item::kCanBytes);
    case BusPattern::kLinData:
        return bytes(item::kLinBytes);
    }
    return SpiFrame{0, 0};
}

// The view refers to the unit's own editor, digits and text and to the stored pattern. Callers
// keep it const and still write through it, so none of those members may become a copy.
TaskForTrigger::PatternView TaskForTrigger::View(BusPattern pattern)
{
    PatternUnitState& unit = UnitOf(pattern);
    switch (pattern) {
    case BusPattern::kCanId:
        return {unit.idEditor, busPatterns_.canId, unit.idDigits, item::kCanIdText, unit.idText, trigger_type::kCan};
    case BusPattern::kCanData:
        return {unit.dataEditor, busPatterns_.canData, unit.dataDigits, item::kCanDataText, unit.dataText, trigger_type::kCan};
    case BusPattern::kLinId:
        return {unit.idEditor, busPatterns_.linId, unit.idDigits, item::kLinIdText, unit.idText, trigger_type::kLin};
    case BusPattern::kLinData:
        // LIN data leaves the switch for the return below it, so a pattern value outside the list
        // also gets a valid view.
        break;
    }
    return {unit.dataEditor, busPatterns_.linData, unit.dataDigits, item::kLinDataText, unit.dataText, trigger_type::kLin};
}

// The bits are the pattern; the digits follow them in the current geometry.
void TaskForTrigger::RefreshPatternText(BusPattern pattern)
{
    // Bits beyond the current frame are neither shown nor cleared here: a data pattern cut from 4
    // bytes to 2 and widened again shows its old last bytes.
    const PatternView view = View(pattern);
    const SpiFrame frame = BusPatternFrame(pattern);
    view.digits = DigitsFromBits(view.bits, frame);
    BindText(view.textItem, PatternDigitsText(view.digits, frame), view.text);
}

void TaskForTrigger::OnPatternEditor(BusPattern pattern, KeyArg key, uint16_t toggleKey)
{
    const PatternView view = View(pattern);
    TwoAreaEditor& editor = view.editor;
    // The toggle is handled before the open check because it must also work on a closed editor.
    // The number keyboard goes first, so it does not stay up over the pattern editor.
    if (key.code == toggleKey || key.code == menu_key::kPause) {
        if (numKeyboardOpen_ != 0)
            CloseNumberKeyboard();
        if (editor.open != 0) {
            editor.Close();
            RefreshPatternText(pattern);
        } else {
            editor.Open();
        }
        return;
    }
    if (editor.open == 0 || key.code == menu_key::kApply)
        return;
    // The geometry is read anew for each key, since the format, parity or byte count items can
    // change between two keys.
    const SpiFrame frame = BusPatternFrame(pattern);
    if (frame.Digits() == 0)
        return;
    // The items that set the geometry may have shrunk it while the editor stayed open.
    editor.Fit(frame.Digits(), frame.Bits());
    if (key.code == menu_key::kSelect) {
        // Select means leave on the exit position and elsewhere switches between moving the cursor
        // and changing the entry, so this test has to come before the flip.
        if (editor.exitFlag != 0) {
            LeaveBusEditor(view.type);
            RefreshPatternText(pattern);
        } else {
            editor.editMode ^= 1u;
        }
        return;
    }
    const bool knob = key.code == menu_key::kSelectLeft || key.code == menu_key::kSelectRight;
    if (knob && editor.editMode == 0) {
        editor.MoveCursor(key.code == menu_key::kSelectRight, frame.Digits(), frame.Bits());
        return;
    }
    // The exit position stands on no entry. Without this return its digit cursor of -1 would be
    // clamped to 0 by StepPatternEntry, and the first digit would change.
    if (editor.exitFlag != 0)
        return;
    const bool bitArea = editor.area == 1;
    StepPatternEntry(bitArea, bitArea ? editor.bitCursor : editor.digitCursor, key.code == menu_key::kSelectLeft ? -1 : 1,
                     frame, view.bits, view.digits);
    RefreshPatternText(pattern);
}

void TaskForTrigger::OnPatternArea(BusPattern pattern, KeyArg key)
{
    constexpr uint16_t kKeyF4 = 36;
    TwoAreaEditor& editor = View(pattern).editor;
    // Both cursors keep their places when the area flips. On the exit position the flip does not
    // affect the next move, because MoveCursor then sets the area from the direction.
    if (key.code == kKeyF4 && editor.open != 0)
        editor.area ^= 1u;
}

void TaskForTrigger::PatternMenuOp(int typeValue, KeyArg key)
{
    // Both editors of the unit are closed, whichever was open, and the list stops editing before
    // the settings are applied. The type value is also the index into the knob lists, so it must
    // be one of theirs.
    if (key.code == kKeyF3) {
        knobLists_[static_cast<size_t>(typeValue)].StopEditing();
        PatternUnitState& unit = typeValue == trigger_type::kCan ? canUnit_ : linUnit_;
        unit.idEditor.Close();
        unit.dataEditor.Close();
    }
    TriggerApply();
}
