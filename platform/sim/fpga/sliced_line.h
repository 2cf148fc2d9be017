#pragma once
// An input sliced at its mid-level over a window of record samples, as the bus decoder and
// the VCD export see it: the level at the window's first sample and the samples where it
// changes.

#include <cstdint>
#include <vector>

#include "platform/sim/fpga/signal_waveform.h"

struct SlicedLine {
    bool startsHigh = false;
    std::vector<int64_t> toggles;  // samples from the window's start, ascending

    bool HighAt(int64_t sample) const;
    // The first toggle at or after sample, as an index into toggles.
    size_t ToggleFrom(int64_t sample) const;
    bool HighAfterToggle(size_t toggle) const { return startsHigh == (toggle % 2 == 1); }
};

// Samples count from firstNs, tsNs apart, count of them; a change between two samples shows
// at the later one, and a pulse that falls between two samples does not show.
SlicedLine SliceLine(const Waveform& line, SimTime firstNs, int64_t tsNs, int64_t count);
