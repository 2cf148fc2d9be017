/*
 * Reads and writes scalars and scaled values at field offsets counted from the start of the span,
 * leaving the byte conversion to Load and Store. The view owns no memory, so the bytes must
 * outlive it.
 */
#pragma once
// Typed little-endian access to one record inside the run-information bytes.

#include <span>

#include "core/state/sys_run_info.h"

class RecordView {
public:
    explicit RecordView(std::span<uint8_t> bytes) : bytes_(bytes) {}

    template <LeScalar T>
    T Get(LeField<T> field) const
    {
        return Load(std::span<const uint8_t>(bytes_), field);
    }
    template <LeScalar T>
    void Set(LeField<T> field, T value)
    {
        Store(bytes_, field, value);
    }
    ScaledValue GetScaled(ScaledValueField field) const { return Load(std::span<const uint8_t>(bytes_), field); }
    void SetScaled(ScaledValueField field, const ScaledValue& value) { Store(bytes_, field, value); }

protected:
    // Writable even from a const view, since only the span is const.
    std::span<uint8_t> Bytes() const { return bytes_; }

private:
    std::span<uint8_t> bytes_;
};
