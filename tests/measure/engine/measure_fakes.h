/*
 * Stands in for the three inputs of the engine with plain public fields, which a bench binds to a
 * new engine. A test fills a record or changes a field, starts a run and reads the outcome from
 * the engine. The engine holds pointers to the fakes and asks them during the run, so a change
 * made between two runs counts in the next one without binding again. The record builder gives the
 * square waves whose levels and edges the expected values are worked out from.
 */
#pragma once
// Synthetic inputs of the measurement engine: a record of codes per channel behind the
// acquisition interface, fixed thresholds and cursor columns, and the square waves the tables
// are built from. CH1 defaults to 1 V/div at position 127 and 1 us/div with 10 samples a
// pixel: 7000 samples at Ts = 2 ns.

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "measure/engine/measure_engine.h"

class FakeMeasureAcquisition final : public MeasureAcquisition {
public:
    int16_t GetWaveType() const override { return waveType; }
    int16_t GetZoomMode() const override { return zoom; }
    // There are two acquisitions; another index answers -1, where the counter below answers 0.0.
    int16_t GetRunStatus(int acq) const override { return acq >= 0 && acq < 2 ? runStatus : int16_t{-1}; }
    uint64_t GetFuncActive() const override { return funcActive; }
    bool IsMultiScope() const override { return multiScope; }
    uint8_t GetRollMode() const override { return rollMode; }
    bool GetIndependentMode() const override { return independent; }
    int16_t GetTrigSource() const override { return trigSource; }
    double GetCymometerValue(int ch) const override { return ch >= 0 && ch < 2 ? counter[static_cast<size_t>(ch)] : 0.0; }

    // Indexed without a range check, so the source must be 0 to 10.
    int GetChPos(int source) const override { return position[static_cast<size_t>(source)]; }
    int GetChScaleIndex(int source) const override { return scaleIndex[static_cast<size_t>(source)]; }
    // Probe, vernier and fine scale are fixed at neutral values, so volts depend on the position
    // and scale index alone.
    float GetProbeRatio(int) const override { return 1.0f; }
    int GetChVernier(int) const override { return 0; }
    float GetChFineScale(int) const override { return 1.0f; }

    // Acquisition and display share one field, so they always agree; only the zoom window has its
    // own index.
    int GetTimebaseIndex(int) const override { return timebase; }
    int GetAcqTimebaseIndex(int) const override { return timebase; }
    int GetWindowTimebaseIndex(int) const override { return windowTimebase; }
    uint16_t GetStartPx(int) const override { return startPx; }
    uint16_t GetEndPx(int) const override { return endPx; }

    int GetMeasureSamples(int ch, std::span<uint16_t> out) override
    {
        // A set answer is returned at once and the output is left untouched, which lets a test
        // play a failed or short fetch.
        if (fetchAnswer)
            return *fetchAnswer;
        const std::vector<uint16_t>& record = records[static_cast<size_t>(ch)];
        // Copies no more than the smaller of the two sizes and returns that count; an empty record
        // gives 0. The channel must be 0 or 1.
        const size_t count = std::min(out.size(), record.size());
        std::copy_n(record.begin(), count, out.begin());
        return static_cast<int>(count);
    }
    double GetMeasurePointsPerPixel(int) const override { return pointsPerPixel; }
    int CopyTraceWords(int source, std::span<uint16_t> out) override
    {
        // Only source 3, math, has a trace; for others the output stays unwritten.
        if (source != 3)
            return -1;
        std::copy_n(mathTrace.begin(), std::min(out.size(), mathTrace.size()), out.begin());
        return static_cast<int>(out.size());
    }
    uint32_t GetRollIndex() const override { return rollIndex; }
    int16_t GetRollWrapped() const override { return rollWrapped; }
    uint32_t GetScanCount() const override { return scanCount; }

    int16_t waveType = 2;
    int16_t zoom = 0;
    int16_t runStatus = 1;
    uint64_t funcActive = 0;
    bool multiScope = false;
    uint8_t rollMode = 0;
    bool independent = false;
    int16_t trigSource = 0;
    // Zero means no reading, so a test of the counter has to set it.
    std::array<double, 2> counter{};
    std::array<int, 11> position{127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127};
    // With index 12 a volt is 25 codes, so at position 127 code 202 is 3 V.
    std::array<int, 11> scaleIndex{12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12};
    int timebase = 12;  // 1 us/div
    int windowTimebase = 12;
    uint16_t startPx = 0;
    // The end is inclusive: pixels 0 to 699 at 10 points each cover the 7000 samples.
    uint16_t endPx = 699;
    std::optional<int> fetchAnswer;
    double pointsPerPixel = 10.0;
    // Both start empty, so a channel has no samples until the test fills its record.
    std::array<std::vector<uint16_t>, 2> records;
    std::vector<uint16_t> mathTrace = std::vector<uint16_t>(1400, 127);
    uint32_t rollIndex = 0;
    int16_t rollWrapped = 0;
    uint32_t scanCount = 0;
};

class FakeMeasureSettings final : public MeasureSettingsSource {
public:
    MeasureThresholds GetThresholds(ChannelIndex) const override { return thresholds; }
    bool GetWindowOn() const override { return windowOn; }
    int GetXyMode() const override { return xyMode; }

    // Lower, middle and upper in percent of the way from base to top, the same for every channel.
    MeasureThresholds thresholds{10, 50, 90};
    bool windowOn = false;
    int xyMode = 0;
};

class FakeCursor final : public CursorParamsSource {
public:
    void CopyCursorParams(CursorParams& out) const override { out = params; }
    CursorParams params;
};

// An engine bound to the fakes.
struct EngineBench {
    // The engine keeps the addresses of these members, so a bench must stay where it was built;
    // moving it would leave the engine pointing at the old fakes.
    EngineBench() { BindMeasureInputs(*engine, {&acq, &settings, &cursor}); }

    std::vector<uint16_t>& Record(ChannelIndex ch) { return acq.records[Slot(ch)]; }

    FakeMeasureAcquisition acq;
    FakeMeasureSettings settings;
    FakeCursor cursor;
    // Declared last, so the engine is destroyed before the inputs it points to.
    std::unique_ptr<MeasureEngine> engine = std::make_unique<MeasureEngine>();
};

// `count` codes of a square of `period` samples, high for `high` of them from `firstRise` on
// (and every period before and after).
inline std::vector<uint16_t> Square(size_t count, int period, int high, int firstRise, uint16_t low = 127,
                                    uint16_t top = 202)
{
    std::vector<uint16_t> codes(count);
    for (size_t i = 0; i < count; ++i) {
        // The period is added because the remainder of a negative number is negative in C++. With
        // a first rise at 500 and period 1000, sample 0 gives -500, then 500, which is not below
        // the 500 high samples, so it is low. The period must be above zero.
        const int phase = ((static_cast<int>(i) - firstRise) % period + period) % period;
        codes[i] = phase < high ? top : low;
    }
    return codes;
}
