#pragma once
// The Cursor page (id 14, "Cursor"): switches the cursors on and off, chooses their type and
// sources, moves them by knob, Select and the web remote control, and keeps the cursor
// layer's record in step with the display. Slots, handlers and events run on the main loop,
// the SCPI jobs and the web actions; all of them hold _SysMutex. The type getters are also
// read by the web input without it.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "acquisition/services/acquisition_services.h"
#include "framework/tasks/task.h"
#include "measure/cursor/cursor_draw.h"
#include "measure/cursor/cursor_positions.h"
#include "measure/cursor/cursor_readout_inputs.h"
#include "measure/cursor_scpi/cursor_scpi_binding.h"

struct MenuBlock;
struct ScpiCommandRow;

// The page's static menu block as the page builds it before a file is read.
std::unique_ptr<MenuBlock> MakeCursorMenuBlock();

class TaskForCursor final : public task {
public:
    static constexpr uint32_t kDisplayYt = 1;
    static constexpr uint32_t kDisplayXy = 2;
    static constexpr uint32_t kOn = 1;
    static constexpr uint32_t kOff = 2;

    TaskForCursor(const AcquisitionServices& services, _cursor_draw& layer);
    ~TaskForCursor() override;

    void SetDefault() override;
    void Init() override;
    void SaveLoadSetup(TaskMessage* msg) override;
    int32_t OnMessage(TaskMessage* msg) override;
    void DataProcess() override;
    void DrawOverlay() override;
    void Deactivate(int32_t reason) override;
    void HandleEvent(TaskEvent* ev, uint32_t arg) override;
    void Leave(TaskMessage* msg) override;
    void Notify(TaskMessage* msg, int32_t arg) override;
    int32_t PreFilter(TaskMessage* msg, uint32_t arg) override;

    // Item and page handlers; code 255 applies the current value without a key.
    void ApplyEnable(KeyArg key);
    void OnCursorKey(KeyArg key);
    void OnTypeKey(KeyArg key);
    void OnScopeTypeKey(KeyArg key);
    void OnSourceKey(KeyArg key);
    void OnTypeXy(KeyArg key);
    void OnSourceXy(KeyArg key);
    void OnHoriUnitXy(KeyArg key);
    void OnModeKey(KeyArg key);
    void OnHoriUnit(KeyArg key);
    void OnScopeMode(KeyArg key);
    void OnScopeSource(KeyArg key);
    void OnNext(KeyArg key);
    void OnBack(KeyArg key);
    void OnPageKey(KeyArg key);

    void ApplyStoredState();
    void UpdateLayoutCode();
    void UpdateLayout();
    void MapCursorPositions();
    void MapScopeCursorPositions();
    void UpdateTypeFunctionBit(int32_t enableItem);
    void EnsureSourceShown(int option);
    void NormalizeSourceItem();
    static uint32_t OptionMaskToSourceMask(uint32_t optionMask);
    void ResetXy();

    // Positions and keys.
    void HandleYtKey(KeyArg key);
    void HandleXyKey(KeyArg key);
    void StepKnob(KeyArg key);
    void StepScopeKnob(KeyArg key);
    void StepXyKnob(KeyArg key);
    void SetXyLineByCode(int line, uint8_t code);
    // The web remote control's line choice and swipe.
    void SelectCursorLine(int line);
    void StepCursors(KeyArg key);

    // Getters of the cursor layer, the commands and the web input.
    int GetCursorType() const { return ytType_.load(); }
    int GetMultiScopeCursorType() const { return msType_; }
    int GetXyCursorType() const { return xyType_.load(); }
    uint8_t GetLayoutCode() const { return layoutCode_; }
    uint32_t GetSourceMask() const { return sourceMask_; }
    void SetSourceMask(uint32_t mask) { sourceMask_ = mask; }
    uint8_t GetCommandSource() const { return commandSource_; }
    void SetCommandSource(uint8_t source) { commandSource_ = source; }
    static int GetXySourceX() { return 0; }
    static int GetXySourceY() { return 1; }
    uint32_t GetDisplayKind() const { return displayKind_; }
    uint32_t GetYtState() const { return ytState_; }
    uint32_t GetXyState() const { return xyState_; }
    _cursor_draw& Layer() { return layer_; }
    const AcquisitionServices& Services() const { return services_; }
    // `timeBaseMode` and the display kind from the time-base mode.
    void ReadDisplayKind();
    static const ScpiCommandRow* ScpiTable();
    // What tells the readouts whether the math result is a logic trace; none until bound.
    void BindLogicMath(const LogicMathSource& math) { logicMath_ = &math; }
    CursorReadoutInputs ReadoutInputs() const;

private:
    CursorParams& Params() { return *layer_.GetCursorParams(); }
    uint32_t ItemValue(int32_t itemId) const { return Menu().GetValueLow(itemId); }
    void SetItem(int32_t itemId, uint64_t value) { Menu().SetItemValue(itemId, value); }
    void SetItemFlag(int32_t itemId, uint64_t flag, bool on);
    bool IsShown(int source) const;
    bool MathShown() const;
    bool FftSplitWithMath(uint32_t modeSel) const;
    uint32_t MathModeSel() const;
    void ClearCursorBits();
    void JoinLists();
    void LeaveLists();
    void SwitchOffYtItems();
    void SwitchOnYtItems();
    void ApplyEnableScope(KeyArg key);
    void ApplyEnableXy(KeyArg key);
    // Selects button `first + t` of a radio group and answers whether it was selected before.
    bool SelectTypeButton(int32_t first, int t);
    // The type button rules; a newly selected type starts on its first line.
    void ApplyYtType(int t);
    void ApplyScopeType(int t);
    void StoreSourceSelection();
    void LoadSourceFromStore();
    void RebuildSourceMask();
    void CountHiddenEntry(int counter);
    bool IsMultiScope() const;
    CursorLineView LineView(int type, int32_t modeItem) const;
    std::string MenuPath() const;
    void ApplyLoadedBlock(std::span<const uint8_t> values, uint8_t ytType);

    static inline const NoLogicMath kNoLogicMath{};

    const AcquisitionServices& services_;
    _cursor_draw& layer_;
    const LogicMathSource* logicMath_ = &kNoLogicMath;
    std::unique_ptr<MenuBlock> block_;

    uint32_t displayKind_ = kDisplayYt;
    uint32_t ytState_ = kOff;
    uint32_t xyState_ = kOff;
    uint8_t layoutCode_ = cursor_layout::kNormal;
    std::atomic<uint8_t> ytType_{0};
    uint8_t msType_ = 0;
    std::atomic<uint8_t> xyType_{0};
    uint32_t sourceMask_ = 0;
    uint8_t commandSource_ = 0;
    bool ytSwallow_ = false;
    bool xySwallow_ = false;
    std::array<int16_t, 2> hiddenCounters_{};
    std::optional<int64_t> lastRefreshMs_;
    // Last: the commands reach the page only while all of it exists.
    CursorScpiBinding scpiBinding_{*this};
};

// The page the menu handlers act on; null while none is built.
TaskForCursor* BoundCursorPage();
