#pragma once
// The trigger settings of the system state as the trigger control reads and keeps them.

#include <cstddef>

#include "core/state/sys_run_info_layout.h"

// Trigger couplings 1 (AC) and 3 (low-frequency reject) take the DC part off the trigger path.
inline bool RemovesDc(int coupling) { return coupling == 1 || coupling == 3; }

template <LeScalar T>
T ReadField(const _SysRunInfo& info, LeField<T> field)
{
    return Load(std::span<const uint8_t>(info.bytes), field);
}
template <LeScalar T>
void WriteField(_SysRunInfo& info, LeField<T> field, T value)
{
    Store(std::span<uint8_t>(info.bytes), field, value);
}

// A field of MultiScope trigger slot `acq` (0 or 1).
template <LeScalar T>
constexpr LeField<T> SlotField(int acq, LeField<T> field)
{
    return {state_field::kMultiScopeTrigSlots.offset + static_cast<size_t>(acq) * state_field::kMultiScopeTrigSlotSize +
            field.offset};
}
template <LeScalar T>
T ReadSlotField(const _SysRunInfo& info, int acq, LeField<T> field)
{
    return ReadField(info, SlotField(acq, field));
}
template <LeScalar T>
void WriteSlotField(_SysRunInfo& info, int acq, LeField<T> field, T value)
{
    WriteField(info, SlotField(acq, field), value);
}

// The state's level volts of CH1/CH2: slots level 0, level 1 and their difference per
// channel, each with its scaled copy.
inline void StoreStateLevelVolts(_SysRunInfo& info, int ch, size_t slot, double volts)
{
    const size_t index = static_cast<size_t>(ch) * 3 + slot;
    ScaledValue scaled;
    ScaleMicroToMega(scaled, volts);
    WriteField(info, state_field::kTrigLevelVolts.At(index), volts);
    Store(std::span<uint8_t>(info.bytes), state_field::kTrigLevelVoltsScaled.At(index), scaled);
}
