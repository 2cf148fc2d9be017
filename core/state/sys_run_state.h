#pragma once
// The instrument's system state: one small accessor per field of the run-information record,
// its start-up initialisation, the mirror of menu items into the record and the copy of stored
// settings into a reference source. Accessors run on the caller's thread and take no lock:
// callers hold _SysMutex, except for the settled flag, which is atomic.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/state/run_codes.h"
#include "core/state/sys_run_info.h"
#include "core/state/sys_run_state_hooks.h"
#include "core/text/language_list.h"

class CaliData;
class Clock;
class MenuValueSource;
class ParamStore;
class RtcClock;

// The four FFT words of the state block.
struct FftSettings {
    uint16_t inputRequest;  // set by the math side, cleared once the input block was read
    uint16_t source;
    uint16_t displayMode;
    uint16_t vertUnit;
};

class SysRunState {
public:
    // `clock` is the monotonic clock that times the menu auto-hide and the knob hints.
    SysRunState(_SysRunInfo& info, Clock& clock);
    SysRunState(const SysRunState&) = delete;
    SysRunState& operator=(const SysRunState&) = delete;

    // The objects the state reads from; null until the composition root binds them.
    void BindParamStore(ParamStore* store) { paramStore_ = store; }
    void BindRtcClock(RtcClock* rtc) { rtc_ = rtc; }
    void BindMenuValues(const MenuValueSource* menus) { menus_ = menus; }
    void BindHooks(SysRunStateHooks hooks) { hooks_ = std::move(hooks); }
    // The calibration block and the file it mirrors (a path to open).
    void BindCaliData(CaliData* cali, std::string file)
    {
        caliData_ = cali;
        caliFile_ = std::move(file);
    }

    // Start-up: calibration, the cleared block, the load functions, the defaults, the
    // language list, the clock, the LEDs, the acquisition core and the time base.
    void Init();

    // The calibration file into the bound block, checked and with its ratios derived; the
    // file is rewritten when a coefficient was repaired. -1 when the file cannot be opened.
    int ReloadCaliData();
    // The block into the file (with the current temperature as its calibration temperature
    // when asked), then a reload. -1, without reload, when the file cannot be written.
    int SaveCaliData(bool takeCurrentTemp);

    // Copies the bound menu items of the page into their fields; -1 when the page or its
    // menu items are missing. The item range is accepted for the callers' sake and ignored.
    int SyncMenuToRunInfo(int pageId, int firstItem = 0, int lastItem = 0);

    // Copies a stored source's settings from a stored image into reference source 6 or 7:
    // mode 0 the horizontal record, 1 the vertical record, 2 the reference settings block.
    // 1 when copied; -1 when refused (also for a running frame whose time/div indexes lie
    // outside the table) and for mode 2, which copies all the same.
    int CopySettingsToRef(int mode, int storedSource, int refSource, const _SysRunInfo* image);

    _SysRunInfo* GetRunInfo() { return &info_; }
    LanguageListBytes LanguageList();

    // Run, acquisition and redraw.
    int SetRunStatus(int acq, int16_t status);
    int16_t GetRunStatus(int acq) const;
    int IsSingleSweepActive() const;
    // Safe in a signal handler: the frame interrupt calls it.
    void SetSettledFlag();
    void ClearSettledFlag();
    int16_t GetSettledFlag() const;
    uint32_t GetSettledCount() const;
    void SetUiBusy();
    void ClearUiBusy();
    int IsUiBusy() const;
    void RequestRedraw();
    void ClearRedrawRequest();
    int IsRedrawRequested() const;
    void RequestReg122Pulse();
    int IsReg122PulseRequested() const;
    void ClearReg122Pulse();
    void SetAcqMode(int mode);
    int16_t GetAcqMode() const;
    int SetMemDepth(int code);
    // The code; with `points`, the depth in points of the code.
    int16_t GetMemDepth(double* points = nullptr) const;
    double GetAutoDepthPoints(int record) const;
    void SetAvgCount(int code);
    int GetAvgCount(int16_t* out) const;
    int SetWaveType(int type);
    int16_t GetWaveType() const;
    void SetRollMode(uint8_t on);
    uint8_t GetRollMode() const;
    int16_t GetIndependentMode() const;
    int IsMultiScope() const;
    void SetMultiScopeOn();
    void SetMultiScopeOff();
    int16_t GetMultiScope() const;
    void SetActiveRecordSel(int16_t record);
    int16_t GetActiveRecordSel() const;
    int16_t GetTimebaseIndex(int record) const;
    int16_t GetAcqTimebaseIndex(int record) const;
    void SetAwaitFreshFrame(uint8_t on);
    uint8_t GetAwaitFreshFrame() const;
    void SetFreshFrameReady(uint8_t on);
    uint8_t GetFreshFrameReady() const;
    int SetRecFrameCount(int32_t count);
    int32_t GetRecFrameCount() const;
    void SetFactoryMode(int16_t mode);
    int16_t GetFactoryMode() const;
    void SetAdcPhaseParams(int16_t phase0, int16_t phase1, int16_t third, int16_t fourth);
    void GetAdcPhasePair(std::span<int16_t, 2> out) const;
    // Null outputs are skipped.
    void GetAdcPhaseParams(int16_t* phase0, int16_t* phase1, int16_t* third, int16_t* fourth) const;

    // Sources, channels and windows.
    uint16_t GetSourceOnMask() const;
    uint16_t GetAcqOnMask() const;
    // Kept by the vertical system when it switches sources and latches a frame.
    void SetSourceOnMask(uint16_t mask);
    void SetAcqOnMask(uint16_t mask);
    int ShowHoldTrace(int bit);
    int HideHoldTrace(int bit);
    void SetMathSourceBits(uint16_t bits);
    void ClearMathSourceBits(uint16_t bits);
    uint16_t GetMathSourceBits() const;
    int16_t GetChOnCount() const;
    int16_t GetAcqChOnCount() const;
    void SetChOnCount(int16_t count);
    void SetAcqChOnCount(int16_t count);
    void SetActiveCh(int16_t source);
    int16_t GetActiveCh() const;
    // The window of a source on screen: its centre row and its height in rows.
    int SetSourceWindow(int source, int centre, int height);
    int GetSourceWindow(int source, int16_t* centre, int16_t* height) const;
    void SetPfMaskShown(uint8_t shown);
    uint8_t GetPfMaskShown() const;
    void SetLastRefSource(uint8_t source);
    uint8_t GetLastRefSource() const;

    // Trigger.
    int16_t GetTrigSweep() const;
    int16_t GetTrigCoupling() const;
    int16_t GetTrigType() const;
    int SetTrigPatternCode(int ch, int32_t code);
    int32_t GetTrigPatternCode(int ch) const;
    void SetTrigLevelActive();
    int16_t GetTrigLevelActive() const;
    void ClearTrigLevelActive();
    int SetTrigLevelSel(int sel);
    int16_t GetTrigLevelSel() const;
    void SetTrigSource(int index);
    int16_t GetTrigSource() const;
    // The trigger record as the trigger page writes it; the trigger control reads it.
    void SetTrigType(int16_t type);
    void SetTrigSweep(int16_t sweep);
    void SetTrigCoupling(int16_t coupling);
    void SetTrigSources(uint16_t first, uint16_t second);
    void SetTrigEdges(uint16_t first, uint16_t second);
    void SetTrigSlope(uint16_t slope);
    void SetTrigWhen(uint16_t when);
    void SetTrigWindowPos(uint16_t position);
    void SetTrigSetupHoldSel(uint16_t selector);
    void SetTrigVideo(uint16_t standard, uint16_t sync, uint16_t line);
    void SetTrigNthEdgeCount(uint32_t count);
    void SetTrigTimes(uint64_t lower, uint64_t upper);
    // Bus record 0..4 (RS232, I2C, SPI, CAN, LIN) of the trigger record; empty for another.
    std::span<uint8_t> BusTriggerRecord(int bus);
    std::span<const uint8_t> BusTriggerRecord(int bus) const;
    // What the trigger box shows of the trigger page's settings: slope or polarity, condition,
    // the edge slopes of the two sources (index 0 or 1) and the slew-rate limits (0 or 1).
    uint16_t GetTrigSlope() const;
    uint16_t GetTrigWhen() const;
    uint16_t GetTrigEdge(int index) const;
    double GetTrigSlewRate(int index) const;
    void SetTrigViewSel(uint8_t sel);
    uint8_t GetTrigViewSel() const;
    // The decoded-bus kind is the trigger page's display selector: 0 RS232 .. 4 LIN.
    void SetDecodeBusKind(uint8_t kind) { SetTrigViewSel(kind); }
    uint8_t GetDecodeBusKind() const { return GetTrigViewSel(); }
    void SetBusDisplay(uint8_t on);
    uint8_t GetBusDisplay() const;
    // The effective-level cells of the two reference sources, saved with a reference.
    void SetSavedTrigLevelCodes(int16_t code);
    std::array<int16_t, 2> GetSavedTrigLevelCodes() const;

    // Display, menus and panel.
    int16_t GetDisplayFormat() const;
    int16_t GetGridType() const;
    int16_t GetZoomMode() const;
    void SetTimeBaseMode(int16_t mode);
    int16_t GetTimeBaseMode() const;
    void SetXYOn(uint8_t on);
    uint8_t GetXYOn() const;
    int ToggleMenuShown();
    int IsMenuShown() const;
    void SetMenuTimeout(int16_t code);
    int16_t GetMenuTimeout() const;
    void StampKeyTime();
    int IsMenuTimeoutElapsed() const;
    int SetMenuTransparent(int on);
    int16_t GetMenuTransparent() const;
    int SetCursorOn(int on);
    int16_t IsCursorOn() const;
    int SetGuideRunning(int on);
    int16_t GetGuideRunning() const;
    void SetSplitScreen(int value);
    int16_t GetSplitScreen() const;
    void SetTempFunc(int value);
    int IsTempFuncOn() const;
    void SetCymometerOn(int value);
    int IsCymometerOn() const;
    void SetOemBrand(int value);
    int16_t IsOemBrand() const;
    void SetPrintfKEO(int value);
    int SetBacklight(int level);
    int16_t GetBacklight() const;
    // kind 0 the volts knob, 1 the time-base knob.
    void NoteKnobTurn(uint16_t kind);
    // The monotonic millisecond stamp of the last knob hint; its kind through `kind`.
    uint64_t GetKnobTurn(uint16_t* kind) const;
    void SetFKnobActive(int on);
    uint16_t GetFKnobActive() const;
    void SetNaviStopLed(int on);
    uint16_t GetNaviStopLed() const;
    void SetNaviArrowLeds(int on);
    uint16_t GetNaviArrowLeds() const;
    void SetNaviLedMask(uint32_t mask);
    uint32_t GetNaviLedMask() const;
    void SetNaviOn(uint8_t on);
    uint8_t GetNaviOn() const;
    void SetDebugMsg(int16_t on);
    int16_t IsDebugMsgOn() const;
    void SetHoriSetting(int16_t value);
    void SetFftSplitScreen(uint8_t on);
    uint8_t GetFftSplitScreen() const;
    void SetKeyTestMode(uint8_t on);
    uint8_t GetKeyTestMode() const;
    void SetLedTestMode(uint8_t on);
    uint8_t GetLedTestMode() const;
    void SetScreenTestMode(uint8_t on);
    uint8_t GetScreenTestMode() const;

    // Measurement, math and FFT.
    void SetMeasMasterSrc(uint16_t source);
    int SetFftSource(int source);
    int SetFftVertUnit(int unit);
    FftSettings GetFftSettings() const;
    void RequestFftInput();
    void ClearFftInputRequest();
    // 0 FULL, 1 SPLIt, 2 INDependent, 3 and 4 the waterfalls; -1 for another mode.
    int SetFftDisplayMode(int mode);
    int16_t GetFftDisplayMode() const;
    int SetMathLabel(const char* text);
    int SetMathType(int type);
    int16_t GetMathType() const;
    void SetMathExprFlag(uint8_t flag);
    uint8_t GetMathExprFlag() const;
    void SetMathScaleText(const char* text);
    const std::string& GetMathScaleText() const { return mathScaleText_; }
    // The counter read-out: the raw value, and its text from the shown value and unit index
    // (0 Hz .. 3 GHz). -1 for a slot above 5.
    int SetCymometerValue(int slot, double raw, double shown, uint8_t unitIndex);
    double GetCymometerValue(int slot) const;
    // Empty with a null data() for a slot above 5.
    std::string_view GetCymometerText(int slot) const;

    // Storage, utility and system.
    void SetPrtScMode(int16_t mode);
    int16_t GetPrtScMode() const;
    void SetPicFormat(uint8_t format);
    uint8_t GetPicFormat() const;
    void SetVideoBusy();
    void ClearVideoBusy();
    int16_t GetVideoBusy() const;
    void SetBootRecall(uint8_t choice);
    uint8_t GetBootRecall() const;
    void SetOutputSel(int16_t sel);
    int16_t GetOutputSel() const;
    void SetOutputSelChanged(uint8_t changed);
    uint8_t GetOutputSelChanged() const;
    uint16_t SetAutoSetOption(uint16_t bits);
    uint16_t ClearAutoSetOption(uint16_t bits);
    uint16_t GetAutoSetOptions() const;
    uint64_t SetFuncActive(uint64_t bits);
    uint64_t ClearFuncActive(uint64_t bits);
    uint64_t GetFuncActive() const;
    void SetLanguageIndex(int16_t index);
    // Parameter 1 checked against the language count (repaired to 0 when out of range),
    // kept in the state and returned; 0 without a parameter store.
    int16_t GetLanguageIndex();
    void SetUDiskPresent(int present);
    int16_t GetUDiskPresent() const;
    void SetNetLinkUp(int up);
    int16_t GetNetLinkUp() const;
    void SetCurrTemp(float celsius);
    float GetCurrTemp() const;
    void SetSelfCaliTemp(float celsius) { selfCaliTemp_ = celsius; }
    float GetSelfCaliTemp() const { return selfCaliTemp_; }
    void SetMakerBrand(uint8_t brand);
    uint8_t IsMakerBrand() const;
    // The real-time clock into the clock stamp (zeros when it cannot be read); returns 0.
    int StampClock();

private:
    static constexpr uint16_t kLanguageParamId = 1;

    std::span<uint8_t> Bytes() { return info_.bytes; }
    std::span<const uint8_t> Bytes() const { return info_.bytes; }
    template <LeScalar T>
    T Get(LeField<T> field) const
    {
        return Load(Bytes(), field);
    }
    template <LeScalar T>
    void Put(LeField<T> field, T value)
    {
        Store(Bytes(), field, value);
    }
    // The value modulo 2, sign kept.
    void SetModTwo(LeField<int16_t> field, int value);
    // 0 or 1 stored and returned; other values refused (-1).
    int SetBoolean(LeField<int16_t> field, int value);
    // 0 or 1 stored; other values ignored.
    void SetFlagIgnoringOthers(LeField<uint16_t> field, int value);

    void ClearStateBlock();
    void SetInitDefaults();
    int16_t CheckedLanguageIndex();
    bool CopyHorizontalToRef(int storedSource, int refSource, const _SysRunInfo& image);
    // Writes the bound block to the calibration file with the console lines and prompts of a
    // save; false when it could not be written.
    bool WriteCaliFile();

    // The record, the temperature and the scale text are guarded by _SysMutex (the settled
    // words excepted, see _SysRunInfo); the bindings are set once at start-up.
    _SysRunInfo& info_;
    Clock& clock_;
    float selfCaliTemp_ = 0.0f;
    std::string mathScaleText_;
    ParamStore* paramStore_ = nullptr;
    RtcClock* rtc_ = nullptr;
    const MenuValueSource* menus_ = nullptr;
    CaliData* caliData_ = nullptr;  // guarded by _SysMutex where the temperature thread reads it
    std::string caliFile_;
    SysRunStateHooks hooks_;
};
