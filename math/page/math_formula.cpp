// The ADVance mode: the formula keyboard's items and keys, Apply, the per-frame math trace of
// the applied formula and its label.

#include <algorithm>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/vertical/vertical_tables.h"
#include "acquisition/vertical/ysystem.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/state/volts_codes.h"
#include "framework/menu/menu_block.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "math/formula/formula_edit.h"
#include "math/formula/formula_trace.h"
#include "math/overlay/math_draw.h"
#include "math/page/math_page.h"
#include "math/waveform/math_labels.h"

namespace {

namespace item = math_item;
namespace f = formula_field;

// Works with two formula records: the draft that the on-screen keyboard edits, and the applied
// one, whose parsed items the trace is computed from. Editing leaves the applied record alone
// until ApplyFormula has CompileFormula check the draft and copy it over. FormulaPass then
// evaluates the parsed items, and the kApplied field gates both the pass and the label. The
// Expression item opens and closes the editor, together with its overlay bit and the state of the
// Delete, Clear and Apply items.
constexpr int32_t kDeleteItem = 149;
constexpr int32_t kClearItem = 150;
constexpr int32_t kApplyItem = 151;
constexpr int32_t kOverLimitPrompt = 76;
constexpr int32_t kInvalidPrompt = 39;
// Set and cleared as a pair; the greyed half is what makes OnFormulaItem ignore the keys of a
// closed editor.
constexpr uint64_t kEditorItemOff = menu_flag::kHidden | menu_flag::kGreyed;
constexpr uint16_t kMathShownBit = 1u << source_id::kMath;
constexpr KeyArg kFormulaApplyKey{menu_key::kApply, 1, 0};
constexpr size_t kPanelLabels = 6;

}  // namespace

void TaskForMath::OnFormulaItem(KeyArg key)
{
    const int32_t itemId = KeyItem(Menu(), key);
    // Expression is exempt from the test because it is the item that opens the editor and with it
    // enables the other three.
    if (itemId != item::kExpression && menu_flag::Has(Menu().GetItemFlags(itemId), menu_flag::kGreyed))
        return;
    switch (itemId) {
    case item::kExpression:
        OnFormulaExpression(key);
        break;
    case kDeleteItem:
        OnFormulaDelete();
        break;
    case kClearItem:
        OnFormulaClear();
        break;
    case kApplyItem:
        ApplyFormula(key, 0);
        break;
    default:
        break;
    }
}

void TaskForMath::OnFormulaExpression(KeyArg key)
{
    const int32_t old = ItemValue(item::kExpression);
    Menu().ApplyKey(key, item::kExpression);
    const int32_t value = ItemValue(item::kExpression);
    // A key that leaves the value as it was must not restart the editor, which would arm the
    // first-press guard again and could replace the draft.
    if (value == old)
        return;
    if (value == 1) {
        overlayFlags_ |= math_overlay::kFormulaEditor;
        services_.tasks.AddDisplay(task_id::kMath, 0, 0);
        // Makes FormulaEditorKey swallow the first Select after opening, so that push inserts
        // nothing.
        formulaFirstPress_ = true;
        // An untouched draft starts from the applied formula. Once a key has been inserted kFresh
        // is zero, and the unfinished draft is kept across closing and opening.
        if (appliedFormula_[f::kApplied] != 0 && editedFormula_[f::kFresh] != 0)
            editedFormula_ = appliedFormula_;
    } else {
        overlayFlags_ &= ~math_overlay::kFormulaEditor;
        services_.tasks.RemoveDisplay(task_id::kMath);
    }
    UpdateEditorItemStates();
}

void TaskForMath::UpdateEditorItemStates()
{
    const bool open = (overlayFlags_ & math_overlay::kFormulaEditor) != 0;
    for (const int32_t itemId : {kDeleteItem, kClearItem, kApplyItem}) {
        const uint64_t flags = Menu().GetItemFlags(itemId);
        Menu().SetItemFlags(itemId, open ? flags & ~kEditorItemOff : flags | kEditorItemOff);
    }
}

// Call this after UpdateFormulaKeyMask: a changed mask can forbid the key that is selected, and
// the selection has to land on an allowed one.
void TaskForMath::MoveToAllowedKey()
{
    editedFormula_[f::kSelectedKey] =
        FirstAllowedKey(formula_rec::KeyMask(editedFormula_), editedFormula_[f::kSelectedKey]);
}

void TaskForMath::FormulaEditorKey(KeyArg key)
{
    if (key.code == menu_key::kSelectLeft || key.code == menu_key::kSelectRight) {
        // While one of these popups is shown the knob steps are not for the key selection.
        if (Menu().IsPopupShownFor(item::kAdvancedType) || Menu().IsPopupShownFor(item::kExpression))
            return;
        // A count of zero is taken as one step; the sign for a left turn is added below.
        const int steps = key.count == 0 ? 1 : key.count;
        editedFormula_[f::kSelectedKey] =
            StepAllowedKey(formula_rec::KeyMask(editedFormula_), editedFormula_[f::kSelectedKey],
                           key.code == menu_key::kSelectLeft ? -steps : steps);
        return;
    }
    if (key.code != menu_key::kSelect)
        return;
    if (formulaFirstPress_) {
        formulaFirstPress_ = false;
        return;
    }
    // Cleared even if the insert is refused, so from here on the draft counts as the user's own.
    editedFormula_[f::kFresh] = 0;
    // The overlay measures the text for the insert, as it knows the drawn width. A refusal brings
    // up the over-limit prompt, and the mask is still refreshed afterwards.
    if (!InsertFormulaKey(editedFormula_, editedFormula_[f::kSelectedKey],
                          [this](std::string_view text) { return overlay_.FormulaTextWidth(text); }))
        services_.prompts.Show(kOverLimitPrompt);
    UpdateFormulaKeyMask(editedFormula_);
    MoveToAllowedKey();
}

void TaskForMath::OnFormulaDelete()
{
    if (ItemValue(item::kExpression) != 1)
        return;
    DeleteFormulaToken(editedFormula_);
    UpdateFormulaKeyMask(editedFormula_);
    MoveToAllowedKey();
}

void TaskForMath::OnFormulaClear()
{
    ClearMathTrace();
    editedFormula_ = EmptyFormulaRecord();
}

// Returns false at the first check that fails. The later checks run after the copy, when the
// applied record already says kApplied, so the caller must clear that field on failure, as
// ApplyFormula does.
bool TaskForMath::CompileFormula()
{
    // Tested before the copy, so a draft that fails here has not yet overwritten the applied
    // record.
    if (ValidateFormula(editedFormula_, formula_rec::Tokens(editedFormula_)) != 0)
        return false;
    appliedFormula_ = editedFormula_;
    appliedFormula_[f::kApplied] = 1;
    // Emptied before the steps that can fail, so that items of the previous formula are never
    // paired with the new record.
    appliedItems_.clear();
    // Works on the applied copy, which leaves the draft as it was typed. The parser below reads
    // the converted text, so this has to come first.
    if (ExpandFormulaSigns(appliedFormula_) != 0)
        return false;
    appliedItems_ = ParseFormula(formula_rec::Converted(appliedFormula_));
    // A formula the checks let through, such as "(*CH1)" or "sin()", would take an operand
    // from an empty stack.
    if (appliedItems_.empty() || !FormulaStackIsSound(appliedItems_))
        return false;
    MarkLogicResult(appliedFormula_, appliedItems_);
    return true;
}

void TaskForMath::ApplyFormula(KeyArg, int32_t)
{
    // With the Math trace switched off, Apply discards the draft without compiling it and shows no
    // prompt.
    if ((services_.state.GetSourceOnMask() & kMathShownBit) == 0) {
        ClearMathTrace();
        editedFormula_ = EmptyFormulaRecord();
        return;
    }
    if (!CompileFormula()) {
        services_.prompts.Show(kInvalidPrompt);
        // Stops FormulaPass and FormulaLabel: a rejected formula also ends the one that was
        // running before.
        appliedFormula_[f::kApplied] = 0;
        appliedItems_.clear();
        ClearMathTrace();
        editedFormula_ = EmptyFormulaRecord();
        return;
    }
    if (ItemValue(item::kExpression) == 1) {
        overlayFlags_ &= ~math_overlay::kFormulaEditor;
        // The item is set directly, without passing through OnFormulaExpression, so the overlay
        // bit and the editor items are updated here as well.
        Menu().SetItemValue(item::kExpression, 0);
        UpdateEditorItemStates();
    }
    services_.tasks.AddProcess(task_id::kMath, 0, 0);
    // The label gets its own copy of the text. It comes from the applied record, so later edits of
    // the draft do not show in it.
    formula_rec::SetText(appliedFormula_, f::kShownText, formula_rec::Text(appliedFormula_, f::kEditText));
    services_.state.SetMathExprFlag(FormulaIsLogic(appliedFormula_) ? 1 : 0);
}

// Returns -1 and leaves the draft alone if the text cannot be split into tokens. Zero means the
// text was stored, not that it passed Apply, which reports a bad formula by its prompt.
int32_t TaskForMath::SetFormulaText(std::string_view text)
{
    const std::optional<TokenizedFormula> tokens = TokenizeFormulaText(text);
    if (!tokens)
        return -1;
    StoreFormulaTokens(editedFormula_, tokens->tokens);
    StoreFormulaText(editedFormula_, tokens->text);
    // Applied at once just on the menu page of this mode; on another page the text waits as a
    // draft.
    if (Menu().GetPage() == MenuModel::PageOfItem(item::kAdvancedType))
        ApplyFormula(kFormulaApplyKey, 0);
    return 0;
}

void TaskForMath::FormulaLabel()
{
    if (appliedFormula_[f::kApplied] == 0)
        return;
    const std::string label = BuildFormulaLabel(FormulaIsLogic(appliedFormula_),
                                                services_.vertical.GetChScaleIndex(source_id::kMath),
                                                formula_rec::Text(appliedFormula_, f::kShownText));
    SetMathScaleLabel(label, math_unit::kUnitless);
}

void TaskForMath::FormulaPass()
{
    if (NoFrameYet()) {
        ClearMathTrace();
        return;
    }
    if (appliedFormula_[f::kApplied] == 0)
        return;
    const Ysystem& vertical = services_.vertical;
    const uint16_t shown = services_.state.GetSourceOnMask();
    // A channel that is not shown is filled with its own position code, so the formula reads it as
    // a flat zero instead of old samples.
    for (const int source : {source_id::kCh1, source_id::kCh2}) {
        if ((shown & (1u << source)) != 0)
            CopySourceTrace(source);
        else
            std::fill_n(work_.begin() + source * static_cast<ptrdiff_t>(kTraceBytes), kTraceBytes,
                        static_cast<uint8_t>(vertical.GetChPos(source)));
    }
    const auto channel = [&](int source) {
        return FormulaChannel{Slot(source).first<kFormulaTracePoints>(), vertical.GetChPos(source),
                              VoltsPerCodeOf(vertical, source)};
    };
    FormulaTraceInput in{channel(source_id::kCh1), channel(source_id::kCh2)};
    in.mathPosition = vertical.GetChPos(source_id::kMath);
    // A logic result is drawn at a fixed 1 V/div, so turning the Math scale does not change its
    // height.
    const float mathVoltsPerDiv = FormulaIsLogic(appliedFormula_)
                                      ? VoltsPerDivAt(kOneVoltIndex)
                                      : VoltsPerDivAt(vertical.GetChScaleIndex(source_id::kMath));
    in.mathVoltsPerCode = mathVoltsPerDiv / kCodesPerDiv;
    in.firstColumn = services_.horizontal.GetStartPx(0);
    in.lastColumn = services_.horizontal.GetEndPx(0);
    // The result occupies the fourth trace slot of work_, which keeps it apart from the channel
    // slots being read.
    const std::span<uint8_t, kFormulaTracePoints> result(work_.data() + 3 * kTraceBytes, kFormulaTracePoints);
    ComputeFormulaCodes(in, appliedItems_, result);
    StoreResult();
}

void TaskForMath::DrawFormulaPanel()
{
    FormulaPanel panel;
    panel.labels = std::span<const std::u16string>(extraTexts_.data(), kPanelLabels);
    panel.keyMask = formula_rec::KeyMask(editedFormula_);
    panel.selectedKey = editedFormula_[f::kSelectedKey];
    // The text may refer into the record it is taken from, so the copy is a local that lives until
    // the panel is drawn.
    const FormulaRecordBytes copy = editedFormula_;
    panel.text = formula_rec::Text(copy, f::kEditText);
    overlay_.DrawFormulaPanel(panel, services_.drawer, services_.state.GetMenuTransparent() != 0);
}
