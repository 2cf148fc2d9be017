#pragma once
// A sliced CAN or LIN line read as dominant and recessive levels.

#include <cstdint>
#include <optional>

#include "platform/sim/fpga/sliced_line.h"

class DominantLine {
public:
    DominantLine(const SlicedLine& line, bool recessiveHigh) : line_(line), recessiveHigh_(recessiveHigh) {}

    bool Recessive(int64_t sample) const { return line_.HighAt(sample) == recessiveHigh_; }
    // The first change to that level at or after sample.
    std::optional<int64_t> NextChange(bool toRecessive, int64_t sample) const
    {
        for (size_t toggle = line_.ToggleFrom(sample); toggle < line_.toggles.size(); ++toggle)
            if ((line_.HighAfterToggle(toggle) == recessiveHigh_) == toRecessive)
                return line_.toggles[toggle];
        return std::nullopt;
    }
    // Where the level at sample began: its last change at or before sample, or 0.
    int64_t LevelSince(int64_t sample) const
    {
        const size_t after = line_.ToggleFrom(sample + 1);
        return after == 0 ? 0 : line_.toggles[after - 1];
    }
    // The first change of either kind within [from, to].
    std::optional<int64_t> ChangeWithin(int64_t from, int64_t to) const
    {
        const size_t toggle = line_.ToggleFrom(from);
        return toggle < line_.toggles.size() && line_.toggles[toggle] <= to ? std::optional(line_.toggles[toggle])
                                                                            : std::nullopt;
    }

private:
    const SlicedLine& line_;
    bool recessiveHigh_;
};
