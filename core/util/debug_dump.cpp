/*
 * Prints arrays as decimal lists and tells whether a block differs from the one seen before. The
 * two dump functions share one template and keep no state; ChangedSinceLast keeps a copy of the
 * last block behind a mutex.
 */
#include "core/util/debug_dump.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

template <typename Element>
void DumpElements(std::string_view title, std::span<const Element> data, size_t stride)
{
    // A stride of 0 would never advance the loop.
    stride = std::max<size_t>(stride, 1);
    // The length is passed along because a string_view need not end in a NUL.
    std::printf("%.*s", static_cast<int>(title.size()), title.data());
    for (size_t i = 0; i < data.size(); i += stride)
        std::printf("%d, ", static_cast<int>(data[i]));
    std::printf("\n");
}

}  // namespace

void DumpBytes(std::string_view title, std::span<const uint8_t> data, size_t stride)
{
    DumpElements(title, data, stride);
}

void DumpWords(std::string_view title, std::span<const uint16_t> data, size_t stride)
{
    DumpElements(title, data, stride);
}

bool ChangedSinceLast(std::span<const uint8_t> data)
{
    static std::mutex mutex;
    // One copy for all callers: two blocks passed in turn report a change each time they differ
    // from each other.
    static std::vector<uint8_t> previous;  // guarded by mutex
    // Empty data leaves the stored copy alone, so the next block is still compared with the last
    // non-empty one.
    if (data.empty())
        return false;
    std::lock_guard lock(mutex);
    const bool changed = !std::ranges::equal(data, previous);
    if (changed)
        previous.assign(data.begin(), data.end());
    return changed;
}
