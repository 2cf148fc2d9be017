#pragma once
// The Trigger page (id 8, "Trigger"): the seventeen trigger types with their common settings,
// the "When" limits and the serial-bus decode menus. Every change ends in TriggerDispatch,
// which runs the type's refresh hook and so TriggerApply. Slots and menu handlers run on the
// main loop, the SCPI handlers on the job worker; both hold _SysMutex, which guards every
// member, the knob lists and the editors.

#include <array>
#include <initializer_list>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "acquisition/services/acquisition_services.h"
#include "framework/menu/knob_list.h"
#include "framework/menu/sys_tools.h"
#include "framework/tasks/no_op_page.h"
#include "trigger/bus/bus_unit_states.h"
#include "trigger/decode/decode_export.h"
#include "trigger/decode/decode_tables.h"
#include "trigger/decode/file_name_keyboard.h"
#include "trigger/page/trigger_items.h"
#include "trigger/page/trigger_time_limits.h"
#include "trigger/program/bus_pattern_states.h"

struct MenuBlock;

inline constexpr size_t kDecodeBufferBytes = 10'240'000;
// The bus row's position reaches this far above and below the centre.
inline constexpr int kBusRowLimit = 160;

// The page's static menu block (pages 0..56) as the page builds it before a file is read.
std::unique_ptr<MenuBlock> MakeTriggerMenuBlock();

// The title and question of the overwrite pop-up, read from behind the menu entries of the
// page's menu file.
struct TriggerExtraTexts {
    std::u16string title;
    std::u16string message;
};

// The two texts behind the first and the second '*' of a UTF-16 menu file (BOM skipped); the
// first runs to the second '*', the second to the end. False when there is no second '*'.
bool ParseTriggerExtraTexts(std::span<const uint8_t> file, TriggerExtraTexts& out);

class TaskForTrigger final : public NoOpPage {
public:
    TaskForTrigger(const AcquisitionServices& services, SysTools& tools);
    ~TaskForTrigger() override;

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

    // Item handler of every item; its kind decides what the key does.
    void OnItem(int32_t itemId, KeyArg key);
    // Page handler of every page but "Common Set" and the file-name pages.
    int32_t TriggerDispatch(KeyArg key);
    int32_t TriggerTypeSelect(KeyArg key);
    // Walks the knob list of the type whose "ParaSet" item got the key.
    void ParaSetKnob(int type, KeyArg key);
    // Knob mode over `list`, with the knob-active flag on its "ParaSet" item.
    void WalkKnobList(KnobList& list, int32_t paraSetItem, KeyArg key);
    void ShowKnobEditing(const KnobList& list);
    int32_t EndKnobEditing();
    void CloseNumberKeyboard();
    void ShowTypeMainPage();

    // "Common Set", "When" and the keys that act through them.
    int32_t CommonSetPage(KeyArg key);
    void OnMode(KeyArg key);
    void OnCoupling(KeyArg key);
    void OnWhenSel(KeyArg key);
    // The limit items' shown and selected flags for a "When" value.
    void SetWhenLimitFlags(int whenSel);
    void SetWhenDisplayFlags();
    // After a change of "LowLimit" or "UppLimit": the upper stays a gap above the lower.
    void KeepWhenLimitsApart(int32_t changedItem);
    // Steps a time item by the key, keeps it in the type's range; prompt 6 at a limit.
    void StoreTimeValue(KeyArg key, int32_t itemId);
    bool IsHoldSelected() const;
    // The number keyboard and knob stepping of the time items and the edge count.
    static bool IsTimeItem(int32_t itemId);
    void OnTimeItem(int32_t itemId, KeyArg key);
    void OpenNumberKeyboard(int32_t itemId);
    // A select-knob key to the open keyboard; the key's code, or -1 for the bus types and the
    // edge count. Max, Min and Default set the value to the item's limits.
    int32_t NumberKeyboardKey(KeyArg key);
    double NumberKeyboardValue() const { return numKeyboard_.value; }
    const ItemStep& TimeStepRecord() const { return timeStep_; }
    TimeLimits ItemTimeLimits(int32_t itemId) const;
    void OnModeKey(KeyArg key);
    void OnSingleKey();
    void OnForceKey();

    // The classic types' own item handlers; false for an item without one.
    bool OnClassicItem(int32_t itemId, KeyArg key);
    // The source selector of the Delay (type 6) or Setup/Hold (type 9) menu: 0 first, 2 second.
    uint16_t SourceSelector(int type) const;
    void SetSourceSelector(int type, uint16_t selector);
    // The edit target of the SCPI time-limit rows: 0 lower, 1 upper, 255 none.
    uint8_t& LimitSelect() { return limitSelect_; }
    // The sweep and coupling of "Mode" and "Coupling" into the state and the trigger control.
    void ApplyModeAndCoupling();
    // The trigger record from the menu, then the registers; the trigger control's result.
    int TriggerApply();
    void UpdateTriggerLeds();
    // A MultiScope slot of the trigger control into the menu: kind 0 edge, 1 pulse.
    void LoadMultiScopeSlot(int slot, int kind);
    // Mode 0 loads the menu file, mode 1 its texts only; both read the extra texts. -1 for a
    // mode above 1, else what reading the extra texts gave.
    int32_t LoadTriggerMenuTexts(int mode);
    int32_t LoadTriggerExtraTexts(const char* path);
    void DrawTriggerTextPopup();

    // The bus units' and decode menus' item handlers; false for an item of none of them.
    bool OnBusItem(int32_t itemId, KeyArg key);
    void Decode_RS232MenuOp(KeyArg key);
    void I2cMenuOp(KeyArg key);
    // A baud-rate list: the custom rate item is usable only with `customOption`.
    void OnBaudList(int32_t itemId, KeyArg key, uint32_t customOption);
    // A custom rate item's key: its toggle key or PAUSE opens or closes the number keyboard;
    // the keyboard's result or a knob step is the new rate, none for any other key.
    std::optional<int64_t> CustomBaudKey(int32_t itemId, KeyArg key, uint16_t toggleKey);
    void StoreCustomBaud(int32_t itemId, int64_t baud, int64_t highest);
    void OnRs232When(KeyArg key);
    void OnRs232SpecialBps(KeyArg key);
    void OnRs232Data(KeyArg key);
    // A source item's first press selects it, later ones change it; `others` lose the mark.
    void OnSelectThenChange(int32_t itemId, KeyArg key, std::initializer_list<int32_t> others);
    void SelectOnly(int32_t itemId, std::initializer_list<int32_t> others);
    void OnI2cAddrMode(KeyArg key);
    void OnI2cAddrHex(KeyArg key);
    void OnI2cDataBytes(KeyArg key);
    void OnI2cDataHex(KeyArg key);
    // The address and data texts of the I2C items from the unit's bytes.
    void RefreshI2cTexts();
    // The units' state from the stored items, after defaults or a loaded setup.
    void LoadBusUnits();
    void SetI2cAddress(uint16_t address);
    // The data bytes "Data Bytes" selects, 1 to 5.
    size_t I2cDataCount() const;
    int16_t IsI2cHexEditOpen() const { return i2cUnit_.editor.open; }
    const PopupEditor& I2cEditor() const { return i2cUnit_.editor; }
    void CloseBusEditors();
    void SpiMenuOp(KeyArg key);
    void OnSpiBitWide(KeyArg key);
    void OnSpiDataLen(KeyArg key);
    void OnSpiData(KeyArg key);
    void OnSpiArea(KeyArg key);
    SpiFrame CurrentSpiFrame() const;
    // The most words a frame of the current width holds in the 128-bit pattern.
    int MostSpiWords() const;
    // The digits and the "Data" text from the bit pattern, after it was replaced.
    void TakeSpiPattern();
    void RefreshSpiText();
    int16_t IsSpiDataEditOpen() const { return spiUnit_.editor.open; }
    const TwoAreaEditor& SpiEditor() const { return spiUnit_.editor; }

    // The CAN and LIN units.
    bool OnCanLinItem(int32_t itemId, KeyArg key);
    void Decode_CANSpecialBPS(KeyArg key);
    void OnLinSpecialBps(KeyArg key);
    void OnCanFormat(KeyArg key);
    void OnCanDirection(KeyArg key);
    void OnPatternBytes(BusPattern data, KeyArg key);
    // The identifier or data editor of the CAN or LIN unit; `toggleKey` opens and closes it.
    void OnPatternEditor(BusPattern pattern, KeyArg key, uint16_t toggleKey);
    void OnPatternArea(BusPattern pattern, KeyArg key);
    void PatternMenuOp(int type, KeyArg key);
    // All identifier bits and digits 0.
    void ClearCanId();
    // The digits and text of a pattern from its bits.
    void RefreshPatternText(BusPattern pattern);
    SpiFrame BusPatternFrame(BusPattern pattern) const;
    const TwoAreaEditor& PatternEditor(BusPattern pattern) const;
    int16_t IsPatternEditOpen(BusPattern pattern) const { return PatternEditor(pattern).open; }

    // The "Decode" and "decode Bus" menus.
    void OnDecodeSet();
    void DecodeBusSelect(KeyArg key);
    void DecodeBusChanged();
    void DecodeParaSet(KeyArg key);
    void OnBusState(KeyArg key);
    void OnDisType(KeyArg key);
    void OnEventTable(KeyArg key);
    void OnVerPos(KeyArg key);
    // "VerPos" := the position kept inside the bus row's range.
    void SetVerPos(int position);
    int VerPos() const { return static_cast<int16_t>(Menu().GetValueLow(trigger_item::kVerPos)); }
    // "EventTable" off; what it was.
    int TurnEventTableOff();
    // The prompt that refuses the bus display in FFT, XY (and roll) mode; -1 when none does.
    int32_t DisplayRefusalPrompt(bool withRoll) const;

    // The file-name keyboard: "Input Name" opens it on F1, the select knob walks and presses
    // its keys (the page handler of "decode Bus", "Storage Input" and "Storage Save").
    void OnInputName(KeyArg key);
    int32_t FileNameKeyboardKey(KeyArg key);
    void ConfirmFileName();
    void CloseNameKeyboard();
    void DeleteTypedCharacter() { nameKeyboard_.DeleteLast(); }
    void BindShownName();
    // For the web input: the overlay draws the keyboard on every pass while it is open.
    bool IsNameKeyboardShown() const { return nameKeyboardMode_ == 0; }
    int NameKeyboardCursor() const { return nameKeyboard_.Cursor(); }
    const FileNameKeyboard& NameKeyboard() const { return nameKeyboard_; }

    // The overlay's parts: the bus line, the event tables, the bus editors, the name keyboard.
    void DrawBusLine();
    void DrawEventTable(int busType);
    void DrawI2cEventTable();
    void DrawCanEventTable();
    void DrawLinEventTable();
    void DrawBusEditors();
    void DrawFileNameKeyboard();
    // The select knob moves the selected entry of the shown table; -1 without entries.
    int32_t ScrollEventTable(KeyArg key);

    // The decode CSV file: refused, asked or written; -1 unless written.
    int32_t SaveDecodeCsv();
    int32_t DecodeCsvExport();
    // "Storage Save": the file exists; the answer overwrites it or leaves it.
    void AskOverwrite();
    void AnswerOverwrite(bool overwrite);
    std::string DecodeCsvPath() const;
    // The bus, base and binary width the exports write with.
    DecodeTextSettings DecodeTextSettingsNow() const;

    void SetItemFlag(int32_t itemId, uint64_t flag, bool on);
    bool IsItemDisabled(int32_t itemId) const;

    // For the web input.
    int GetTriggerType() const;
    // The screen row of a trigger level (0 or 1) of the current source.
    int GetLevelRow(int level) const;

    int ItemValue(int32_t itemId) const;
    const AcquisitionServices& Services() const { return services_; }
    bool IsMultiScope() const;
    // The Delay or Setup/Hold trigger source from the menu's source selector or knob position.
    void OnSourceParaSet(int type, KeyArg key);
    uint32_t DurationPattern() const { return durationPattern_; }
    const TriggerExtraTexts& ExtraTexts() const { return extraTexts_; }
    const KnobList& TypeKnobList(int type) const { return knobLists_[static_cast<size_t>(type)]; }
    bool IsNumberKeyboardOpen() const { return numKeyboardOpen_ != 0; }
    uint32_t DecodeByteCount() const { return decodeBytes_; }
    const DecodeTables& Decoded() const { return *decodeTables_; }
    DecodeTables& Decoded() { return *decodeTables_; }
    // The bus the records come from: the trigger type for the bus types, else the decoded bus.
    int DecodedBusType() const;
    BusPatternStates& BusPatterns() { return busPatterns_; }

private:
    // Loaded values, already checked: the menu, the Duration word and the hardware follow.
    void ApplyLoadedValues(std::span<const uint8_t> values, uint32_t durationWord);
    // Init step 4: every channel's pattern code starts as don't care.
    void InitPatternCodes();
    // Both channels' Duration codes, in the word and the state, become don't care.
    void ResetDurationCodes();
    // Init step 10 and loaded values: the time items inside their ranges.
    void ClampTimeItems();
    // List values outside their lists become 0; the Type items follow item 0.
    void RepairStoredValues();
    void SyncTypeItems(int type);
    // The bus items that their bus's "When" or baud list leaves unused are disabled.
    void ShowBusItems();
    // The Type item whose list is open, else the current page's (the saved page's on the
    // decode pages), else item 0.
    int32_t CurrentTypeItem() const;
    // TriggerDispatch steps 5 to 9.
    void RefreshTail(KeyArg key);
    void RefreshHook(int type, KeyArg key);
    void SwitchLevelSource(int type, uint64_t value);
    void BindText(int32_t itemId, const std::string& text, std::span<char16_t> buffer);
    void StepI2cByte(size_t index, int step);
    void StepSpiEntry(int step);
    // What a CAN or LIN pattern's editor works on.
    struct PatternView {
        TwoAreaEditor& editor;
        std::span<uint8_t> bits;
        SpiDigits& digits;
        int32_t textItem;
        std::span<char16_t> text;
        int type;
    };
    PatternView View(BusPattern pattern);
    PatternUnitState& UnitOf(BusPattern pattern);
    const PatternUnitState& UnitOf(BusPattern pattern) const;
    // "Select" on an editor's exit position: the editor closes and knob mode moves on.
    void LeaveBusEditor(int type);
    void OnMultiScopeTriggerKey();
    void TurnDecodeDisplayOff(bool multiScope);
    void ShowItemPage(int32_t itemId);
    double KeyboardMinimum(int32_t itemId) const;
    void StoreEnteredValue(int32_t itemId, double value);
    void StepEdgeCount(KeyArg key);
    void StepTimeItem(int32_t itemId, KeyArg key);
    void OnEdgeOrPulseSource(int32_t itemId, KeyArg key);
    void OnVideoStandard(KeyArg key);
    void OnVideoLine(KeyArg key);
    void OnTwoSource(int32_t itemId, int32_t first, int32_t second, KeyArg key);
    void OnDurationSource(KeyArg key);
    void OnDurationCode(KeyArg key);
    void OnPatternSource(KeyArg key);
    void OnPatternCode(KeyArg key);
    void RefreshPatternCodes();
    bool IsChannelOn(int channel) const;
    void SaveAndShow(int32_t itemId);
    int32_t ParaSetItemOf(int type) const;
    bool IsStopped() const;
    bool IsHelpMode() const;
    void EchoToHelp(uint16_t code);

    const AcquisitionServices& services_;
    SysTools& tools_;
    std::unique_ptr<MenuBlock> block_;

    uint8_t numKeyboardOpen_ = 0;
    NumKeyboard numKeyboard_{};
    ItemStep timeStep_{};
    uint8_t timeStepActive_ = 0;
    uint32_t durationPattern_ = 0;
    bool sweepChanged_ = false;
    int whenFlagsType_ = -1;
    uint16_t delaySelector_ = 0;
    uint16_t setupHoldSelector_ = 0;
    uint8_t limitSelect_ = 255;
    std::array<int32_t, 2> patternCodes_{2, 2};
    std::vector<uint8_t> decodeBuffer_;
    uint32_t decodeBytes_ = 0;
    uint32_t copiedDeepReads_ = 0;
    std::unique_ptr<DecodeTables> decodeTables_;
    FileNameKeyboard nameKeyboard_;
    int16_t nameKeyboardMode_ = 255;  // 0 typing, 2 asking to overwrite, 255 closed
    std::array<char16_t, 10> shownName_{};

    // The type lists, then the three decode buses.
    std::array<KnobList, trigger_type::kCount + 1 + 3> knobLists_{};
    BusPatternStates busPatterns_{};
    I2cUnitState i2cUnit_{};
    SpiUnitState spiUnit_{};
    PatternUnitState canUnit_{};
    PatternUnitState linUnit_{};
    TriggerExtraTexts extraTexts_;
};

// The page the menu handlers act on; null while none is built.
TaskForTrigger* BoundTriggerPage();
