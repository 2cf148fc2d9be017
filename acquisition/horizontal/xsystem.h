#pragma once
// The horizontal system: time base, sample rate, memory depth and roll decision, trigger
// position and delay, the screen window over the memory record, the zoom window and the
// memory overview bar. It owns the horizontal records of the run information and programs
// the FPGA from them.
//
// Locks: every caller holds _SysMutex, which guards the object's own fields. The horizontal
// records are written under the shared SemLock, held around the field writes only: the FPGA
// bus takes the same (non-recursive) lock for each transfer.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "acquisition/horizontal/horizontal_control.h"
#include "acquisition/services/acquisition_resources.h"
#include "core/fpga/sem_lock.h"
#include "core/state/sys_run_info.h"
#include "framework/draw/horizontal_readout.h"
#include "framework/draw/zoom_span_source.h"

// The time-base knob's position keys (73 and 74) with a count; installed by the SYSTEM page.
using WindowKeySink = std::function<void(int keyCode, int count)>;

class Xsystem final : public HorizontalControl, public HorizontalReadout, public ZoomSpanSource {
public:
    explicit Xsystem(int semKey = SharedLockKey());
    Xsystem(const Xsystem&) = delete;
    Xsystem& operator=(const Xsystem&) = delete;

    // Binds the resources and the record, then applies the stored time base and trigger
    // position. Does nothing without resources; stops after binding them without a record.
    void LoadXsystem(const AcquisitionResources* resources, _SysRunInfo* runInfo);
    void SetWindowKeySink(WindowKeySink sink) { keySink_ = std::move(sink); }

    // Accessors; a source above 10 (or negative) gives -1, -1.0 or 0 where noted.
    int GetTimebaseIndex(int source) const override;
    int SetTimebaseIndex(int source, int index);
    int16_t GetAcqTimebaseIndex(int source) const;
    int SetAcqTimebaseIndex(int source, int index);
    int GetWindowTimebaseIndex(int source) const override;
    int SetWindowTimebaseIndex(int source, int index);
    static double GetTimebaseSeconds(int index);
    // CH: 25..38 stored with its successor; anything else stores 25/26 and gives -1.
    int SetTimebaseMaxIndex(int source, int index);
    double GetSampleRate(int source) const override;
    int64_t GetAcqTimebasePs() const;
    int64_t GetMemSampleRate() const;
    int64_t GetMemTimeOffsetPs() const;
    int64_t GetTrigPos(int source) const;
    int SetTrigPos(int source, int64_t position);
    int64_t GetCenterRefPos(int source) const;
    int SetCenterRefPos(int source, int64_t position);
    int SetAltTrigPos(int source, int64_t position);
    int GetTrigPx(int source) const override;
    int SetHorizOffset(int source, double seconds);
    double GetHorizOffset(int source) const override;
    // The automatic depth in points of a channel's record; 0 while a fixed depth is chosen.
    double GetAutoDepth(int source) const override;
    MemoryBarMarks GetMemoryBarMarks(int source) const override;
    // The zoom window's first and last main-screen pixel.
    ZoomSpan GetZoomSpan() const override;
    // 0 for sources other than CH1/CH2.
    uint16_t GetStartPx(int source) const;
    uint16_t GetEndPx(int source) const;
    int64_t GetWindowPos(int source) const;
    int SetWindowPos(int source, int64_t position);
    float GetWindowWidthPx(int source) const;
    int GetRecordMode() const;
    int SetActiveRecordSel(int selector);
    int GetScreenSpan(int source, int64_t* first, int64_t* last) const;

    // Time base, sample rate and depth.
    int StepTimebase(int source, int step) override;
    int StepTimebaseIndex(int source, int step);
    int SetTimebaseValue(int source, double seconds);
    int ApplySampleRate(int source);
    int ApplyMemDepth(int source);
    int ApplyDotMode() override;
    int LatchAcqSettings(int source);

    // Trigger position and delay.
    int ApplyTrigDelay(int source, int step);
    int StepTrigPos(int source, int step);
    int ResetTrigPos(int source);
    int RestoreSavedTrigPos(int source);
    int RestoreTrigPos();
    int SetTrigPosFromOffset(int source);
    int AlignRefPos(int source);

    // The screen window over the memory record.
    int ApplyExportWindow(int source);
    // Mode 0 computes and stores, mode 1 also programs the FPGA.
    int ApplyScreenWindow(int mode, int source);
    int ComputeStoppedWindow(int source, int64_t* startAddr, int* startPx, int* endPx);
    int ComputeHistoryWindow(int source, int64_t* startAddr, int* startPx, int* endPx);
    int AdjustInsertFactor(int source, int64_t* startAddr);

    // The zoom window and the memory overview bar.
    int ComputeWindowScale(int acqIndex, int windowIndex);
    int ApplyWindowTimebase(int source, int step) override;
    int SetWindowTimebaseValue(int source, double seconds);
    int ApplyZoomWindow(int source, int step);
    int SetZoom(int on);
    int UpdateMemoryBar(int source);
    // 0 inside the record, 3 at or before its start, 2 at or after its end.
    int KeepWindowInRecord(int source);

private:
    struct Limits {
        int64_t lower;
        int64_t upper;
    };

    bool Bound() const { return resources_.state != nullptr && info_ != nullptr; }
    std::span<uint8_t> Bytes() { return info_->bytes; }
    std::span<const uint8_t> Bytes() const { return info_->bytes; }
    template <LeScalar T>
    T Get(int source, LeField<T> field) const
    {
        return Load(Bytes(), InHorizontalRecord(static_cast<size_t>(source), field));
    }
    template <LeScalar T>
    void Put(int source, LeField<T> field, T value)
    {
        Store(Bytes(), InHorizontalRecord(static_cast<size_t>(source), field), value);
    }
    // Stores under the lock.
    template <LeScalar T>
    void PutLocked(int source, LeField<T> field, T value)
    {
        SemLockGuard guard(lock_);
        Put(source, field, value);
    }
    void PutOffset(int source, LeField<double> field, double seconds);

    // Copies the live settings into the latched fields; `whole` adds the rates and pixels.
    void LatchRecord(int source, bool whole);
    int16_t RunStatus(int acq) const;
    // The trigger position and a zero offset, then the view redrawn while stopped.
    int MoveTrigPos(int source, int64_t position);
    // The fixed depth in points, or the automatic depth of the record.
    double DepthPoints(int source) const;
    bool Interpolating(int source) const;
    double TimePerPixel(int source) const;
    void ShowPrompt(int id);
    void Sleep(int64_t ms);
    void PulseRegister(uint16_t reg);
    void WriteRegPair(uint16_t low, uint32_t value);
    void QueueRegPair(uint16_t low, uint32_t value);
    // Registers 226/228 from record 0's holdoff count.
    void WriteHoldoff();
    int ClampIndex(int index, int maximum);
    void UpdateMaxDelaySteps(int index);
    void RollDecision(int source, int index);
    void DeriveTrigPosFromOffset(int source);
    int StepTimebaseStopped(int source, int oldIndex);
    void ProgramScreenWindow(int source, int64_t start, int startPx, int endPx, double dots);
    int FinishScreenWindow(int source);
    void ScreenWindowFromRecord(int source, int64_t* startAddr, int* startPx, int* endPx, double dots);
    void ApplySlowSweepRemainder(int source, int64_t* startAddr, int* startPx, int* endPx, double dots);
    // A screen centred on a stopped record, counted from the record's first sample.
    struct CentredWindow {
        int64_t depth = 0;
        int64_t trigIndex = 0;
        int64_t span = 0;
        int64_t first = 0;
        int64_t last = 0;
        double samplesPerPixel = 1.0;
    };
    // Nothing for a depth missing from the depth map or before the first latch.
    std::optional<CentredWindow> StoppedRecordWindow(int source) const;
    static void PlaceCentredWindow(const CentredWindow& window, int64_t* startAddr, int* startPx, int* endPx);
    bool ZoomOrXY() const;
    void SendWindowKey(int keyCode, int count);

    SemLock lock_;
    AcquisitionResources resources_;
    _SysRunInfo* info_ = nullptr;
    WindowKeySink keySink_;

    int16_t stoppedAverage_ = 0;
    int16_t maxIndex_ = 25;
    int16_t maxIndexNext_ = 26;
    uint16_t recordSel_ = 1;
    int32_t pointsPerPixel_ = 0;
    int64_t maxDelaySteps_ = 1;
    float fineDelayRemainder_ = 0.0f;
    int32_t exportDotCount_ = 0;
    float zoomFactor_ = 0.0f;
    float stretch_ = 1.0f;
    float stoppedSamplesPerPixel_ = 0.0f;
    // Pixels between the acquired and the live offset, kept by ApplyScreenWindow.
    double offsetShiftPx_ = 0.0;
    // Register 94 as the last screen-window programming left it.
    uint16_t endMarker_ = 0;
};
