// Sample rate, decimation, interpolation, roll counters and memory depth, and the latch of the
// settings a frame was acquired with.

#include <algorithm>
#include <cmath>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/fixed_point_timing.h"
#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/horizontal/horizontal_tables.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/horizontal/xsystem_detail.h"
#include "acquisition/trigger/bus_trigger_timing.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/sys_run_state.h"
#include "platform/fpga_registers.h"

namespace hf = horizontal_field;
namespace sf = state_field;
using namespace horizontal;
using namespace xsystem_detail;

namespace {

// Roll counts come from the points per pixel: roll word 2 divides them by 5 and roll word 1 by
// kScanDivisor, so 500 points per pixel give a count of 100 or 50.
constexpr double kRollDivisor = 5.0;
constexpr double kScanDivisor = 10.0;
constexpr double kCappedPoints = 10.0;
constexpr double kTwoTo32 = 4294967296.0;
constexpr int kFirstDeepIndex = 8;
constexpr double kSmallDepth = 1000.0;
constexpr double kDepthUnit = 1000.0;
constexpr int kTrigRs232 = 12;
constexpr int kTrigSpi = 14;
constexpr int kTrigCan = 15;
constexpr int kTrigLin = 16;
constexpr uint16_t kInterpMask = 0x1FFF;
constexpr uint16_t kInterpSign = 0x1000;

// Register 240: the low 13 bits of the interpolation value, sign-extended, times 8.
uint16_t InterpRegister(uint32_t value)
{
    int32_t bits = static_cast<int32_t>(value & kInterpMask);
    // Bit 12 is the sign. 0x1FFF becomes -1 and goes out as -8 (0xFFF8), while a positive 10 goes
    // out as 80.
    if ((bits & kInterpSign) != 0)
        bits -= kInterpMask + 1;
    return static_cast<uint16_t>(bits * 8);
}

}  // namespace

// Turns the stored time base, depth choice and acquisition mode into decimation or interpolation
// settings. Register writes are queued and flushed together, then the derived values go into the
// record, where ApplyExportWindow, ApplyScreenWindow and ApplyMemDepth read them. It must
// therefore run before those methods after a time base or depth change.
int Xsystem::ApplySampleRate(int source)
{
    if (!Bound() || !IsRecord(source))
        return -1;
    SysRunState& state = *resources_.state;
    FpgaBus& bus = *resources_.bus;
    bus.ClearWriteQueue();
    PutLocked(source, hf::kRecordMode, uint16_t{2});
    const int index = Get(source, hf::kTimebaseIndex);
    const double pixelRate = PixelRate(index);
    const double samples = AdcSamplesPerPixel(index);
    // Zero for a normal sweep, 2 for roll mode 1, 1 for other slow sweeps. The same word is stored
    // as kIndependentMode below, so the window code can recognise a slow sweep by a nonzero value.
    const uint16_t rollWord = state.GetWaveType() != kWaveTypeSlow ? 0 : state.GetRollMode() == 1 ? 2 : 1;

    double depth = 0.0;
    double autoDepth = 0.0;
    // A return of 0 selects automatic depth. Fractions of a sample are dropped before multiplying:
    // 2.5 samples per pixel give 2 x 700 = 1400 points.
    if (state.GetMemDepth(&depth) == 0) {
        depth = samples < 1.0 ? kScreenPixels : std::min(std::trunc(samples) * kScreenPixels, kAutoDepthCeiling);
        autoDepth = depth;
    }
    const double nominal = depth / kScreenPixels;
    const bool interpolating = samples < 1.0;
    double decimation = 1.0;
    double points = samples;
    double insert = 1.0;
    uint32_t interpValue = 0;
    PrescaleSplit split{1, 1, 1};
    if (interpolating) {
        // Pixels drawn per ADC sample: a 0.1 ns pixel against a 1 ns sample gives 10, and the
        // interpolation value below is then also 10 hundredths.
        insert = static_cast<float>(pixelRate / kAdcRate);
        // Hundredths of a sample per pixel, exact for every table step.
        interpValue = static_cast<uint32_t>(TimebasePs(index) / (kPixelsPerDiv * 1000 / kInterpolatingFactor));
        bus.QueueWrite(fpga_reg::kInterpolate, 1);
        bus.QueueWrite(fpga_reg::kPixelsPerSample, static_cast<uint16_t>(pixelRate / kAdcRate));
        bus.QueueWrite(fpga_reg::kInterpolationStep, InterpRegister(interpValue));
    } else {
        // With 100 ADC samples per pixel and a depth of 7000 points, nominal is 10 and the
        // decimation 10. A quotient below 1 means the depth could hold more than the ADC delivers,
        // so every sample is kept and points stays equal to samples.
        decimation = samples / nominal;
        int64_t count = 1;
        if (decimation < 1.0) {
            decimation = 1.0;
        } else {
            count = WholeDecimation(samples, decimation);
            points = samples / static_cast<double>(count);
        }
        bus.QueueWrite(fpga_reg::kInterpolate, 0);
        split = SplitDecimation(count);
    }
    int64_t remaining = split.remaining;
    const int16_t acqMode = state.GetAcqMode();
    // Only the count sent to the FPGA is doubled; the decimation stored in the record below stays
    // undoubled.
    if (acqMode == 1)
        remaining *= 2;
    // The reciprocal is scaled by 2^32, so a decimation of 4 is sent as 1073741824. For a
    // decimation of 1 the result needs 33 bits and its low 32 bits are 0; the step through
    // uint64_t keeps that conversion defined.
    if (acqMode == 2)
        QueueRegPair(fpga_reg::kReciprocalLow, static_cast<uint32_t>(static_cast<uint64_t>(kTwoTo32 / decimation)));
    bus.QueueWrite(fpga_reg::kPrescale, split.code);
    QueueRegPair(fpga_reg::kDecimationLow, static_cast<uint32_t>(remaining));
    if (rollWord != 0) {
        const auto rollCount = static_cast<int64_t>(points / (rollWord == 2 ? kRollDivisor : kScanDivisor));
        const RollSplit roll = SplitRollCount(rollCount);
        bus.QueueWrite(fpga_reg::kRollPrescale, roll.code);
        QueueRegPair(fpga_reg::kRollCountLow, static_cast<uint32_t>(roll.remaining));
    }
    bus.QueueWrite(fpga_reg::kRollWord, rollWord);
    bus.QueueWrite(fpga_reg::kRateTrailerLow, 2000);
    bus.QueueWrite(fpga_reg::kRateTrailerHigh, 0);
    bus.FlushWriteQueue();

    // Taken only after the flush, since a bus transfer under this guard would wait for a lock its
    // own thread holds.
    SemLockGuard guard(lock_);
    Store(Bytes(), sf::kIndependentMode, static_cast<int16_t>(rollWord));
    Put(source, hf::kAutoDepthPoints, autoDepth);
    Put(source, hf::kInterpFactor, interpolating ? double{kInterpolatingFactor} : 1.0);
    Put(source, hf::kInsertFactor, insert);
    Put(source, hf::kInterpValue, interpValue);
    Put(source, hf::kNominalPointsPerPixel, nominal);
    Put(source, hf::kCappedPointsPerPixel, static_cast<double>(static_cast<float>(std::min(points, kCappedPoints))));
    // The part of the decimation left after the prescaler; multiplying the two fields gives the
    // full ratio again.
    Put(source, hf::kDecimation, decimation / split.prescaler);
    Put(source, hf::kPrescaler, static_cast<double>(split.prescaler));
    // While interpolating, the ADC runs undecimated and the extra pixels are computed, so the rate
    // is the ADC's own and not the pixel rate.
    Put(source, hf::kSampleRate, interpolating ? kAdcRate : points * pixelRate);
    Put(source, hf::kSamplesPerPixel, samples);
    Put(source, hf::kRecordPointsPerPixel, points);
    Put(source, hf::kAdcRate, kAdcRate);
    Put(source, hf::kPixelRate, pixelRate);
    return 0;
}

// Programs the record length in units of 1000 points and, for trigger types 12 to 16, recomputes
// the bus timing. That timing uses record 0's sample rate whatever the source, so ApplySampleRate
// has to have stored it first.
int Xsystem::ApplyMemDepth(int source)
{
    if (!Bound() || !IsRecord(source))
        return -1;
    SysRunState& state = *resources_.state;
    FpgaBus& bus = *resources_.bus;
    const int index = Get(source, hf::kTimebaseIndex);
    double depth = 0.0;
    if (state.GetMemDepth(&depth) == 0) {
        // An unusable index leaves a depth of 1, which truncates to 0 in both pointsPerPixel_ and
        // the depth registers.
        if (!IsUsableIndex(index))
            depth = 1.0;
        else if (index < kFirstDeepIndex)
            depth = kSmallDepth;
        else {
            // One screen at 1 GSa/s: (time/div / 50 ns) x 700.
            depth = AdcSamplesPerPixel(index) * kScreenPixels;
            // Rounded up to whole thousands because the registers hold nothing finer: 4 samples
            // per pixel give 2800 points, programmed as 3000. ApplySampleRate keeps 2800 for the
            // same time base.
            depth = depth > kAutoDepthCeiling ? kAutoDepthCeiling : std::ceil(depth / kDepthUnit) * kDepthUnit;
        }
    }
    pointsPerPixel_ = static_cast<int32_t>(depth / kScreenPixels);
    const auto kilo = static_cast<uint32_t>(depth / kDepthUnit);
    PutLocked(source, hf::kDepthKilo, kilo);
    bus.WriteReg(fpga_reg::kDepthLow, static_cast<uint16_t>(kilo));
    bus.WriteReg(fpga_reg::kDepthHigh, static_cast<uint16_t>(kilo >> 16));

    const int trigType = state.GetTrigType();
    if (trigType < kTrigRs232 || trigType > kTrigLin)
        return 0;
    resources_.dsoCore->ClearDeepMemory();
    if (!resources_.busTiming)
        return 0;
    const double sampleRate = Get(0, hf::kSampleRate);
    uint32_t value = 0;
    if (trigType == kTrigSpi) {
        // Rescales the count from the ADC rate to the current sample rate: a count of 250 at a
        // tenth of the ADC rate gives 1000 / 10 = 100.
        value = static_cast<uint32_t>(resources_.busTiming->TimeoutCount() * 4.0 / (kAdcRate / sampleRate));
    } else if (trigType == kTrigRs232 || trigType == kTrigCan || trigType == kTrigLin) {
        const uint32_t rate = resources_.busTiming->BusRate(trigType);
        // A rate of 0 has no sample count; the registers keep what they hold.
        if (rate == 0)
            return 0;
        value = FixedPointTiming(static_cast<float>(sampleRate / rate));
    } else {
        return 0;
    }
    WriteRegPair(fpga_reg::kBusSecondTimingLow, value);
    return 0;
}

// Chooses the mode from exportDotCount_, which ApplyExportWindow must have set first. Counts up to
// 9999 or an active bus display give 0, and mode 3 needs both a larger count and a zoom factor
// above 10000.
int Xsystem::ApplyDotMode()
{
    if (!Bound())
        return -1;
    uint16_t mode = 1;
    if (resources_.state->GetBusDisplay() != 0 || exportDotCount_ <= 9999)
        mode = 0;
    else if (resources_.state->GetZoomMode() == 1 && zoomFactor_ > 10000.0f)
        mode = 3;
    resources_.bus->WriteReg(fpga_reg::kPairB, mode);
    return 0;
}

// Uses plain Put, so the caller must hold the lock; PutLocked here would block on the lock already
// taken.
void Xsystem::LatchRecord(int source, bool whole)
{
    Put(source, hf::kAcqTimebaseIndex, Get(source, hf::kTimebaseIndex));
    const double offset = Get(source, hf::kHorizOffset);
    const int64_t trigPos = Get(source, hf::kTrigPos);
    const int64_t lower = Get(source, hf::kLowerLimit);
    const int64_t upper = Get(source, hf::kUpperLimit);
    Put(source, hf::kLatchedOffset, offset);
    Put(source, hf::kCenterRefPos, trigPos);
    Put(source, hf::kLatchedLowerLimit, lower);
    Put(source, hf::kLatchedUpperLimit, upper);
    Put(source, hf::kAltHorizOffset, offset);
    Put(source, hf::kAltTrigPos, trigPos);
    Put(source, hf::kAltLowerLimit, lower);
    Put(source, hf::kAltUpperLimit, upper);
    if (!whole)
        return;
    Put(source, hf::kLatchedSampleRate, Get(source, hf::kSampleRate));
    Put(source, hf::kLatchedPointsPerPixel, Get(source, hf::kRecordPointsPerPixel));
    Put(source, hf::kLatchedDepthKilo, Get(source, hf::kDepthKilo));
    Put(source, hf::kLatchedExportStart, Get(source, hf::kExportStart));
    Put(source, hf::kLatchedSamplesPerPixel, Get(source, hf::kSamplesPerPixel));
    // The new frame starts with no pending move and the full screen width as its valid range.
    Put(source, hf::kPendingPosChange, int64_t{0});
    Put(source, hf::kStartPx, uint32_t{0});
    Put(source, hf::kEndPx, uint32_t{kLastPixel});
}

// Freezes the settings a frame was taken with, so later changes of offset or time base can be
// measured against them by the stopped-window methods.
int Xsystem::LatchAcqSettings(int source)
{
    if (!Bound() || !IsRecord(source))
        return -1;
    SemLockGuard guard(lock_);
    if (resources_.state->IsMultiScope()) {
        LatchRecord(0, true);
        LatchRecord(1, true);
        return 0;
    }
    LatchRecord(source, true);
    // Record 1 still follows record 0's position and limits, but keeps its own latched rate and
    // depth. For source 1 the full latch above has already covered it.
    if (source != 1)
        LatchRecord(1, false);
    return 0;
}
