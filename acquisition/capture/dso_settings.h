#pragma once
// What the acquisition core reads of the run information: the system state, the vertical
// records of the channels and the horizontal records, through their fixed fields. The caller
// holds _SysMutex.

#include <cstddef>
#include <cstdint>
#include <span>

#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/vertical/vertical_record.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"

// Vertical coupling code of a grounded channel, and the invert bits the core reads.
inline constexpr int16_t kGroundCoupling = 2;
inline constexpr uint16_t kInvertMirrorBit = 0x100;
// The volts/div index that is acquired at twice its scale and doubled in software.
inline constexpr int16_t kDoubledScaleIndex = 2;
// Function-active bits of pass/fail.
inline constexpr uint64_t kPassFailActiveBits = 0x1800;

class DsoSettings {
public:
    explicit DsoSettings(_SysRunInfo& info) : info_(info) {}

    template <LeScalar T>
    T State(LeField<T> field) const
    {
        return Load(std::span<const uint8_t>(info_.bytes), field);
    }
    template <LeScalar T>
    void SetState(LeField<T> field, T value)
    {
        Store(std::span<uint8_t>(info_.bytes), field, value);
    }

    int16_t RunStatus() const { return State(state_field::kRunStatus.At(0)); }
    bool Halted() const { return RunStatus() == run_status::kReady || RunStatus() == run_status::kStop; }
    bool Stopped() const { return RunStatus() == run_status::kStop; }
    bool MultiScope() const { return State(state_field::kMultiScope) != 0; }
    // The horizontal record of a channel: its own under MultiScope, else record 0.
    size_t RecordOf(int channel) const { return MultiScope() ? static_cast<size_t>(channel) : 0; }

    VerticalSourceRecord Vertical(int source) const { return {info_, static_cast<size_t>(source)}; }

    template <LeScalar T>
    T Horizontal(size_t record, LeField<T> field) const
    {
        return State(InHorizontalRecord(record, field));
    }
    template <LeScalar T>
    void SetHorizontal(size_t record, LeField<T> field, T value)
    {
        SetState(InHorizontalRecord(record, field), value);
    }

    // The start of a channel's memory read: the lower trigger-position limit of record 0 less
    // the record's trigger position, or 0 when the trigger lies below the record's own limit.
    int64_t ChannelReadStart(int channel) const
    {
        const size_t record = RecordOf(channel);
        const int64_t trigPos = Horizontal(record, horizontal_field::kTrigPos);
        if (trigPos < Horizontal(record, horizontal_field::kLowerLimit))
            return 0;
        return Horizontal(0, horizontal_field::kLowerLimit) - trigPos;
    }

    // The code a grounded channel shows: its position, mirrored when asked.
    uint8_t GroundCode(int channel, bool mirrorWhenInverted) const;

private:
    _SysRunInfo& info_;
};
