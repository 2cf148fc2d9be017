#pragma once
// Where the vector traces come from: the screen trace of a source, 700 low codes followed by
// 700 high codes. The acquisition core implements it.

#include <cstddef>
#include <cstdint>

class TraceBufferSource {
public:
    static constexpr size_t kTraceColumns = 700;

    virtual ~TraceBufferSource() = default;
    // 2 x kTraceColumns bytes, or null when the source has no trace.
    virtual const uint8_t* GetTraceBuffer(int source) const = 0;
};
