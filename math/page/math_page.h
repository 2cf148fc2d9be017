#pragma once
// The Math page (id 12, "Math"): the math channel, source 3, computed every pass from the
// channels' screen traces in one of five modes (MATH, FFT, LOGic, FILTer, ADVance), its menu
// of 22 pages, its scale, its settings block "TASK-MATH" and its commands. Slots and menu handlers
// run on the main loop, the SCPI handlers on the job worker; both hold _SysMutex, which guards
// every member.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "acquisition/services/acquisition_services.h"
#include "framework/menu/sys_tools.h"
#include "framework/tasks/task.h"
#include "math/fft/fft_peak_csv.h"
#include "math/formula/formula_engine.h"
#include "math/formula/formula_record.h"
#include "math/page/math_page_binding.h"
#include "math/waveform/math_filter.h"
#include "math/waveform/math_trace.h"

class _math_draw;
class FftDisplayRecordProvider;
class FftRequest;
struct FftRasterLook;
class MagnitudeRing;
struct MathFftState;
class MenuModel;
class Ysystem;
struct MenuBlock;
struct ScpiCommandRow;

namespace math_item {
inline constexpr int32_t kType = 0;  // also 7, 14, 126, 140 and 147
inline constexpr int32_t kSource1 = 1;
inline constexpr int32_t kOperator = 2;
inline constexpr int32_t kSource2 = 3;
inline constexpr int32_t kParaSet = 8;
inline constexpr int32_t kUserPreset = 12;  // also 24 and 63
inline constexpr int32_t kFftType = 14;
inline constexpr int32_t kFftSource = 15;
inline constexpr int32_t kWindow = 16;
inline constexpr int32_t kVertical = 17;
inline constexpr int32_t kPoints = 18;
inline constexpr int32_t kRealTime = 28;
inline constexpr int32_t kAverageDetector = 29;
inline constexpr int32_t kAverageCount = 30;
inline constexpr int32_t kMaxHold = 31;
inline constexpr int32_t kMinHold = 32;
inline constexpr int32_t kMarkType = 35;  // also 42, 49 and 56
inline constexpr int32_t kAutoMarkSource = 43;
inline constexpr int32_t kMarkPoints = 44;
inline constexpr int32_t kAutoMarkList = 45;
inline constexpr int32_t kThresholdMarkSource = 50;
inline constexpr int32_t kMarkThreshold = 51;
inline constexpr int32_t kThresholdMarkList = 52;
inline constexpr int32_t kManualMarkSource = 57;
inline constexpr int32_t kModeSel = 77;
inline constexpr int32_t kSliceSel = 78;
inline constexpr int32_t kFreqSel = 84;
inline constexpr int32_t kStartFreq = 85;
inline constexpr int32_t kEndFreq = 86;
inline constexpr int32_t kTracking = 87;
inline constexpr int32_t kCentreFreq = 92;
inline constexpr int32_t kBandwidth = 93;
inline constexpr int32_t kSpectrumAverage = 98;
inline constexpr int32_t kManualSelect = 120;
inline constexpr int32_t kLogicType = 126;
inline constexpr int32_t kLogicOperator = 127;
inline constexpr int32_t kLogicSource1 = 128;
inline constexpr int32_t kLogicSource2 = 129;
inline constexpr int32_t kInvert = 130;
inline constexpr int32_t kThreshold1 = 131;
inline constexpr int32_t kLogicNext = 132;
inline constexpr int32_t kThreshold2 = 133;
inline constexpr int32_t kFilterType = 140;
inline constexpr int32_t kFilterSource = 141;
inline constexpr int32_t kFilterKind = 142;
inline constexpr int32_t kLowerLimit = 143;
inline constexpr int32_t kUpperLimit = 144;
inline constexpr int32_t kAdvancedType = 147;
inline constexpr int32_t kExpression = 148;
inline constexpr int32_t kLastItem = 153;
}  // namespace math_item

// The Type value, and the mode bit 1 << value.
namespace math_mode {
inline constexpr int32_t kMath = 0;
inline constexpr int32_t kFft = 1;
inline constexpr int32_t kLogic = 2;
inline constexpr int32_t kFilter = 3;
inline constexpr int32_t kAdvanced = 4;
inline constexpr uint32_t kCount = 5;
}  // namespace math_mode

// The overlay flag word.
namespace math_overlay {
inline constexpr uint32_t kFft = 2;
inline constexpr uint32_t kThresholdLine = 4;
inline constexpr uint32_t kFilterLimit = 8;
inline constexpr uint32_t kFormulaEditor = 16;
inline constexpr uint32_t kValuePopup = 32;
}  // namespace math_overlay

// The sources the FFT draws itself: the math trace and the two hold traces.
inline constexpr uint16_t kFftOwnedSources = 0x38;

inline constexpr int kMathMenuPages = 22;
inline constexpr int32_t kMathKey = 44;
// The soft key of SetToPeak (item 58), the third of its page.
inline constexpr uint16_t kSetToPeakKey = 35;
// Logic thresholds are codes + 100, within +-100 codes (4 divisions).
inline constexpr int kThresholdZero = 100;
inline constexpr int kThresholdMax = 200;

// The page's static menu block as the page builds it before a file is read.
std::unique_ptr<MenuBlock> MakeMathMenuBlock();
// The item a key acts on: the soft key's slot, or the item whose pop-up the knob walks.
int32_t KeyItem(const MenuModel& menu, KeyArg key);
// Probe ratio x volts/div / 25 of a source.
float VoltsPerCodeOf(const Ysystem& vertical, int source);

class TaskForMath final : public task {
public:
    TaskForMath(const AcquisitionServices& services, _math_draw& overlay);
    ~TaskForMath() override;

    // The math command table in its matching order, ended by the all-zero row.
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
    // Sets the math type of the run state back to MATH; nothing calls it.
    virtual void Slot11();

    // The counter the Horizontal page keeps; the page reads and resets it every pass.
    void BindSourceRequestCounter(std::atomic<int32_t>* counter) { sourceRequests_ = counter; }
    // The hand-over with the FFT worker and the ring it fills; unbound, FFT shows nothing.
    void BindFft(FftRequest& request, const MagnitudeRing& ring);

    // Item and page handlers; code 255 applies the current value without a key.
    void OnType(KeyArg key);
    void OnMathSource(KeyArg key);
    void OnOperator(KeyArg key);
    void OnLogicOperator(KeyArg key);
    void OnLogicSource(KeyArg key);
    void OnListItem(KeyArg key);
    void OnThreshold1(KeyArg key);
    void OnThreshold2(KeyArg key);
    void OnFilterSource(KeyArg key);
    void OnFilterType(KeyArg key);
    void OnLowerLimit(KeyArg key);
    void OnUpperLimit(KeyArg key);
    void OnLink(KeyArg key);
    void OnPage(KeyArg key);
    void OnManualMarkerPage(KeyArg key);
    // Handlers of the FFT and formula items.
    void OnFftItem(KeyArg key);
    void OnFftSource(KeyArg key);
    void OnFftWindow(KeyArg key);
    void OnFftVertical(KeyArg key);
    // -1, nothing applied, while stopped (prompt 79) or with the math trace off.
    int32_t OnFftPoints(KeyArg key);
    void OnFftDetector(KeyArg key, int32_t itemId);
    void OnSpectrumAverage(KeyArg key);
    void OnMarkType(KeyArg key);
    // Mark Points (44): the knob steps the count with wrap-around, or scrolls the peak table
    // while it is shown.
    void OnMarkPoints(KeyArg key);
    // SetToPeak (58): the manual marker to the highest peak (its soft key, Select), moved by the
    // knob within the spectrum's columns, or to the first peak (any other key).
    void OnSetToPeak(KeyArg key);
    // NextPeak (59): the manual marker to the next entry of the peak list.
    void OnNextPeak(KeyArg key);
    // The display modes: Mode Sel lays the screen out for its mode; Slice Sel picks the
    // spectrum a stopped waterfall shows (while running it stops the acquisition first).
    void OnFftModeSel(KeyArg key);
    void OnSliceSel(KeyArg key);
    // The span items: soft key, knob, number keyboard and a quick second selection.
    void OnStartFreq(KeyArg key);
    void OnEndFreq(KeyArg key);
    void OnCentreFreq(KeyArg key);
    void OnBandwidth(KeyArg key);
    // A finished number-keyboard entry of a span item: the keyboard's result code (22 Max,
    // 23 Min, 24 Default, another positive code a typed value) and the typed hertz.
    void EnterFftSpanValue(int32_t itemId, int32_t result, double hertz);
    // The span's knob steps and its labels; code 255 rebuilds the labels only.
    void ApplyFftSpan(KeyArg key, int32_t value);
    // Sets the span to bins `start`..`end` (kept within the spectrum) and rebuilds its labels.
    void SetFftSpan(int32_t start, int32_t end);
    void ResetFftTraces();
    void SetMarkThresholdLevel(float level);
    const MathFftState& Fft() const { return *fft_; }
    const FftDisplayRecordProvider& FftTexts() const;
    // N/2: the bins of the spectrum.
    int32_t FftHalfPoints() const;
    FftReadoutScale FftReadout(bool volts) const;
    std::string BuildPeakCsv() const;
    void OnFormulaItem(KeyArg key);

    // The Math key: the refusals, then the math trace on or off.
    void MathKey();
    // Whether the math result is a logic level (LOGic, or a formula ending in a comparison).
    int32_t IsLogicMathResult() const;
    uint32_t GetPopupFlags() const { return overlayFlags_; }
    uint32_t ModeMask() const { return modeMask_; }
    bool IsMathShown() const;
    bool IsStopped() const;
    int32_t ItemValue(int32_t itemId) const;
    // The first menu item of a mode's pages.
    static int32_t FirstItemOfMode(int32_t mode);

    // The logic threshold of item 131 (which 0) or 133 (which 1) from a key, the knob or 255;
    // -1 when the number keyboard is editing or refused the key.
    int32_t ApplyLogicThreshold(KeyArg key, int which);
    // Volts per code of a logic source's threshold.
    double ThresholdStep(int32_t sourceItem) const;
    // The filter limit that is the knob target; -1 as above.
    int32_t ApplyFilterLimit(KeyArg key);
    // Hertz of one unit of a filter limit at the current time base.
    double FilterLimitUnit() const;
    // Keeps a BP or BS pair apart after `moved` (143 or 144) changed.
    void KeepFilterLimitsApart(int32_t moved);
    // Switches the math trace on as the Math key would; false when a refusal kept it off.
    bool SwitchMathOn();
    // The Type items, the page and the run state follow mode `mode`; the full set-up runs.
    void SelectMode(int32_t mode);
    void ClearMathTrace();
    // FUNCtion:EXPRession: reads `text` into the editor, and applies it while the Math-Advanced
    // page is current; -1, with the editor unchanged, for a text that is not a formula.
    int32_t SetFormulaText(std::string_view text);
    const FormulaRecordBytes& EditedFormula() const { return editedFormula_; }
    const FormulaRecordBytes& AppliedFormula() const { return appliedFormula_; }

    const AcquisitionServices& Services() const { return services_; }
    _math_draw& Overlay() { return overlay_; }

private:
    // Mode change, scale and switching.
    void ChangeMode(KeyArg key);
    bool FftRefused() const;
    void SetUpMode(int32_t mode);
    void ApplyMathScale();
    void RecomputeFactors();
    void SwitchMathOff();
    bool RollSwitchOff();
    void RerequestWhenReady();
    void ApplySourceRule(int32_t itemId);
    void SetTypeItems(MenuValue value);
    void ShowFirstPageOfMode();
    void SetExprFlag();
    void RemoveFromLists();
    void ApplyLogicOperatorStates();
    void UpdateLimitTexts();
    void UpdateThresholdTexts();
    void CloseFilterLimitPopup();
    void CloseKeyboard();
    // The soft key of a level item: the first press makes it the knob target (taking it from
    // `other`), the next opens the number keyboard and the one after that closes it.
    enum class LevelKeyStep { kTargeted, kOpened, kClosed };
    LevelKeyStep StepLevelSoftKey(int32_t itemId, int32_t other);
    void ThresholdKnob(KeyArg key, int which);
    void LimitKnob(KeyArg key, int32_t itemId);
    void CopyToOtherThresholdWhenSameSource(int32_t changed);

    // Per pass.
    void RunLabel();
    void RequestSources();
    void ComputeArithmeticTrace();
    void ComputeLogicTrace();
    void ComputeFilterTrace();
    bool NoFrameYet() const;
    TraceView Slot(int source) const;
    void CopySourceTrace(int source);
    void StoreResult();
    void XySwitchOff();
    void SetMathScaleLabel(const std::string& label, int unit);

    // Settings block.
    void SaveBlock(SetupTransfer& transfer);
    void LoadBlock(SetupTransfer& transfer);
    void ClampLoadedValues(std::span<uint8_t> values) const;

    // Menu file and extra texts.
    std::string MenuPath() const;
    void ReadExtraTexts(const std::string& path);

    // The FFT and formula work.
    void SetUpFft();
    void CheckMemoryDepth();
    void ResetWaterfall();
    void OnFftSpanItem(KeyArg key, int32_t itemId);
    // Start and Centre take the knob of their pairs.
    void GiveSpanKnobToFirstItems();
    void UserPreset(KeyArg key);
    // Columns 0..699 in FULL, 0..499 in the other layouts.
    int32_t ManualColumnLimit() const;
    // The trace width of the layout of Mode Sel (700, or 600/500 beside the menu).
    void UpdateTraceWidth();
    // The general page handler's FFT part: the value pop-up flag and the marker-source options.
    void RefreshFftPage(KeyArg key);
    // The FFT settings a loaded setup carries.
    void ApplyLoadedFftSetup();
    void ApplyFftSettings();
    // A key of a listened page while FFT is shown: the settings follow a new time base or scale.
    void NotifyFft(uint16_t code);
    void FftPass();
    bool FftPassDue();
    bool TakeFftResult(const FftLevelScale& scale);
    FftLevelScale FftScale() const;
    void ProcessSpectrum(std::span<const float> bins, const FftLevelScale& scale);
    void AverageAndHold();
    void SearchPeaks();
    // The display modes' own rasters: the split layout's overview and the waterfall row.
    void PaintFftModeRasters(std::span<const float> bins, const FftLevelScale& scale, FftRasterLook look);
    // The magnitude slot a pass reads: a stopped waterfall's shown slice, else the last posted;
    // none while a stopped waterfall holds no spectrum.
    std::optional<int32_t> FftReadSlot() const;
    void PlaceFftWindows(int32_t mode);
    // The screen windows of the math trace and the two hold traces.
    void PlaceFftTraceWindows(int centre, int height);
    // A key of a listened page in FFT mode: the layout follows the menu, the zoom window and a
    // restarted acquisition.
    void NotifyFftLayout(uint16_t code);
    // Mode Sel's options follow pass/fail and Points.
    void UpdateFftModeOptions();
    void DrawFftSplit();
    void DrawFftWaterfall(int32_t mode);
    void RebuildFftWindow();
    void UpdateFftLevelLabels();
    void FftLabel();
    void FormulaPass();
    void FormulaLabel();
    void ApplyFormula(KeyArg key, int32_t value);
    void FormulaEditorKey(KeyArg key);
    void UpdateEditorItemStates();
    void OnFormulaExpression(KeyArg key);
    void OnFormulaDelete();
    void OnFormulaClear();
    bool CompileFormula();
    void MoveToAllowedKey();
    void CloseFftKnobList();
    void DrawFft();
    void DrawFftMarkers();
    void DrawPeakTable();
    // "%.2lf mV" of a level in Vrms, "%3.2fdBV" in dBVrms.
    std::string FftAmplitudeText(float level) const;
    void DrawFormulaPanel();

    const AcquisitionServices& services_;
    _math_draw& overlay_;
    std::unique_ptr<MenuBlock> block_;

    uint32_t modeMask_ = 0;
    uint32_t overlayFlags_ = 0;
    int16_t storedTimeBaseMode_ = 0;
    bool rescaleRequest_ = true;
    std::array<float, 4> operatorFactors_{1.0F, 1.0F, 1.0F, 1.0F};
    float filterFactor_ = 1.0F;
    int16_t traceWidth_ = 700;
    bool filterPopup_ = false;
    bool keyboardActive_ = false;
    NumKeyboard keyboard_{};
    uint8_t numEntryFlag_ = 0;
    std::atomic<int32_t>* sourceRequests_ = nullptr;

    // The work area: the traces of CH1 and CH2 in slots 0 and 1, the result in slot 3.
    std::array<uint8_t, 4 * kTraceBytes> work_{};
    MathFilter filter_;
    FormulaRecordBytes editedFormula_{};
    FormulaRecordBytes appliedFormula_{};
    FormulaItems appliedItems_;
    bool formulaFirstPress_ = false;
    // The texts after the first nine '&' of the menu file.
    std::array<std::u16string, 9> extraTexts_{};
    // Value texts of items 131, 133, 143 and 144; the menu keeps pointers to them.
    std::array<std::array<char16_t, 24>, 2> thresholdTexts_{};
    std::array<std::array<char16_t, 24>, 2> limitTexts_{};
    TaskEvent scratch_{};
    std::unique_ptr<MathFftState> fft_;
    // Last, so the commands lose the page before any other member goes.
    MathPageBinding binding_{*this};
};
