#pragma once
// The knob emulation of the key commands: a burst of commands of one kind posts growing step
// counts, as a knob turned faster does; a pause longer than the window starts again at 1, and
// commands closer than 20 ms are folded into the next post.

#include <cstdint>
#include <optional>

class KnobAccumulator {
public:
    // The step count to post for a command at `nowMs` (monotonic) whose kind has the given
    // window, or nothing when the command is folded into the next one.
    std::optional<int16_t> Next(int64_t nowMs, int64_t windowMs);
    // Starts the next count from 0 instead of carrying it on.
    void ResetCount() { count_ = 0; }

private:
    std::optional<int64_t> lastMs_;
    int16_t count_ = 0;
};
