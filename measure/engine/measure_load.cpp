/*
 * Brings one channel's measurement inputs from the acquisition source into the engine: the
 * vertical scale, the time base, the raw samples and a copy of the drawn trace. Seconds per pixel
 * must be set before FetchSamples, which multiplies it into seconds per sample. The math channel
 * takes another path: its samples are the trace words themselves, one per screen pixel. The sample
 * count lives in the engine and not in the channel, so it describes the channel loaded last.
 * Cursor positions become window columns that are also kept in the engine.
 */
#include "measure/engine/measure_load.h"

#include <algorithm>
#include <span>

#include "acquisition/horizontal/xsystem.h"
#include "acquisition/vertical/vertical_tables.h"
#include "core/state/run_codes.h"
#include "core/state/volts_codes.h"

namespace {

// Turns a time per division into a time per pixel: 1 ms per division gives 20 us.
constexpr float kPixelsPerDiv = 50.0f;
constexpr uint64_t kZoomWindowFunction = 0x1;
constexpr int kGridLeft = 50;
// The math trace ends in columns that its builder may leave at 0.
constexpr size_t kMathLastColumn = 699;
constexpr size_t kMathLastLowColumn = 1399;
constexpr size_t kMathLastLowSource = 1388;

float SecondsPerPixel(int timeDivIndex)
{
    return static_cast<float>(Xsystem::GetTimebaseSeconds(timeDivIndex) / kPixelsPerDiv);
}

// CH1's zoom-window time base while the zoom function is on, else its own.
int MainTimebaseIndex(const MeasureAcquisition& acq)
{
    if ((acq.GetFuncActive() & kZoomWindowFunction) != 0)
        return acq.GetWindowTimebaseIndex(source_id::kCh1);
    return acq.GetTimebaseIndex(source_id::kCh1);
}

// SourceOf is dereferenced unchecked, so the caller must have ruled out channels without a source
// first.
int ChannelTimebaseIndex(const MeasureAcquisition& acq, ChannelIndex ch)
{
    if (!acq.IsMultiScope())
        return MainTimebaseIndex(acq);
    const int source = static_cast<int>(*SourceOf(ch));
    const int own = acq.GetTimebaseIndex(source);
    // A stopped channel takes the smaller of the index it was acquired at and its present one:
    // acquired at 10, a setting of 12 still gives 10, while a setting of 7 gives 7.
    if (acq.GetRunStatus(AcquisitionOf(ch)) == run_status::kStop)
        return std::min(acq.GetAcqTimebaseIndex(source), own);
    return own;
}

// The volts index is stored first because the scale is derived from it. With the vernier on, the
// fine scale replaces that result and goes in as it is, without a multiplication by the probe
// ratio.
void LoadVerticalScale(MeasureAcquisition& acq, int source, ChannelScale& scale, bool vernierApplies)
{
    scale.position = static_cast<int16_t>(acq.GetChPos(source));
    scale.voltsDivIndex = static_cast<int16_t>(acq.GetChScaleIndex(source));
    scale.probeRatio = acq.GetProbeRatio(source);
    scale.voltsPerCode = VoltsPerCode(scale.probeRatio * VoltsPerDivAt(scale.voltsDivIndex));
    if (vernierApplies && acq.GetChVernier(source) == 1)
        scale.voltsPerCode = VoltsPerCode(acq.GetChFineScale(source));
}

// n from the fetch; a refusal or an empty frame leaves nothing to measure, and the scales
// of the last good fetch stay.
void FetchSamples(MeasureEngine& engine, ChannelIndex ch, int requested)
{
    MeasureChannelState& state = engine.Of(ch);
    // The span's first() does not clamp, so the request must lie between 0 and the size of the
    // sample buffer.
    const auto span = std::span(state.samples).first(static_cast<size_t>(requested));
    const int delivered = engine.inputs.acquisition->GetMeasureSamples(static_cast<int>(ch), span);
    // Returning here also keeps a zero count out of the division below.
    if (delivered <= 0) {
        engine.sampleCount = 0;
        return;
    }
    engine.sampleCount = static_cast<uint32_t>(std::min(requested, delivered));
    // The samples are spread over the full screen width whatever their number, so fewer samples
    // mean more pixels and more time for each.
    state.window.pixelsPerSample = static_cast<float>(kScreenPixels) / static_cast<float>(engine.sampleCount);
    state.scale.secondsPerSample = state.window.pixelsPerSample * state.scale.secondsPerPixel;
}

// A slow wave that is still running gets the whole record. Otherwise the request is the screen
// width times the points per pixel, cut to a whole number and held between 0 and the record size.
int RequestCount(const MeasureAcquisition& acq, ChannelIndex ch, int16_t waveType, int16_t status)
{
    if (waveType == wave_type::kSlow && status != run_status::kStop)
        return static_cast<int>(kRecordSampleCount);
    const double perPixel = acq.GetMeasurePointsPerPixel(static_cast<int>(ch));
    // The argument order matters: with 0.0 first, a NaN compares false and the result is 0.0.
    const double wanted = std::max(0.0, static_cast<double>(kScreenPixels) * perPixel);
    return static_cast<int>(std::min(wanted, static_cast<double>(kRecordSampleCount)));
}

// Does not go through FetchSamples, so it sets the sample count and both per-sample scales itself.
void LoadMath(MeasureEngine& engine)
{
    MeasureAcquisition& acq = *engine.inputs.acquisition;
    MeasureChannelState& state = engine.Of(ChannelIndex::kMath);
    LoadVerticalScale(acq, source_id::kMath, state.scale, false);
    state.scale.timeDivIndex = static_cast<int16_t>(acq.IsMultiScope() ? acq.GetTimebaseIndex(source_id::kCh1)
                                                                       : MainTimebaseIndex(acq));
    state.scale.secondsPerPixel = SecondsPerPixel(state.scale.timeDivIndex);
    state.scale.secondsPerSample = state.scale.secondsPerPixel;
    const auto trace = std::span(state.samples).first<kTraceCopyWords>();
    acq.CopyTraceWords(source_id::kMath, trace);
    // Only a zero is replaced, by the column before it; a value that the builder did write stays.
    if (trace[kMathLastColumn] == 0)
        trace[kMathLastColumn] = trace[kMathLastColumn - 1];
    if (trace[kMathLastLowColumn] == 0)
        trace[kMathLastLowColumn] = trace[kMathLastLowSource];
    // A second copy from the source, so the trace keeps its words unpatched while the samples
    // carry the filled end columns.
    acq.CopyTraceWords(source_id::kMath, state.trace);
    engine.sampleCount = kScreenPixels;
    state.window.pixelsPerSample = 1.0f;
}

}  // namespace

// A refusal comes before any write, so the channel and the sample count keep their former
// contents. A fetch that delivers nothing still returns 0; only a sample count of 0 shows it.
int LoadMeasureChannel(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsEngineChannel(ch) || ch == ChannelIndex::kSpare || !engine.inputs.Complete())
        return -1;
    if (ch == ChannelIndex::kMath) {
        LoadMath(engine);
        return 0;
    }
    MeasureAcquisition& acq = *engine.inputs.acquisition;
    MeasureChannelState& state = engine.Of(ch);
    const int source = static_cast<int>(*SourceOf(ch));
    const int16_t waveType = acq.GetWaveType();
    const int16_t status = acq.GetRunStatus(AcquisitionOf(ch));
    LoadVerticalScale(acq, source, state.scale, true);
    state.scale.timeDivIndex = static_cast<int16_t>(ChannelTimebaseIndex(acq, ch));
    state.scale.secondsPerPixel = SecondsPerPixel(state.scale.timeDivIndex);
    acq.CopyTraceWords(source, state.trace);
    FetchSamples(engine, ch, RequestCount(acq, ch, waveType, status));
    return 0;
}

// Shares FetchSamples with the normal load, so here too 0 may come with a sample count of 0.
int LoadCalChannel(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsInputChannel(ch) || !engine.inputs.Complete())
        return -1;
    MeasureAcquisition& acq = *engine.inputs.acquisition;
    MeasureChannelState& state = engine.Of(ch);
    LoadVerticalScale(acq, static_cast<int>(*SourceOf(ch)), state.scale, false);
    state.scale.timeDivIndex = static_cast<int16_t>(acq.GetTimebaseIndex(source_id::kCh1));
    state.scale.secondsPerPixel = SecondsPerPixel(state.scale.timeDivIndex);
    FetchSamples(engine, ch, static_cast<int>(kRecordSampleCount));
    return 0;
}

// On -1 neither output is written. The two columns are passed on unsorted.
int GetCursorWindow(MeasureEngine& engine, uint16_t& a, uint16_t& b)
{
    if (!engine.inputs.Complete())
        return -1;
    CursorParams params;
    engine.inputs.cursor->CopyCursorParams(params);
    const int mode = engine.inputs.settings->GetXyMode();
    const bool yt = mode == 0;
    // The columns are unsigned, so positions are expected at or right of pixel 50: 50 becomes
    // column 0 and 350 becomes column 300.
    a = static_cast<uint16_t>((yt ? params.lines[0].xA : params.xyTimeXA) - kGridLeft);
    b = static_cast<uint16_t>((yt ? params.lines[0].xB : params.xyTimeXB) - kGridLeft);
    engine.windowColumns = {a, b};
    return mode;
}
