/*
 * Restores the horizontal setup at start-up and gives the rest of the program checked access to
 * the horizontal records in the run information. LoadXsystem has to come first: it copies the
 * resource pointers, binds the run information, and then applies the stored time base and trigger
 * position. Until then most accessors return a fixed fallback, while setters that need a record
 * return -1. Most record writes take the semaphore lock, and the register helpers split 32-bit
 * values over the 16-bit FPGA bus.
 */
#include "acquisition/horizontal/xsystem.h"

#include <cmath>

#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/horizontal/horizontal_tables.h"
#include "acquisition/horizontal/xsystem_detail.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "core/text/unit_scaling.h"
#include "framework/prompts/prompt_messages.h"
#include "platform/clock.h"
#include "platform/fpga_registers.h"

namespace hf = horizontal_field;
using namespace horizontal;
using namespace xsystem_detail;

namespace {

constexpr int kDefaultMaxIndex = 25;
// The limit's successor is stored too, and 38 + 1 = 39 is the last usable index.
constexpr int kHighestMaxIndex = 38;
constexpr int kBlankStoreIndex = 12;  // 1 us/div stands in for a stored index off the table

}  // namespace

Xsystem::Xsystem(int semKey) : lock_(semKey) {}

// Without resources nothing changes; without run information only the resource copy is kept. The
// params and state pointers are used unchecked, so they must be set whenever run information is
// passed.
void Xsystem::LoadXsystem(const AcquisitionResources* resources, _SysRunInfo* runInfo)
{
    if (!resources)
        return;
    resources_ = *resources;
    if (!runInfo)
        return;
    info_ = runInfo;
    const int stored = resources_.params->GetU8(kParamTimebaseIndex[0]);
    const int index = IsUsableIndex(stored) ? stored : kBlankStoreIndex;
    // The cast through int32_t keeps the sign: a stored 0xFFFFFFFF becomes -1, not 4294967295.
    const auto storedPos = static_cast<int64_t>(static_cast<int32_t>(resources_.params->GetU32(kParamTrigPos[0])));
    {
        SemLockGuard guard(lock_);
        Put(0, hf::kAcqTimebaseIndex, static_cast<int16_t>(index));
        Put(0, hf::kTimebaseIndex, static_cast<int16_t>(index));
        // The zoom window starts one table step below the main time base, 11 for 12. Index 3 has
        // no usable step below it, so both are then equal.
        Put(0, hf::kWindowTimebaseIndex, static_cast<int16_t>(index == kFirstUsableIndex ? index : index - 1));
        // The trigger is centred with zero offset while the time base is applied; the stored
        // position follows after StepTimebase.
        Put(0, hf::kCenterRefPos, hf::kCentreSample);
        Put(0, hf::kTrigPos, hf::kCentreSample);
        PutOffset(0, hf::kHorizOffset, 0.0);
    }
    SysRunState& state = *resources_.state;
    state.SetRunStatus(0, run_status::kAuto);
    state.SetRunStatus(1, run_status::kAuto);
    recordSel_ = 1;
    state.SetActiveRecordSel(1);
    maxIndex_ = kDefaultMaxIndex;
    maxIndexNext_ = kDefaultMaxIndex + 1;
    // Step 0 applies the index written above, so the indexes, run status and index limit must be
    // in place before this call.
    StepTimebase(0, 0);
    {
        SemLockGuard guard(lock_);
        // Has to follow StepTimebase and precede ApplyTrigDelay, which then works with the
        // restored position instead of the centre.
        Put(0, hf::kCenterRefPos, storedPos);
        Put(0, hf::kTrigPos, storedPos);
    }
    ApplyTrigDelay(0, 0);
    maxDelaySteps_ = 1;
}

// The offset in seconds and its text form beside it; the caller holds the lock.
void Xsystem::PutOffset(int source, LeField<double> field, double seconds)
{
    Put(source, field, seconds);
    // Only the main offset has a text form; any other offset field gets the seconds alone.
    if (field.offset == hf::kHorizOffset.offset) {
        ScaledValue scaled;
        ScaleTimeUnit(scaled, seconds);
        // Bytes() covers more than one record, so the record's start is added to the field's
        // offset.
        Store(Bytes(), ScaledValueField{HorizontalRecordOffset(static_cast<size_t>(source)) + hf::kHorizOffsetScaled.offset},
              scaled);
    }
}

int16_t Xsystem::RunStatus(int acq) const { return resources_.state->GetRunStatus(acq); }

double Xsystem::DepthPoints(int source) const
{
    double points = 0.0;
    // A nonzero result means a fixed depth, delivered through `points`; zero means automatic, and
    // the depth then comes from the record.
    if (resources_.state->GetMemDepth(&points) != 0)
        return points;
    return Get(source, hf::kAutoDepthPoints);
}

bool Xsystem::Interpolating(int source) const { return Get(source, hf::kInterpFactor) > 1.0; }

double Xsystem::TimePerPixel(int source) const
{
    // 1 us/div gives 20 ns per pixel; an index outside the usable range gives 0.
    return GetTimebaseSeconds(Get(source, hf::kTimebaseIndex)) / kPixelsPerDiv;
}

void Xsystem::ShowPrompt(int id)
{
    // Prompts are optional: without them the message is dropped.
    if (resources_.prompts)
        resources_.prompts->Show(id);
}

void Xsystem::Sleep(int64_t ms)
{
    // Without a clock this returns at once, so the pause is lost but the sequence still runs.
    if (resources_.clock)
        resources_.clock->SleepFor(ms);
}

void Xsystem::PulseRegister(uint16_t reg)
{
    // The register must end at 0, or the next call would write 1 over 1 and produce no edge.
    resources_.bus->WriteReg(reg, 1);
    resources_.bus->WriteReg(reg, 0);
}

void Xsystem::WriteRegPair(uint16_t low, uint32_t value)
{
    // The low word goes first and the high word two addresses up: 0x00012345 is sent as 0x2345,
    // then 0x0001.
    resources_.bus->WriteReg(low, static_cast<uint16_t>(value));
    resources_.bus->WriteReg(static_cast<uint16_t>(low + 2), static_cast<uint16_t>(value >> 16));
}

void Xsystem::QueueRegPair(uint16_t low, uint32_t value)
{
    // Same split and order as WriteRegPair, but through the bus queue; do not mix the two where
    // the order of writes matters.
    resources_.bus->QueueWrite(low, static_cast<uint16_t>(value));
    resources_.bus->QueueWrite(static_cast<uint16_t>(low + 2), static_cast<uint16_t>(value >> 16));
}

void Xsystem::WriteHoldoff()
{
    WriteRegPair(fpga_reg::kHoldoffLow, static_cast<uint32_t>(Get(0, hf::kHoldoffTicks)));
}

// Accessors.

int Xsystem::GetTimebaseIndex(int source) const
{
    return Bound() && IsRecord(source) ? Get(source, hf::kTimebaseIndex) : -1;
}

int Xsystem::SetTimebaseIndex(int source, int index)
{
    // Only the index is stored. Rates and registers stay as they are until the time base is
    // applied.
    if (!Bound() || !IsRecord(source) || !IsUsableIndex(index))
        return -1;
    PutLocked(source, hf::kTimebaseIndex, static_cast<int16_t>(index));
    return 0;
}

int16_t Xsystem::GetAcqTimebaseIndex(int source) const
{
    return Bound() && IsRecord(source) ? Get(source, hf::kAcqTimebaseIndex) : int16_t{-1};
}

int Xsystem::SetAcqTimebaseIndex(int source, int index)
{
    if (!Bound() || !IsRecord(source) || !IsUsableIndex(index))
        return -1;
    PutLocked(source, hf::kAcqTimebaseIndex, static_cast<int16_t>(index));
    return 0;
}

int Xsystem::GetWindowTimebaseIndex(int source) const
{
    return Bound() && IsRecord(source) ? Get(source, hf::kWindowTimebaseIndex) : -1;
}

int Xsystem::SetWindowTimebaseIndex(int source, int index)
{
    if (!Bound() || !IsRecord(source) || !IsUsableIndex(index))
        return -1;
    PutLocked(source, hf::kWindowTimebaseIndex, static_cast<int16_t>(index));
    return 0;
}

double Xsystem::GetTimebaseSeconds(int index) { return TimebaseSeconds(index); }

int Xsystem::SetTimebaseMaxIndex(int source, int index)
{
    if (!IsChannel(source))
        return -1;
    // An index outside 25 to 38 does not keep the previous limit but resets it to 25 and 26,
    // besides returning -1. The limit is shared by both channels, as `source` is only checked.
    if (index < kDefaultMaxIndex || index > kHighestMaxIndex) {
        maxIndex_ = kDefaultMaxIndex;
        maxIndexNext_ = kDefaultMaxIndex + 1;
        return -1;
    }
    maxIndex_ = static_cast<int16_t>(index);
    maxIndexNext_ = static_cast<int16_t>(index + 1);
    return 0;
}

double Xsystem::GetSampleRate(int source) const
{
    return Bound() && IsChannel(source) ? Get(source, hf::kSampleRate) : -1.0;
}

int64_t Xsystem::GetAcqTimebasePs() const { return Bound() ? TimebasePs(Get(0, hf::kAcqTimebaseIndex)) : 0; }

int64_t Xsystem::GetMemSampleRate() const
{
    // The fraction of a sample per second is cut off, not rounded.
    return Bound() ? static_cast<int64_t>(Get(0, hf::kLatchedSampleRate)) : 0;
}

int64_t Xsystem::GetMemTimeOffsetPs() const
{
    return Bound() ? std::llround(Get(0, hf::kLatchedOffset) * kPsPerSecond) : 0;
}

int64_t Xsystem::GetTrigPos(int source) const
{
    return Bound() && IsRecord(source) ? Get(source, hf::kTrigPos) : -1;
}

int Xsystem::SetTrigPos(int source, int64_t position)
{
    if (!Bound() || !IsRecord(source))
        return -1;
    PutLocked(source, hf::kTrigPos, position);
    return 0;
}

int64_t Xsystem::GetCenterRefPos(int source) const
{
    return Bound() && IsRecord(source) ? Get(source, hf::kCenterRefPos) : -1;
}

int Xsystem::SetCenterRefPos(int source, int64_t position)
{
    if (!Bound() || !IsRecord(source))
        return -1;
    PutLocked(source, hf::kCenterRefPos, position);
    return 0;
}

int Xsystem::SetAltTrigPos(int source, int64_t position)
{
    if (!Bound() || !IsRecord(source))
        return -1;
    PutLocked(source, hf::kAltTrigPos, position);
    return 0;
}

int Xsystem::GetTrigPx(int source) const
{
    return Bound() && IsRecord(source) ? Get(source, hf::kTrigPx) : -1;
}

int Xsystem::SetHorizOffset(int source, double seconds)
{
    if (!Bound() || !IsChannel(source))
        return -1;
    // PutOffset writes the number and its text separately, and the lock keeps the pair together
    // for others that take it.
    SemLockGuard guard(lock_);
    PutOffset(source, hf::kHorizOffset, seconds);
    return 0;
}

double Xsystem::GetHorizOffset(int source) const
{
    return Bound() && IsChannel(source) ? Get(source, hf::kHorizOffset) : -1.0;
}

double Xsystem::GetAutoDepth(int source) const
{
    return Bound() && IsChannel(source) ? Get(source, hf::kAutoDepthPoints) : 0.0;
}

MemoryBarMarks Xsystem::GetMemoryBarMarks(int source) const
{
    if (!Bound() || !IsRecord(source))
        return {};
    return {Get(source, hf::kBarTrigPx), Get(source, hf::kBarTrigOutside), Get(source, hf::kBarWindowStart),
            Get(source, hf::kBarWindowEnd)};
}

ZoomSpan Xsystem::GetZoomSpan() const
{
    // An unbound system reports an empty span at pixel 0, not -1.
    if (!Bound())
        return {0, 0};
    return {static_cast<int>(Get(0, hf::kWindowFirstPx)), static_cast<int>(Get(0, hf::kWindowLastPx))};
}

uint16_t Xsystem::GetStartPx(int source) const
{
    return Bound() && IsChannel(source) ? static_cast<uint16_t>(Get(source, hf::kStartPx)) : uint16_t{0};
}

uint16_t Xsystem::GetEndPx(int source) const
{
    return Bound() && IsChannel(source) ? static_cast<uint16_t>(Get(source, hf::kEndPx)) : uint16_t{0};
}

int64_t Xsystem::GetWindowPos(int source) const
{
    return Bound() && IsRecord(source) ? Get(source, hf::kWindowPos) : -1;
}

int Xsystem::SetWindowPos(int source, int64_t position)
{
    if (!Bound() || !IsRecord(source))
        return -1;
    Put(source, hf::kWindowPos, position);
    return 0;
}

float Xsystem::GetWindowWidthPx(int source) const
{
    return Bound() && IsRecord(source) ? static_cast<float>(Get(source, hf::kWindowWidthPx)) : -1.0f;
}

int Xsystem::GetRecordMode() const { return Bound() ? Get(0, hf::kRecordMode) : 1; }

int Xsystem::SetActiveRecordSel(int selector)
{
    if (selector != 0 && selector != 1)
        return -1;
    recordSel_ = static_cast<uint16_t>(selector);
    // Works before loading as well: the selector is kept here and copied to the shared state only
    // if there is one.
    if (resources_.state)
        resources_.state->SetActiveRecordSel(static_cast<int16_t>(selector));
    return 0;
}

int Xsystem::GetScreenSpan(int source, int64_t* first, int64_t* last) const
{
    if (!first || !last || !Bound())
        return -1;
    // In MultiScope each channel has its own record, and a wrong source zeroes both results.
    // Otherwise any source is accepted and replaced by record 0. A null pointer or an unbound
    // system returns earlier and writes nothing.
    if (resources_.state->IsMultiScope()) {
        if (source > 1 || source < 0) {
            *first = 0;
            *last = 0;
            return -1;
        }
    } else {
        source = 0;
    }
    double depth = 0.0;
    // With automatic depth the span is what the screen covers: 20 samples per pixel give 14000
    // points, while a value below 1 still counts as one point per pixel, 700. The product is
    // capped at 7e6.
    if (resources_.state->GetMemDepth(&depth) == 0) {
        const auto samples = static_cast<float>(Get(source, hf::kSamplesPerPixel));
        const float points = samples < 1.0f ? static_cast<float>(kScreenPixels) : samples * kScreenPixels;
        depth = std::min(points, static_cast<float>(kAutoDepthCeiling));
    }
    // Half the depth goes to each side of the centre sample, so 14000 points reach 7000 either
    // way; an odd depth loses its half point.
    const auto half = static_cast<int64_t>(depth / 2);
    *first = hf::kCentreSample - half;
    *last = hf::kCentreSample + half;
    return 0;
}
