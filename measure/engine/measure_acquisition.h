#pragma once
// What the measurement engine reads of the acquisition side: the run state, the vertical and
// horizontal settings of a source and the frame in memory. The live form reads the process's
// objects; tests give synthetic records.

#include <cstdint>
#include <span>

class MeasureAcquisition {
public:
    virtual ~MeasureAcquisition() = default;

    // Run state.
    virtual int16_t GetWaveType() const = 0;
    virtual int16_t GetZoomMode() const = 0;
    virtual int16_t GetRunStatus(int acq) const = 0;
    virtual uint64_t GetFuncActive() const = 0;
    virtual bool IsMultiScope() const = 0;
    virtual uint8_t GetRollMode() const = 0;
    virtual bool GetIndependentMode() const = 0;
    virtual int16_t GetTrigSource() const = 0;
    virtual double GetCymometerValue(int ch) const = 0;

    // Vertical settings of a source.
    virtual int GetChPos(int source) const = 0;
    virtual int GetChScaleIndex(int source) const = 0;
    virtual float GetProbeRatio(int source) const = 0;
    virtual int GetChVernier(int source) const = 0;
    virtual float GetChFineScale(int source) const = 0;

    // Horizontal settings; the pixels are CH1's record's for acquisition 0.
    virtual int GetTimebaseIndex(int source) const = 0;
    virtual int GetAcqTimebaseIndex(int source) const = 0;
    virtual int GetWindowTimebaseIndex(int source) const = 0;
    virtual uint16_t GetStartPx(int acq) const = 0;
    virtual uint16_t GetEndPx(int acq) const = 0;

    // The frame in memory: the count delivered, 0 without a frame, -1 when refused.
    virtual int GetMeasureSamples(int ch, std::span<uint16_t> out) = 0;
    // The record's samples behind one screen pixel, as GetMeasureSamples steps them.
    virtual double GetMeasurePointsPerPixel(int ch) const = 0;
    virtual int CopyTraceWords(int source, std::span<uint16_t> out) = 0;
    virtual uint32_t GetRollIndex() const = 0;
    virtual int16_t GetRollWrapped() const = 0;
    virtual uint32_t GetScanCount() const = 0;
};
