#pragma once
// Where the vector traces come from: the screen trace of a source, the 700 column maxima
// followed by the 700 minima (the drawer orders each pair itself). The acquisition core
// implements it.

#include <cstddef>
#include <cstdint>

class TraceBufferSource {
public:
    static constexpr size_t kTraceColumns = 700;

    virtual ~TraceBufferSource() = default;
    // 2 x kTraceColumns bytes, or null when the source has no trace.
    virtual const uint8_t* GetTraceBuffer(int source) const = 0;
};
