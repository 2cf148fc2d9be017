// The acquisition core's trace building: the frame in the copy buffer, the settings of the
// run information, the builders of trace_builder.h.

#include <algorithm>

#include "acquisition/capture/dso_core.h"
#include "acquisition/capture/dso_settings.h"
#include "acquisition/capture/measure_samples.h"
#include "acquisition/traces/trace_builder.h"
#include "acquisition/traces/trace_lowpass.h"
#include "acquisition/vertical/vertical_tables.h"
#include "core/state/source_ids.h"
#include "core/state/time_base_table.h"

namespace {

namespace hf = horizontal_field;
namespace vr = vertical_record;

// Turns the frame in a channel's copy slot into its display trace and feeds measurements from the
// same data. BuildTraces picks the channels; BuildChannelTrace filters a frame once, then
// compresses or interpolates it onto the columns. The upsample buffers handed to the interpolation
// are passed on by GetMeasureSamples, which makes the same choice from the current settings, so a
// build belongs before a measurement. NoteFrameHeld has to follow a write of new samples to a copy
// slot, since it clears the mark that prevents a second filtering.
constexpr int16_t kRisingSlope = 0;
constexpr uint16_t kAlternatingSlope = 2;
constexpr int kAlternatingMode = 1;
constexpr int16_t kTrigSourceCh2 = 1;
constexpr int16_t kFirstFixedDepth = 1;
constexpr int16_t kLastFixedDepth = 6;


double TimePerDiv(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= kTimePerDivSeconds.size())
        return 0.0;
    return kTimePerDivSeconds[static_cast<size_t>(index)];
}

VerticalView VerticalViewOf(const DsoSettings& settings, int ch)
{
    const VerticalSourceRecord record = settings.Vertical(ch);
    const bool custom = record.Get(vr::kPrevProbe) == kCustomProbeCode;
    return {
        .acqIndex = record.Get(vr::kAcqIndex),
        .index = record.Get(vr::kIndex),
        .acqPosition = record.Get(vr::kAcqPosition),
        .position = record.Get(vr::kPosition),
        .invertWord = record.Get(vr::kInvertWord),
        .invertApplies = true,
        .vernier = record.Get(vr::kVernier) != 0,
        .fineScale = record.Get(vr::kFineScale),
        .probeRatio = custom ? record.Get(vr::kCustomRatio) : record.Get(vr::kRatio),
        .halted = settings.Halted(),
    };
}

// The trace of a channel is built at least one sample per column (else interpolated); with
// zoom on, the window's factor decides.
bool CompressesColumns(const DsoSettings& settings, size_t record)
{
    // Zoom is looked up in record 0 whatever record is passed. The factor is compared exactly:
    // only 1.0 compresses, any other value interpolates.
    if (settings.State(state_field::kZoomOn) != 0)
        return settings.Horizontal(0, hf::kWindowInterpFactor) == 1.0;
    return settings.Horizontal(record, hf::kInterpFactor) == 1.0;
}

ColumnRange ColumnsOf(const DsoSettings& settings, size_t record)
{
    return {static_cast<int32_t>(settings.Horizontal(record, hf::kStartPx)),
            static_cast<int32_t>(settings.Horizontal(record, hf::kEndPx))};
}

// The trigger channel: each channel itself under MultiScope, else the trigger source when
// it is a channel, else none (-1).
int TriggerChannel(const DsoSettings& settings, int ch)
{
    if (settings.MultiScope())
        return ch;
    const int16_t source = settings.State(state_field::kTrigSourceCode);
    return IsChannel(source) ? source : -1;
}

// Slope 0 searches for a rising edge and any other value for a falling one, so the alternating
// slope 2 counts as falling unless FindTrigCrossing has put 0 or 1 in its place. The search is
// marked to be skipped only for a real channel in auto run with MultiScope off. The level is the
// low byte of the stored cell: 0x0180 gives 128.
CrossingSearch CrossingSearchOf(const DsoSettings& settings, int ch, uint16_t slope)
{
    const auto cell = static_cast<uint16_t>(settings.State(state_field::kEffectiveLevelCells.At(static_cast<size_t>(ch))));
    return {
        .skip = !settings.MultiScope() && IsChannel(ch) && settings.RunStatus() == run_status::kAuto,
        .level = static_cast<uint8_t>(cell & 0xFF),
        .rising = slope == kRisingSlope,
    };
}

}  // namespace

SweepView DsoCore::SweepOf(const DsoSettings& settings) const
{
    return {
        .runStatus = settings.RunStatus(),
        .rollMode = settings.State(state_field::kRollMode),
        .independent = settings.State(state_field::kIndependentMode) != 0,
        .rollIndex = rollIndex_,
        .rollWrapped = rollWrapped_ != 0,
        .scanCount = scanCount_,
    };
}

int DsoCore::BuildTraces()
{
    if (runInfo_ == nullptr)
        return -1;
    const DsoSettings settings = Settings();
    // A channel has to be on in both masks: 3 and 2 leave 2, so CH2 alone is built. With neither
    // channel left the call ends with -1 before pass/fail, and newFrame_ keeps its value.
    const uint16_t built = settings.State(state_field::kSourceOnMask) & settings.State(state_field::kAcqOnMask);
    if ((built & 0x3) == 0)
        return -1;
    // Both channels hand the same placement_ to InterpolateTrace, so their order matters: CH2 goes
    // first when it is the trigger source, CH1 in all other cases.
    const bool ch2First = settings.State(state_field::kTrigSourceCode) == kTrigSourceCh2;
    for (const int ch : ch2First ? std::array{1, 0} : std::array{0, 1})
        if (((built >> ch) & 1) != 0)
            BuildChannelTrace(settings, ch);
    // Comes before the evaluation, so that a mask built now already applies to this pass.
    if (maskBuildPending_ != 0)
        BuildPassFailMask();
    if (!settings.Stopped())
        EvaluatePassFail();
    newFrame_ = 0;
    return 0;
}

void DsoCore::BuildChannelTrace(const DsoSettings& settings, int ch)
{
    const size_t record = settings.RecordOf(ch);
    const bool zoom = settings.State(state_field::kZoomOn) != 0;
    const double r = settings.Horizontal(zoom ? 0 : record, hf::kPointsPerColumn);
    const ColumnRange columns = ColumnsOf(settings, record);
    // The negated comparison also turns away NaN, which r <= 0.0 would let through. On this return
    // the trace slot keeps its earlier content.
    if (!(r > 0.0) || columns.first < 0 || columns.last < 0 || columns.first > columns.last)
        return;
    const std::span<uint8_t, kSampleBufBytes> frame = CopySlot(ch);
    std::span<uint8_t> scratch = buffers_->traceScratch;
    // A held frame is built again on every pass: filtering it each time would smooth it away.
    const auto slot = static_cast<size_t>(ch);
    // The filter works on the copy slot itself, so measurements see the smoothed samples too, and
    // switching it off does not bring back the raw ones until a new frame is stored.
    if (settings.State(state_field::kLowPassWord) == 1 && framesFiltered_[slot] == 0) {
        LowPassFrame(frame, scratch);
        framesFiltered_[slot] = 1;
    }

    const VerticalTransform y(VerticalViewOf(settings, ch));
    const SweepView sweep = SweepOf(settings);
    const TraceSpan trace = TraceSlot(ch);
    const int acqTimebase = settings.Horizontal(record, hf::kAcqTimebaseIndex);
    if (CompressesColumns(settings, record)) {
        const int16_t depth = settings.State(state_field::kMemDepthCode);
        // Guards the ratio below: 1 ms per division acquired and 2 ms shown give 2.0, while an
        // index outside the table gives 0.0 here and a ratio of 1.0.
        const double acquired = TimePerDiv(acqTimebase);
        const CompressView view{
            .pointsPerColumn = r,
            .columns = columns,
            .acqTimebaseIndex = acqTimebase,
            .readyFixedDepth = settings.RunStatus() == run_status::kReady && depth >= kFirstFixedDepth &&
                               depth <= kLastFixedDepth,
            .timebaseRatio = acquired > 0.0 ? TimePerDiv(settings.Horizontal(record, hf::kTimebaseIndex)) / acquired
                                            : 1.0,
        };
        CompressTrace({frame, scratch}, view, sweep, y, trace);
        return;
    }
    // triggerBeforeRecord makes the same comparison as DsoSettings::ChannelReadStart, which starts
    // the read at 0 in that case, so the two have to change together. The window fields come from
    // record 0, the other horizontal ones from the channel's record.
    const InterpolateView view{
        .channel = ch,
        .triggerChannel = TriggerChannel(settings, ch),
        .triggerBeforeRecord = settings.Horizontal(record, hf::kTrigPos) < settings.Horizontal(record, hf::kLowerLimit),
        .keepTrace = sweep.KeepsTrace(),
        .zoom = zoom,
        .windowWord = settings.Horizontal(0, hf::kWindowDotStep),
        .windowFirst = settings.Horizontal(0, hf::kWindowFirst),
        .windowLast = settings.Horizontal(0, hf::kWindowLast),
        .insertFactor = settings.Horizontal(record, hf::kInsertFactor),
        .spanLower = settings.Horizontal(record, hf::kInterpLowerLimit),
        .spanUpper = settings.Horizontal(record, hf::kInterpUpperLimit),
        .acqTimebaseIndex = acqTimebase,
        .trigSweep = settings.State(state_field::kTrigSweep),
        .interpPhase = interpPhase_,
        .interpRemainder = interpRemainder_,
        .columns = columns,
    };
    const InterpolateBuffers buffers{frame, buffers_->trigSnippet[slot], scratch, buffers_->upsampleBuf[slot]};
    InterpolateTrace(buffers, view, CrossingSearchOf(settings, ch, settings.State(state_field::kTrigSlope)), y,
                     placement_, {upsampleSpan_, upsampleCount_[slot]}, trace);
}

// The leading :: selects the free function; without it the call would find this member again and
// recurse. A negative n becomes 0 first, since converting -1 to size_t would ask for an enormous
// count.
void DsoCore::UpsampleSinc(std::span<uint8_t> dst, std::span<const uint8_t> src, int n)
{
    ::UpsampleSinc(dst, src, static_cast<size_t>(std::max(n, 0)));
}

int DsoCore::FindTrigCrossing(int mode, int ch, std::span<const uint8_t> buf, int start, int limit, int& out,
                              double scale)
{
    // Sources beyond the two channels are accepted up to kSourceCount. The caller's out is set on
    // this failure path too.
    if (runInfo_ == nullptr || ch < 0 || static_cast<size_t>(ch) >= kSourceCount) {
        out = kDefaultCrossing;
        return -1;
    }
    const DsoSettings settings = Settings();
    uint16_t slope = settings.State(state_field::kTrigSlope);
    // The stored value serves as the slope and is then flipped, so successive calls search rising
    // and falling edges in turn. An extra call in this mode therefore changes the edge the next
    // one looks for.
    if (mode == kAlternatingMode && slope == kAlternatingSlope) {
        slope = alternateFalling_;
        alternateFalling_ ^= 1;
    }
    return FindCrossing(CrossingSearchOf(settings, ch, slope), buf, start, limit, scale, out);
}

int DsoCore::GetMeasureSamples(int ch, std::span<uint16_t> out)
{
    if (!IsChannel(ch) || out.empty() || runInfo_ == nullptr)
        return -1;
    const DsoSettings settings = Settings();
    const size_t record = settings.RecordOf(ch);
    const auto slot = static_cast<size_t>(ch);
    // The interpolated field negates the test by which BuildChannelTrace chooses its path; the two
    // must stay in step.
    const MeasureView view{
        .holdsFrame = framesHeld_[slot] != 0,
        .interpolated = !CompressesColumns(settings, record),
        .zoom = settings.State(state_field::kZoomOn) != 0,
        .windowWord = settings.Horizontal(0, hf::kWindowDotStep),
        .insertFactor = settings.Horizontal(record, hf::kInsertFactor),
        .sweep = SweepOf(settings),
    };
    const MeasureBuffers buffers{CopySlot(ch), buffers_->upsampleBuf[slot], upsampleCount_[slot]};
    return MeasureSamples(buffers, view, VerticalTransform(VerticalViewOf(settings, ch)), out);
}

// Chooses the record as BuildChannelTrace does, so the value fits the trace on display. A result
// of 0.0 stands for no channel or no run information and must not be divided by.
double DsoCore::GetMeasurePointsPerPixel(int ch) const
{
    if (!IsChannel(ch) || runInfo_ == nullptr)
        return 0.0;
    const DsoSettings settings = Settings();
    const bool zoom = settings.State(state_field::kZoomOn) != 0;
    return settings.Horizontal(zoom ? 0 : settings.RecordOf(ch), hf::kPointsPerColumn);
}

void DsoCore::ResampleFloat(std::span<const float, kAverageValues> in, std::span<float, kAverageValues> out, int mode,
                            int n)
{
    RunningAverage(averageHistory_, in, out, mode, n);
}

void DsoCore::NoteFrameHeld(int ch, bool held)
{
    if (!IsChannel(ch))
        return;
    framesHeld_[static_cast<size_t>(ch)] = held ? 1 : 0;
    // Cleared whatever held says, because the mark belongs to the samples that were in the slot
    // before.
    framesFiltered_[static_cast<size_t>(ch)] = 0;
}
