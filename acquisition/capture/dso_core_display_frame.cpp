// The display-frame read: exactly the samples behind the 700 screen columns, or at fast time
// bases the few around the trigger that trace building upsamples; the trigger snippet; and
// the decimated FFT input block.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "acquisition/capture/dso_core.h"
#include "acquisition/capture/dso_settings.h"
#include "acquisition/horizontal/horizontal_tables.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/time_base_table.h"
#include "platform/fpga_registers.h"

namespace {

using namespace horizontal_field;

constexpr double kScreenColumns = 700.0;
constexpr int kMostReadLength = 7000;
// Two points for each of the 700 columns.
constexpr int kInterpReadLength = 1400;
// The step word holds the whole sample step times 16, so 16 is a step of one sample and 80 a step
// of five.
constexpr uint32_t kEverySample = 16;
// The trigger snippet of an interpolated read: from 10 samples before the trigger on.
constexpr int32_t kSnippetOffset = -10;
constexpr int kSnippetLength = 50;
constexpr int kZoomSnippetLength = 20;
constexpr int kDeepStepRuleDepthCode = 4;
constexpr int kDeepStepRuleSamples = 1000;
// A block read: the trigger point is not in memory, the FPGA hands out one code a column.
constexpr size_t kBlockReadBytes = 704;
// Indexed by zoom first, then by channel.
constexpr uint32_t kBlockAddress[2][2] = {{kLbusCh1Block, kLbusCh2Block}, {256, 320}};
constexpr int16_t kFftMathType = 1;
constexpr double kHighestFftRate = 1e9;

bool Whole(double value) { return value == std::trunc(value); }

// The step word and the points per column of a display frame at V points per pixel.
struct FrameStep {
    uint32_t word;
    double pointsPerColumn;
    int64_t sampleStep;  // k
};

// Four cases, tried in this order. V = 50 gives word 80, ten points a column and k = 5; V = 25
// gives word 400, one point and k = 25; V = 4 gives word 16, four points and k = 1; V = 2.5 gives
// word 37, one point and k = 2. Below V = 1 a fractional value yields k = 0, so callers must check
// k before dividing by it.
FrameStep StepFor(double v)
{
    const auto whole = static_cast<int64_t>(v);
    if (v > 10.0 && Whole(v / 10.0))
        return {static_cast<uint32_t>(v / 10.0) * 16, 10.0, static_cast<int64_t>(v / 10.0)};
    if (v > 10.0)
        return {static_cast<uint32_t>(whole * 16), 1.0, whole};
    if (Whole(v))
        return {kEverySample, v, 1};
    // The first decimal goes into the low four bits as a count of tenths, not sixteenths: 2.5
    // becomes 2 * 16 + 5 = 37. Further decimals are cut off.
    const auto tenths = static_cast<uint32_t>((v - static_cast<double>(whole)) * 10.0);
    return {static_cast<uint32_t>(whole * 16) + tenths, 1.0, whole};
}

// Where the trigger lies between stored points: the phase in hundredths and, from d the
// trigger's distance from the memory centre, the whole points and the remainder word.
struct InterpPlacement {
    int32_t phase = 0;
    int64_t wholePoints = 0;  // q
    int32_t remainder = 0;
    int64_t halfScreen = 0;   // trunc(x)
};

// With both factors 4 and d = 25, half the screen is 87.5 points, so halfScreen is 87 and phase
// 50. The divisor t is 40 and the scaled distance 250, which gives 6 whole points and a remainder
// of 10 / 10 = 1. For d = -25 the last two become -6 and -1.
InterpPlacement PlaceInterpolated(double insertFactor, double tenfoldFactor, int64_t d)
{
    InterpPlacement placement;
    // A factor the horizontal system has not set yet (0) would spread half the screen over
    // more points than any record holds: nothing to place.
    const double half = (1.0 / insertFactor) * kScreenColumns * 0.5;
    // The comparisons are written negated so that NaN and the infinity from 1 / 0 also end here,
    // before the casts to integers.
    if (!(insertFactor > 0.0) || !(half <= horizontal::kMemDepthPoints.back()))
        return placement;
    const auto x = static_cast<float>(half);
    placement.halfScreen = static_cast<int64_t>(x);
    placement.phase = static_cast<int32_t>((x - std::trunc(x)) * 100.0f);
    const auto t = static_cast<int64_t>(tenfoldFactor * 10.0);
    // An insert factor below a tenth leaves no divisor: the trigger sits on a stored point.
    if (t <= 0)
        return placement;
    // The factor of ten matches the one in t, so a factor with one decimal still divides in
    // integers. The product is 64 bits wide and cannot overflow.
    const int64_t distance = static_cast<uint32_t>(std::llabs(d)) * int64_t{10};
    placement.wholePoints = distance / t;
    placement.remainder = static_cast<int32_t>(distance % t / 10);
    // The division ran on the magnitude; the sign is put back on both parts so that they stay
    // consistent.
    if (d < 0) {
        placement.wholePoints = -placement.wholePoints;
        placement.remainder = -placement.remainder;
    }
    return placement;
}

// Codes 1 to 6 name a fixed depth in the table; other codes take the depth stored in the
// horizontal record.
double DepthPoints(const DsoSettings& settings, size_t record)
{
    const int16_t code = settings.State(state_field::kMemDepthCode);
    if (code >= 1 && code <= 6)
        return horizontal::kMemDepthPoints[static_cast<size_t>(code)];
    return settings.Horizontal(record, kAutoDepthPoints);
}

}  // namespace

// Picks start, step and length for one of five cases (plain, interpolated, and three zoom cases),
// then latches the stream and reads it into the channel's copy slot. The answer is 0 whatever
// happens, so results are found in the members and the horizontal record, where kPointsPerColumn
// tells trace building how the samples map to columns.
int DsoCore::ReadDisplayFrame(int ch, int /*len*/)
{
    if (!Bound() || ch < 0 || ch > 1)
        return 0;
    DsoSettings settings = Settings();
    const size_t record = settings.RecordOf(ch);
    const int16_t status = settings.RunStatus();
    const bool ready = status == run_status::kReady;
    const bool stopped = status == run_status::kStop;
    const bool zoom = settings.State(state_field::kZoomOn) != 0;
    const bool trigChannel = settings.MultiScope() || settings.State(state_field::kTrigSourceCode) == ch;
    // Interpolated reads begin this many points before the left screen edge.
    const int64_t margin = ready ? -5 : -10;
    const int16_t depthCode = settings.State(state_field::kMemDepthCode);
    const bool triggerOutside =
        settings.Horizontal(record, kTrigPos) < settings.Horizontal(record, kLowerLimit);
    // The stopped deep rule: far-apart samples of a deep record read the whole record.
    const auto deepLength = [&](int64_t k, int length) {
        // Example: at k = 2000 a record of 1,000,000 points holds 500 samples, and that becomes
        // the length in place of the one based on columns. The index is held at 7 for larger depth
        // codes.
        if (stopped && depthCode >= kDeepStepRuleDepthCode && k > kDeepStepRuleSamples)
            return static_cast<int>(horizontal::kMemDepthPoints[static_cast<size_t>(std::min<int16_t>(depthCode, 7))] /
                                    static_cast<double>(k));
        return length;
    };
    // Trace building needs where the trigger lies between stored points; with the trigger
    // outside memory the FPGA's block read is the trace and no stream read follows.
    const auto interpolatedStart = [&](const InterpPlacement& placement) -> std::optional<int64_t> {
        // Stored before the outside test, so both values are set for the block read as well.
        interpPhase_ = placement.phase;
        interpRemainder_ = placement.remainder;
        if (triggerOutside) {
            ReadTraceBlock(ch, zoom);
            return std::nullopt;
        }
        // Moves from the trigger back to the left screen edge and then by the margin: 6 whole
        // points, 87 for half the screen and a margin of -10 start the read at -91.
        return placement.wholePoints - placement.halfScreen + margin;
    };

    int64_t start = 0;
    uint32_t step = kEverySample;
    if (!zoom) {
        // Default for the interpolated case; the plain case overwrites it below.
        settings.SetHorizontal(record, kPointsPerColumn, 1.0);
        if (settings.Horizontal(record, kInterpFactor) == 1.0) {
            double v = settings.Horizontal(record, kRecordPointsPerPixel);
            if (ready || stopped) {
                // A ready scope with a fixed depth uses the latched value. A stopped one, or a
                // ready one with another depth code, uses the stopped value; in other run states
                // the record's own value stands.
                v = ready && depthCode >= 1 && depthCode <= 6 ? settings.Horizontal(record, kLatchedPointsPerPixel)
                                                             : settings.Horizontal(record, kStoppedPointsPerPixel);
                // Cut to two decimals, so 2.567 counts as 2.56 when the step is chosen.
                v = std::trunc(v * 100.0) / 100.0;
            }
            const FrameStep frame = StepFor(v);
            double r = frame.pointsPerColumn;
            // Stopped traces spread the real V over the whole step instead of using the rounded
            // column count. V = 2.5 has k = 2, so r is 1.25 and 875 samples are read for the 700
            // columns. The check keeps k = 0 out of the division.
            if (stopped && frame.sampleStep > 0)
                r = v / static_cast<double>(frame.sampleStep);
            settings.SetHorizontal(record, kPointsPerColumn, r);
            step = frame.word;
            readLength_ = deepLength(frame.sampleStep,
                                     static_cast<int>(std::min(std::trunc(kScreenColumns * r), double{kMostReadLength})));
            start = ready ? settings.Horizontal(record, kLatchedExportStart) : settings.Horizontal(record, kExportStart);
        } else {
            interpRemainder_ = 0;
            // The snippet has to come before the main read, because it moves the FPGA's read
            // position; LatchChannelStream sets it again afterwards.
            if (trigChannel)
                ReadTrigSnippet(ch, kSnippetOffset, kSnippetLength);
            const double g = settings.Horizontal(record, kInsertFactor);
            const std::optional<int64_t> interpStart = interpolatedStart(
                PlaceInterpolated(g, g, horizontal_field::kCentreSample - settings.Horizontal(record, kTrigPos)));
            // The block read has already filled the trace, so the stream read and the frame
            // bookkeeping below are skipped.
            if (!interpStart)
                return 0;
            start = *interpStart;
            readLength_ = kInterpReadLength;
        }
    } else {
        // Zoom geometry comes from horizontal record 0; the exception is the first insert factor
        // in the interpolated case, which is taken from the channel's own record.
        const double w = static_cast<double>(settings.Horizontal(0, kWindowDotStep));
        const double windowInterp = settings.Horizontal(0, kWindowInterpFactor);
        const double windowSamples = settings.Horizontal(0, kWindowSamplesPerPixel);
        interpRemainder_ = 0;
        // For w = 50 this gives k = 5, step word 80 and ten points a column. Since w exceeds 10,
        // 700 * w passes the cap and the length is 7000 unless the deep rule replaces it.
        if (windowInterp == 1.0 && w > 10.0) {
            const auto k = static_cast<int64_t>(w / 10.0);
            step = static_cast<uint32_t>(k * 16);
            settings.SetHorizontal(0, kPointsPerColumn, 10.0);
            start = settings.Horizontal(0, kWindowStart);
            readLength_ = deepLength(k, static_cast<int>(std::min(std::trunc(kScreenColumns * w), double{kMostReadLength})));
        } else if (windowInterp == 1.0) {
            settings.SetHorizontal(0, kPointsPerColumn, windowSamples);
            start = settings.Horizontal(0, kWindowStart);
            readLength_ = static_cast<int>(std::min(std::trunc(kScreenColumns * w), double{kMostReadLength}));
        } else {
            if (trigChannel) {
                // A zoomed snippet is 20 samples long instead of 50, still starting 10 before the
                // trigger.
                ReadTrigSnippet(ch, kSnippetOffset, kZoomSnippetLength);
                settings.SetHorizontal(0, kPointsPerColumn, w);
            } else {
                settings.SetHorizontal(0, kPointsPerColumn, windowSamples);
            }
            const std::optional<int64_t> interpStart = interpolatedStart(
                PlaceInterpolated(settings.Horizontal(record, kWindowInsertFactor),
                                  settings.Horizontal(0, kWindowInsertFactor), settings.Horizontal(0, kWindowPos)));
            if (!interpStart)
                return 0;
            start = *interpStart;
            readLength_ = static_cast<int>(std::min(std::trunc(kScreenColumns * w), double{kMostReadLength}));
        }
    }

    // The stream must be latched first, since ReadChFrameLen reads on from wherever the FPGA was
    // last pointed.
    LatchChannelStream(ch, start, step, true);
    // The frame counts as held when the full requested length is answered; a negative length is
    // treated as 0 on both sides.
    if (ReadChFrameLen(ch, {}, std::max(readLength_, 0)) == std::max(readLength_, 0))
        NoteFrameHeld(ch, true);
    if (settings.State(state_field::kAwaitFreshFrame) != 0)
        settings.SetState(state_field::kFreshFrameReady, uint8_t{1});
    return 0;
}

// Fetches one code per column through the memory window and writes it to both halves of the trace,
// so the high and low value of a column are equal. The block-read register has to be set around
// the window read.
void DsoCore::ReadTraceBlock(int ch, bool zoom)
{
    std::array<uint8_t, kBlockReadBytes> block{};
    bus_->WriteReg(fpga_reg::kBlockRead, 1);
    bus_->ReadWindow(block, kBlockAddress[zoom ? 1 : 0][ch & 1]);
    bus_->WriteReg(fpga_reg::kBlockRead, 0);
    const std::span<uint8_t, kTraceBytes> trace = TraceSlot(ch);
    const auto columns = std::span<const uint8_t>(block).subspan(kStreamHeaderBytes, kTraceColumns);
    std::ranges::copy(columns, trace.begin());
    std::ranges::copy(columns, trace.begin() + kTraceColumns);
}

// Reads samples next to the trigger into the channel's snippet buffer. It refuses with -1 until a
// first frame has been counted. The offset of -10 goes out as 0xFFFFFFF6.
int DsoCore::ReadTrigSnippet(int ch, int32_t offset, int len)
{
    if (!Bound() || ch < 0 || frameCount_ == 0)
        return -1;
    SeekReadStream(ch, static_cast<uint32_t>(offset), kEverySample);
    return ReadChFrameLen(ch, buffers_->trigSnippet[static_cast<size_t>(ch & 1)], len);
}

void DsoCore::SetFftLength(int points) { fftLength_ = std::max(points, 0); }

// Chooses a sample rate for the FFT from time base and length and stores the matching decimation.
// At 1 ms/div with 16384 points the wanted rate is 50 / 0.001 * 100 = 5 MS/s; from a real rate of
// 1 GS/s that is a decimation of 200. ReadFftInput depends on decimationFactor_, so it calls this
// first.
double DsoCore::CalcDecimatedRate()
{
    if (!Bound())
        return 0.0;
    const DsoSettings settings = Settings();
    const int16_t index = settings.Horizontal(0, kTimebaseIndex);
    // The index is clamped to the table, so an out-of-range time base uses the nearest end.
    const double secondsPerDiv =
        kTimePerDivSeconds[static_cast<size_t>(std::clamp<int>(index, 0, static_cast<int>(kTimePerDivSeconds.size()) - 1))];
    double factor = 10.0;
    switch (fftLength_) {
    case 16384:
    case 32768:
    case 65536:
        factor = 100.0;
        break;
    case 131072:
    case 262144:
    case 524288:
        factor = 1000.0;
        break;
    case 1048576:
    case 2097152:
        factor = 10000.0;
        break;
    default:
        break;
    }
    const double realRate = settings.Horizontal(0, kSampleRate);
    const double rate = std::min({50.0 / secondsPerDiv * factor, kHighestFftRate, realRate});
    // A rate of 0 would divide by zero, so decimation falls back to 1.
    decimationFactor_ = rate > 0.0 ? std::max(static_cast<int32_t>(realRate / rate), 1) : 1;
    fftSampleRate_ = rate;
    return rate;
}

// Serves one FFT request: 0 when there is nothing to do or the read has been tried, -1 for a
// source other than the two channels.
int DsoCore::ReadFftInput()
{
    if (!Bound())
        return 0;
    DsoSettings settings = Settings();
    const auto request = state_field::kFftWords.At(0);
    if (settings.State(state_field::kMathType) != kFftMathType || settings.State(request) == 0)
        return 0;
    // Cleared before the source is checked, so a bad source is answered once and not retried on
    // later calls.
    settings.SetState(request, uint16_t{0});
    const uint16_t source = settings.State(state_field::kFftWords.At(1));
    if (source > 1)
        return -1;
    CalcDecimatedRate();
    const size_t record = settings.RecordOf(source);
    const auto depth = static_cast<int64_t>(DepthPoints(settings, record));
    // Start of the record relative to the trigger, half the depth before the centre. A positive
    // result is cut to 0.
    const int64_t start =
        std::min<int64_t>(horizontal_field::kCentreSample - depth / 2 - settings.Horizontal(record, kTrigPos), 0);
    // Decimation is done by the FPGA's step: a factor of 200 becomes step word 3200.
    SeekReadStream(source, static_cast<uint32_t>(start), static_cast<uint32_t>(decimationFactor_) * kEverySample);
    ReadChFrameLen(source, buffers_->fftInput, std::min(fftLength_, static_cast<int>(kFftInputBytes)));
    return 0;
}
