/*
 * Connects the measurement engine's abstract view of the acquisition side to the running
 * instrument. The object holds nothing but four references given at construction, so it is cheap
 * to make and has no state to keep up to date. Because the engine sees only the base class,
 * synthetic records can take its place.
 */
#pragma once
// The engine's view of the process's own run state, vertical and horizontal systems and
// acquisition core. The callers hold _SysMutex, as for every call into those objects.

#include "measure/engine/measure_acquisition.h"

// Forward declarations are enough for the references below; only the source file needs the full
// classes.
class DsoCore;
class SysRunState;
class Xsystem;
class Ysystem;

class LiveMeasureAcquisition final : public MeasureAcquisition {
public:
    // Takes no ownership: the four objects have to outlive this one.
    LiveMeasureAcquisition(SysRunState& state, Ysystem& vertical, Xsystem& horizontal, DsoCore& core)
        : state_(state), vertical_(vertical), horizontal_(horizontal), core_(core)
    {
    }

    int16_t GetWaveType() const override;
    int16_t GetZoomMode() const override;
    int16_t GetRunStatus(int acq) const override;
    uint64_t GetFuncActive() const override;
    bool IsMultiScope() const override;
    uint8_t GetRollMode() const override;
    bool GetIndependentMode() const override;
    int16_t GetTrigSource() const override;
    double GetCymometerValue(int ch) const override;

    int GetChPos(int source) const override;
    int GetChScaleIndex(int source) const override;
    float GetProbeRatio(int source) const override;
    int GetChVernier(int source) const override;
    float GetChFineScale(int source) const override;

    int GetTimebaseIndex(int source) const override;
    int GetAcqTimebaseIndex(int source) const override;
    int GetWindowTimebaseIndex(int source) const override;
    uint16_t GetStartPx(int acq) const override;
    uint16_t GetEndPx(int acq) const override;

    // Not const, unlike the plain getters, as in the base class; it fills the caller's buffer.
    int GetMeasureSamples(int ch, std::span<uint16_t> out) override;
    double GetMeasurePointsPerPixel(int ch) const override;
    int CopyTraceWords(int source, std::span<uint16_t> out) override;
    uint32_t GetRollIndex() const override;
    int16_t GetRollWrapped() const override;
    uint32_t GetScanCount() const override;

private:
    // As references they cannot be null or be pointed elsewhere later, which also rules out
    // assigning one object to another.
    SysRunState& state_;
    Ysystem& vertical_;
    Xsystem& horizontal_;
    DsoCore& core_;
};
