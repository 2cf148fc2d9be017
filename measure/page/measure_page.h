#pragma once
// The Measure page (id 13, "Measure"): which measurements are computed and shown, the
// statistics of the user-defined items, the DVM with its limit alarm, the measurement window
// and the histogram. It drives the measurement engine from the main loop and implements the
// settings the engine reads. Slots and handlers run on the main loop, the SCPI handlers on
// the job worker; both hold _SysMutex. The web input reads the atomics alone.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <span>

#include "acquisition/services/acquisition_services.h"
#include "framework/menu/knob_list.h"
#include "framework/menu/sys_tools.h"
#include "framework/tasks/task.h"
#include "measure/cursor/cursor_readout_rows.h"
#include "measure/draw/measure_draw.h"
#include "measure/engine/measure_dvm.h"
#include "measure/engine/measure_engine.h"
#include "measure/engine/measure_settings_source.h"
#include "measure/engine/measure_statistics.h"
#include "measure/page/measure_histogram.h"
#include "measure/page/measure_items.h"
#include "measure/page/measure_texts.h"
#include "measure/page/threshold_steps.h"
#include "measure/page/user_slots.h"
#include "measure/scpi/measure_scpi_binding.h"

struct MenuBlock;
struct ScpiCommandRow;

// The page's static menu block as the page builds it before a file is read.
std::unique_ptr<MenuBlock> MakeMeasureMenuBlock();

// What the page draws with and runs.
struct MeasureParts {
    MeasureEngine& engine;
    _measure_draw& overlay;
};

class TaskForMeasure final : public task, public MeasureSettingsSource {
public:
    TaskForMeasure(const AcquisitionServices& services, const MeasureParts& parts);
    ~TaskForMeasure() override;

    // The MEASure and DVM commands.
    static const ScpiCommandRow* ScpiTable();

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

    // MeasureSettingsSource.
    MeasureThresholds GetThresholds(ChannelIndex channel) const override;
    bool GetWindowOn() const override { return windowOn_; }
    int GetXyMode() const override { return xyMode_; }

    // Accessors of the overlay, the commands and the web input.
    int GetPopupBit2() const { return HasFeature(measure_feature::kAllPara) ? 1 : 0; }
    int GetPopupBit4() const { return HasFeature(measure_feature::kUserSelect) ? 1 : 0; }
    int IsIndicatorOn() const { return HasFeature(measure_feature::kIndicator) ? 1 : 0; }
    int IsDvmOn() const { return HasFeature(measure_feature::kDvm) ? 1 : 0; }
    uint32_t FeatureWord() const { return features_.load(); }
    int32_t GetHighlightedItem() const { return highlighted_.load(); }
    void SetHighlightedItem(int32_t cell);
    int GetUserItem(int slot) const;
    int GetUserSources(int slot) const;
    uint32_t GetUserMask() const { return slots_.mask; }
    const UserSlots& Slots() const { return slots_; }
    int GetDvmSource() const { return dvmSource_; }
    int GetDvmMode() const { return dvmMode_; }
    int SetDvmSource(int source);
    void RefreshXyMode();
    double LowerLimit() const { return lowerLimit_; }
    double UpperLimit() const { return upperLimit_; }
    // Both DVM limits at once, with their menu texts.
    void SetLimits(double lower, double upper);
    const AcquisitionServices& Services() const { return services_; }
    MeasureEngine& Engine() { return parts_.engine; }
    HistogramState& Histogram() { return histogram_; }
    // The hit raster and bar palette of the histogram; none is bound in the instrument.
    void BindHistogramData(const uint8_t* raster, const uint32_t* palette);
    const MeasureTexts& Texts() const { return texts_; }
    // Where the DVM readout learns how many rows the cursor readout takes; null: none.
    void BindCursorReadoutRows(const CursorReadoutRows* rows);

    void ClearUserItems();
    void RemoveUser(int slot);
    void RestartStatistics();
    void SetStatisticsShown(bool on);
    void SetHistogramShown(bool on);
    void SetAllParaShown(bool on);
    void SetUserSelectShown(bool on);
    int CloseAllFeatures();
    // The pop-up's knob and Select keys, with the channel indexes of "MasterSrc"/"SlaveSrc".
    void UserSelectKey(KeyArg key, int master, int slave);

    // Item and page handlers; code 255 applies the current value without a key.
    void OnMasterSrc(KeyArg key);
    void OnSlaveSrc(KeyArg key);
    void OnAllPara(KeyArg key);
    void OnUserDef(KeyArg key);
    void OnStatistic(KeyArg key);
    void OnPageLink(KeyArg key);
    void OnIndicator(KeyArg key);
    void OnIndicatorSel(KeyArg key);
    void OnWindow(KeyArg key);
    void OnDvm(KeyArg key);
    void OnDvmSource(KeyArg key);
    void OnDvmMode(KeyArg key);
    void OnLimits(KeyArg key);
    void OnDvmBack(KeyArg key);
    void OnAlarmOnOff(KeyArg key);
    void OnWhen(KeyArg key);
    void OnLowerLim(KeyArg key);
    void OnUpperLim(KeyArg key);
    void OnHistogram(KeyArg key);
    void OnHistogramSource(KeyArg key);
    void OnWindowLimit(KeyArg key);
    void OnClearPara(KeyArg key);
    void OnUserOnOff(KeyArg key);
    void OnClearExit(KeyArg key);
    void OnThresholds(KeyArg key);
    void OnThresholdSource(KeyArg key);
    void OnThresholdValue(KeyArg key);
    // One threshold of the source that "Source" names, as a number given whole.
    void SetThresholdLevel(ThresholdLevel level, int value);
    void PageKeyHook(KeyArg key);

    // The whole pass of the histogram; public so that tests drive it with their own data.
    void DrawHistogram();

    // Closes the cursor measurement window once no cursors of a kind it needs are on.
    void CheckWindowCursors();

private:
    friend struct MeasurePageAccess;

    bool HasFeature(uint32_t bit) const { return (features_.load() & bit) != 0; }
    void SetFeature(uint32_t bit, bool on);
    uint32_t ItemValue(int32_t itemId) const;
    void SetItem(int32_t itemId, uint64_t value);
    ChannelIndex MasterChannel() const;
    ChannelIndex SlaveChannel() const;
    bool IsShown(int channel) const;
    void JoinLists();
    void JoinDisplay();
    // Leaves both lists when nothing of the page is on; `featuresOnly` ignores the slots.
    void LeaveListsIfIdle(bool featuresOnly = true);
    void StoreUserSlot(int slot);
    void StoreAllUserSlots();
    void RestoreUserSlots();
    void LoadTexts();
    std::string MenuPath() const;

    // Menus.
    void RefreshSourceOptions(int32_t itemId);
    void UpdateSlaveSource();
    void ApplyMasterChange();
    void ReplaceHiddenSources();
    void RefreshClearItems();
    void ShowClearPage();
    void CloseUserSelect();
    void UpdateKnobLeds();
    void CloseLimitsSubmenu();
    void ApplyLimitsListState();
    bool LimitsListActive() const { return limitsList_.toggle != 0; }
    void ResetLimitsList();
    void UpdateDvmModeOptions();
    void UpdateLimitTexts();
    void OpenNumberEntry(int32_t itemId);
    void CloseNumberEntry();
    // The number keyboard's answer to a knob key: the entered value once it is closed.
    std::optional<double> NumberEntryKey(KeyArg key);
    void StepLimit(KeyArg key, bool lower);
    void SelectKnobTarget(int32_t itemId, std::span<const int32_t> group);
    void ShowThresholds(int channel);
    void SwitchCursorsForWindow(bool on);
    void ForwardWindowKnob(KeyArg key);
    void ApplyStartDefaults();
    void RefreshAllItems();
    void ResetAlarm();

    // Runs.
    StatFillContext FillContext() const;
    void RequestFetch(uint32_t mask);
    void RunAlarm(int64_t now);
    void DriveAlarmOutput();
    std::array<DvmChannelScale, 2> DvmScales() const;
    MeasureScene Scene();
    int DvmRow() const;
    void ApplyLoadedBlock(std::span<const uint8_t> values, std::span<const uint8_t> tail);

    const AcquisitionServices& services_;
    MeasureParts parts_;
    std::unique_ptr<MenuBlock> block_;
    MeasureTexts texts_;

    // Main loop and SCPI jobs, under _SysMutex; the atomics also for the web input.
    std::atomic<uint32_t> features_{0};
    std::atomic<int32_t> highlighted_{0};
    UserSlots slots_;
    int16_t dvmSource_ = 0;
    int16_t dvmMode_ = 0;
    uint16_t xyMode_ = 0;
    bool numberEntryOpen_ = false;
    NumKeyboard keyboard_{};
    bool windowOn_ = false;
    bool cursorsWereOn_ = true;
    bool beeperOn_ = false;
    int64_t beeperStartMs_ = 0;
    int64_t dvmStepMs_ = 0;
    int64_t engineRunMs_ = 0;
    double lowerLimit_ = 0.0;
    double upperLimit_ = 0.0;
    bool alarm_ = false;
    bool outputState_ = false;
    std::array<char16_t, 24> lowerText_{};
    std::array<char16_t, 24> upperText_{};
    std::array<MeasureThresholds, kEngineChannels> thresholds_{};
    KnobList limitsList_{};
    HistogramState histogram_;
    const uint8_t* hitRaster_ = nullptr;
    const uint32_t* barPalette_ = nullptr;
    const CursorReadoutRows* cursorRows_;
    // Last, so that no command reaches a page that is not whole.
    MeasureScpiBinding scpiBinding_{*this};
};

// The page the menu handlers act on; null while none is built.
TaskForMeasure* BoundMeasurePage();
