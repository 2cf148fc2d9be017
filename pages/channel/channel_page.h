#pragma once
// The CH1 and CH2 pages (ids 6 and 7): one class, its layout telling the two apart. Every
// setting is an item of the page's menu; every change goes to the hardware-command dispatcher
// or the vertical system. The page edits the channel label on an on-screen keyboard, takes
// offsets and custom probe values from the number keyboard and keeps its items in the
// "TASK-CH1"/"TASK-CH2" settings block. Every operation runs holding _SysMutex (main loop or
// SCPI job worker).

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "acquisition/capture/dso_core.h"
#include "acquisition/services/acquisition_services.h"
#include "framework/menu/sys_tools.h"
#include "framework/tasks/task.h"
#include "pages/channel/channel_layout.h"

class TaskForSystem;

inline constexpr int kLabelBytes = 8;
inline constexpr int kKeyboardCells = 40;

// The label editor's state as the keyboard shows it.
struct LabelEditor {
    std::array<char, kLabelBytes + 1> text{};  // always ended by 0
    int length = 0;
    bool shown = false;
    int cursor = 0;
    bool lowerCase = false;
};

class TaskForChannel final : public task {
public:
    TaskForChannel(const ChannelLayout& layout, const AcquisitionServices& services, TaskForSystem& system);
    ~TaskForChannel() override;

    // --- task slots ---
    void SetDefault() override;
    void Init() override;
    void SaveLoadSetup(TaskMessage* msg) override;
    int32_t OnMessage(TaskMessage* msg) override;
    void DataProcess() override {}
    void DrawOverlay() override;
    void Deactivate(int32_t reason) override;
    void HandleEvent(TaskEvent* ev, uint32_t arg) override;
    void Leave(TaskMessage* msg) override;
    void Notify(TaskMessage* msg, int32_t arg) override;
    int32_t PreFilter(TaskMessage* msg, uint32_t arg) override;

    // --- menu handlers (reached through the bound page) ---
    void OnPageKey(KeyArg key);
    void OnKeyboardPageKey(KeyArg key);
    void OnCoupling(KeyArg key);
    void OnBwLimit(KeyArg key);
    void OnVernier(KeyArg key);
    void OnInvert(KeyArg key);
    void OnProbeSet(KeyArg key);
    void OnLabelSet(KeyArg key);
    void OnNext(KeyArg key);
    void OnBack(KeyArg key);
    void OnBias(KeyArg key);
    void OnVoltProbeType(KeyArg key);
    void OnCurrentProbeType(KeyArg key);
    void OnVoltProbe(KeyArg key);
    void OnCurrentProbe(KeyArg key);
    void OnVoltCustom(KeyArg key);
    void OnCurrentCustom(KeyArg key);
    void OnVoltUnit(KeyArg key);
    void OnCurrentUnit(KeyArg key);
    void OnLabelEnable(KeyArg key);
    void OnLib(KeyArg key);
    void OnEdit(KeyArg key);
    void OnDel(KeyArg key);
    void OnOk(KeyArg key);
    void OnKeyboardBack(KeyArg key);

    const ChannelLayout& Layout() const { return layout_; }
    const AcquisitionServices& Services() const { return services_; }
    // Runs one item's handler (the SCPI setters' path).
    void RunItem(int32_t itemId, KeyArg key);
    // The probe ratio the channel works with: the voltage table or custom ratio, or 1000 ÷
    // the current probe's mV/A.
    double ProbeRatio() const;
    bool CurrentProbeChosen() const;
    const LabelEditor& Editor() const { return editor_; }
    bool NumberKeyboardOpen() const { return numOpen_; }
    int ItemValue(int32_t itemId) const;
    double RealValue(int32_t itemId) const;
    void SetRealValue(int32_t itemId, double value);

private:
    int32_t Ch() const { return layout_.channel; }
    void Hw(uint32_t id, int value);
    void Prompt(int id);
    bool IsCurrent() const;
    void ShowItem(int32_t itemId, bool shown);
    void OpenOverlay();
    void CloseOverlay();
    void CloseNumberKeyboard();
    void HideLabelKeyboard();
    void CommonTail(KeyArg key);
    void ChannelKey();
    void ProbeWatcher();
    void ReloadMenu(bool withValues);
    void ResetOutOfRangeValues();

    // Probes.
    void ApplyVoltProbe(KeyArg key);
    void ApplyCurrentProbe();
    void ApplyUnit(int32_t unitItem, KeyArg key);
    void SetChannelUnit(int unit);
    void StepCustom(KeyArg key, int32_t itemId, bool current);
    void TakeCustomValue(int32_t itemId, bool current, double value, bool fromKeyboard);
    void StoreCustoms();
    void LoadCustoms();
    void RefreshCustomText(int32_t itemId);
    void SwitchToCurrentProbe(KeyArg key);
    void SwitchToVoltProbe(KeyArg key);
    void AgreeUnitOnInit(bool setUnitItem);

    // Offset and label.
    void RefreshOffsetText();
    void ApplyLabelEnable();
    void ApplyLib();
    void AppendLabelChar(char c);
    void CopyChannelLabelToEditor();
    // Whether every list value of a settings payload names one of its options.
    bool IsLoadable(std::span<const uint8_t> payload) const;
    void RestoreFromSetup();

    const ChannelLayout& layout_;
    const AcquisitionServices& services_;
    TaskForSystem& system_;
    std::unique_ptr<MenuBlock> block_;

    // Guarded by _SysMutex, like every member below.
    NumKeyboard numBoard_{};
    bool numOpen_ = false;
    LabelEditor editor_{};
    int lastInvert_ = -1;
    int lastProbeCode_ = -1;
    double lastProbeRatio_ = 0;
    SampleRequest request_{};
    TaskEvent scratch_{};
    // Texts the menu shows as the items' data; they stay while bound.
    std::array<char16_t, 24> offsetText_{};
    std::array<char16_t, 24> voltCustomText_{};
    std::array<char16_t, 24> currentCustomText_{};
    std::array<char16_t, kLabelBytes + 1> editText_{};
};

// The page of channel 0 or 1 while one is built; null otherwise.
TaskForChannel* BoundChannelPage(int channel);
