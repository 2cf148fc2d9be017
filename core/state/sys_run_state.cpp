/*
 * Reads and writes single values of the run-information record: a setter checks or narrows its
 * argument and calls Put, a getter calls Get, and nothing is cached outside the record.
 * State-block fields are addressed directly, while time-base indexes and the automatic depth go
 * through InHorizontalRecord to one of two live records. Setters treat a bad argument differently:
 * some return -1, some ignore it and some store whatever they are given. The settled flag and its
 * counter bypass Get and Put and use atomics.
 */
#include "core/state/sys_run_state.h"

#include <array>

#include "core/state/sys_run_info_layout.h"

namespace sf = state_field;
namespace hf = horizontal_field;

namespace {

constexpr int kAvgCodeMax = 12;
constexpr int kMemDepthCodeMax = 6;
// Reported for a stored code outside 0 to 6, negative ones included. SetMemDepth refuses such
// codes, so they can only reach the record by another way.
constexpr double kDepthAboveTable = 7000.0;
constexpr std::array<double, kMemDepthCodeMax + 1> kDepthPointsByCode{
    1, 7000, 70000, 700000, 7000000, 28000000, 56000000};

// LanguageList exposes these bytes as one list, so the record must place names and families where
// the list format expects them: 1 and 401 bytes behind the count.
static_assert(sf::kLanguageNames.offset == sf::kLanguageCount.offset + kLanguageNamesOffset);
static_assert(sf::kLanguageFamilies.offset == sf::kLanguageCount.offset + kLanguageFamiliesOffset);

// Callers test this before casting the record to size_t, where a negative number would turn into a
// huge index.
bool IsLiveRecord(int record) { return record == 0 || record == 1; }

}  // namespace

// Keeps references only, so both objects must outlive this one. The record is not cleared here;
// that belongs to Init.
SysRunState::SysRunState(_SysRunInfo& info, Clock& clock) : info_(info), clock_(clock) {}

LanguageListBytes SysRunState::LanguageList()
{
    return LanguageListBytes(info_.bytes.data() + sf::kLanguageCount.offset, kLanguageListBytes);
}

void SysRunState::SetModTwo(LeField<int16_t> field, int value)
{
    // The remainder takes the sign of the value: 3 stores 1, 4 stores 0 and -3 stores -1.
    Put(field, static_cast<int16_t>(value % 2));
}

int SysRunState::SetBoolean(LeField<int16_t> field, int value)
{
    // Tested before the cast, since 65537 narrowed to 16 bits would pass as 1.
    if (value != 0 && value != 1)
        return -1;
    Put(field, static_cast<int16_t>(value));
    return value;
}

void SysRunState::SetFlagIgnoringOthers(LeField<uint16_t> field, int value)
{
    if (value == 0 || value == 1)
        Put(field, static_cast<uint16_t>(value));
}

// Outside MultiScope both cells get the status whichever index is given, so they agree. Switching
// MultiScope off does not level them; they may differ until the next call.
int SysRunState::SetRunStatus(int acq, int16_t status)
{
    if (acq < 0 || acq > 1)
        return -1;
    if (IsMultiScope()) {
        Put(sf::kRunStatus.At(static_cast<size_t>(acq)), status);
    } else {
        Put(sf::kRunStatus.At(0), status);
        Put(sf::kRunStatus.At(1), status);
    }
    return status;
}

int16_t SysRunState::GetRunStatus(int acq) const
{
    if (acq < 0 || acq > 1)
        return -1;
    return Get(sf::kRunStatus.At(static_cast<size_t>(acq)));
}

int SysRunState::IsSingleSweepActive() const
{
    // Looks at acquisition 0 only, even in MultiScope.
    return GetTrigSweep() == kSweepSingle && GetRunStatus(0) != run_status::kStop;
}

void SysRunState::SetSettledFlag()
{
    SettledFlagWord(info_).store(1, std::memory_order_relaxed);
    // Counts every call, also when the flag is already up, and wraps to 0 after 4294967295.
    // Relaxed order makes the two words atomic but orders no other data around them.
    SettledCountWord(info_).fetch_add(1, std::memory_order_relaxed);
}

// Leaves the counter alone, so a reader that compares counts still notices a frame whose flag
// someone else has cleared.
void SysRunState::ClearSettledFlag() { SettledFlagWord(info_).store(0, std::memory_order_relaxed); }

int16_t SysRunState::GetSettledFlag() const
{
    return SettledFlagWord(info_).load(std::memory_order_relaxed);
}

uint32_t SysRunState::GetSettledCount() const
{
    return SettledCountWord(info_).load(std::memory_order_relaxed);
}

// The type is spelled out because a plain 1 is an int, which would clash with the field's int16_t
// when T is deduced.
void SysRunState::SetUiBusy() { Put<int16_t>(sf::kUiBusy, 1); }
void SysRunState::ClearUiBusy() { Put<int16_t>(sf::kUiBusy, 0); }
int SysRunState::IsUiBusy() const { return Get(sf::kUiBusy) == 1; }

void SysRunState::RequestRedraw() { Put<int16_t>(sf::kRedrawRequest, 1); }
void SysRunState::ClearRedrawRequest() { Put<int16_t>(sf::kRedrawRequest, 0); }
int SysRunState::IsRedrawRequested() const { return Get(sf::kRedrawRequest) == 1; }

// The request stays up until ClearReg122Pulse. Both are read-modify-write steps on a shared word,
// so the caller's lock must cover them: 6 becomes 7 here and 6 again there.
void SysRunState::RequestReg122Pulse()
{
    Put<uint16_t>(sf::kReadLatchPulse, static_cast<uint16_t>(Get(sf::kReadLatchPulse) | 1u));
}
int SysRunState::IsReg122PulseRequested() const { return Get(sf::kReadLatchPulse) & 1u; }
void SysRunState::ClearReg122Pulse()
{
    Put<uint16_t>(sf::kReadLatchPulse, static_cast<uint16_t>(Get(sf::kReadLatchPulse) & ~1u));
}

void SysRunState::SetAcqMode(int mode)
{
    if (mode >= 0 && mode <= acq_mode::kLast)
        Put(sf::kAcqMode, static_cast<int16_t>(mode));
}
int16_t SysRunState::GetAcqMode() const { return Get(sf::kAcqMode); }

int SysRunState::SetMemDepth(int code)
{
    if (code < 0 || code > kMemDepthCodeMax)
        return -1;
    Put(sf::kMemDepthCode, static_cast<int16_t>(code));
    return code;
}

int16_t SysRunState::GetMemDepth(double* points) const
{
    const int16_t code = Get(sf::kMemDepthCode);
    if (points)
        *points = code >= 0 && code <= kMemDepthCodeMax ? kDepthPointsByCode[static_cast<size_t>(code)]
                                                       : kDepthAboveTable;
    return code;
}

double SysRunState::GetAutoDepthPoints(int record) const
{
    if (!IsLiveRecord(record))
        return 0.0;
    return Get(InHorizontalRecord(static_cast<size_t>(record), hf::kAutoDepthPoints));
}

void SysRunState::SetAvgCount(int code)
{
    if (code >= 0 && code <= kAvgCodeMax)
        Put(sf::kAvgCountCode, static_cast<int16_t>(code));
}

int SysRunState::GetAvgCount(int16_t* out) const
{
    if (!out)
        return -1;
    *out = Get(sf::kAvgCountCode);
    return *out;
}

// Returns the argument whether or not it was stored, so the result does not tell if the type was
// accepted.
int SysRunState::SetWaveType(int type)
{
    if (type == 1 || type == 2)
        Put(sf::kWaveType, static_cast<int16_t>(type));
    return type;
}
int16_t SysRunState::GetWaveType() const { return Get(sf::kWaveType); }

void SysRunState::SetRollMode(uint8_t on) { Put(sf::kRollMode, on); }
uint8_t SysRunState::GetRollMode() const { return Get(sf::kRollMode); }
int16_t SysRunState::GetIndependentMode() const { return Get(sf::kIndependentMode); }

int SysRunState::IsMultiScope() const { return Get(sf::kMultiScope) == 1; }
void SysRunState::SetMultiScopeOn() { Put<int16_t>(sf::kMultiScope, 1); }
void SysRunState::SetMultiScopeOff() { Put<int16_t>(sf::kMultiScope, 0); }
int16_t SysRunState::GetMultiScope() const { return Get(sf::kMultiScope); }

void SysRunState::SetActiveRecordSel(int16_t record) { Put(sf::kActiveRecordSel, record); }
int16_t SysRunState::GetActiveRecordSel() const { return Get(sf::kActiveRecordSel); }

int16_t SysRunState::GetTimebaseIndex(int record) const
{
    if (!IsLiveRecord(record))
        return -1;
    return Get(InHorizontalRecord(static_cast<size_t>(record), hf::kTimebaseIndex));
}

int16_t SysRunState::GetAcqTimebaseIndex(int record) const
{
    if (!IsLiveRecord(record))
        return -1;
    return Get(InHorizontalRecord(static_cast<size_t>(record), hf::kAcqTimebaseIndex));
}

void SysRunState::SetAwaitFreshFrame(uint8_t on) { Put(sf::kAwaitFreshFrame, on); }
uint8_t SysRunState::GetAwaitFreshFrame() const { return Get(sf::kAwaitFreshFrame); }
void SysRunState::SetFreshFrameReady(uint8_t on) { Put(sf::kFreshFrameReady, on); }
uint8_t SysRunState::GetFreshFrameReady() const { return Get(sf::kFreshFrameReady); }

int SysRunState::SetRecFrameCount(int32_t count)
{
    // A refused count leaves the previous one in place.
    if (count <= 0)
        return -1;
    Put(sf::kRecFrameCount, count);
    return count;
}
int32_t SysRunState::GetRecFrameCount() const { return Get(sf::kRecFrameCount); }

void SysRunState::SetFactoryMode(int16_t mode) { Put(sf::kFactoryMode, mode); }
int16_t SysRunState::GetFactoryMode() const { return Get(sf::kFactoryMode); }

void SysRunState::SetAdcPhaseParams(int16_t phase0, int16_t phase1, int16_t third, int16_t fourth)
{
    const std::array<int16_t, 4> values{phase0, phase1, third, fourth};
    for (size_t i = 0; i < values.size(); ++i)
        Put(sf::kAdcPhase.At(i), values[i]);
}

// The fixed extent of the span makes the compiler check that there is room for both values.
void SysRunState::GetAdcPhasePair(std::span<int16_t, 2> out) const
{
    out[0] = Get(sf::kAdcPhase.At(0));
    out[1] = Get(sf::kAdcPhase.At(1));
}

void SysRunState::GetAdcPhaseParams(int16_t* phase0, int16_t* phase1, int16_t* third,
                                    int16_t* fourth) const
{
    const std::array<int16_t*, 4> outputs{phase0, phase1, third, fourth};
    for (size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i])
            *outputs[i] = Get(sf::kAdcPhase.At(i));
}
