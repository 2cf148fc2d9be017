/*
 * Counts the commands that follow one another inside a window and holds back the ones that come
 * too fast.
 */
#include "pages/system/system_knob_accumulator.h"

#include <limits>

namespace {

constexpr int64_t kFoldMs = 20;

}  // namespace

std::optional<int16_t> KnobAccumulator::Next(int64_t nowMs, int64_t windowMs)
{
    const std::optional<int64_t> elapsed = lastMs_ ? std::optional(nowMs - *lastMs_) : std::nullopt;
    // Stored for folded commands too, so the 20 ms runs from the last command, not the last post.
    lastMs_ = nowMs;
    if (!elapsed || *elapsed > windowMs) {
        count_ = 1;
        return count_;
    }
    // A step count that wrapped would turn the knob backwards.
    if (count_ < std::numeric_limits<int16_t>::max())
        ++count_;
    if (*elapsed < kFoldMs)
        return std::nullopt;
    return count_;
}
