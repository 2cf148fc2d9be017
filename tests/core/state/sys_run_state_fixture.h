#pragma once
// A system state over its own zeroed record and a manual clock, and byte-level views of the
// record for checking what an operation wrote.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/state/sys_run_info.h"
#include "core/state/sys_run_state.h"
#include "platform/clock.h"

using ByteVector = std::vector<uint8_t>;

// Bytes [offset, offset + length) of the record.
inline ByteVector BytesAt(const _SysRunInfo& info, size_t offset, size_t length)
{
    return {info.bytes.begin() + static_cast<ptrdiff_t>(offset),
            info.bytes.begin() + static_cast<ptrdiff_t>(offset + length)};
}

inline void PutBytes(_SysRunInfo& info, size_t offset, const ByteVector& bytes)
{
    std::copy(bytes.begin(), bytes.end(), info.bytes.begin() + static_cast<ptrdiff_t>(offset));
}

// The offsets where two records differ, for messages that say where a write went.
inline std::string DifferingOffsets(const _SysRunInfo& a, const _SysRunInfo& b)
{
    std::string out;
    for (size_t i = 0; i < kRunInfoSize; ++i)
        if (a.bytes[i] != b.bytes[i])
            out += std::to_string(i) + " ";
    return out.empty() ? "none" : out;
}

class SysRunStateTest : public ::testing::Test {
protected:
    // Heap-held: the record is 21 KiB.
    std::unique_ptr<_SysRunInfo> info_ = std::make_unique<_SysRunInfo>();
    ManualClock clock_{0};
    SysRunState state_{*info_, clock_};
};
