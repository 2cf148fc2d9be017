#pragma once
// What the simulated analog front end really does with the offset DAC and the EXT trigger
// DAC: per channel and range, the DAC code that puts 0 V at code 127 and how many DAC codes
// move the trace one code up or down. The acquisition engine obeys it and the calibration
// file generator writes it down, so a fresh board shows centred traces.

#include <array>
#include <cstddef>

#include "platform/sim/fpga/fpga_acquisition_config.h"

struct RangeTruth {
    int centre;   // DAC code of 0 V at code 127
    double up;    // DAC codes per code at or below the centre
    double down;  // DAC codes per code above it
};

// Ranges 3..16; 2 shares the analog range of 3.
inline constexpr int kFirstCalRange = 3;
inline constexpr int kLastCalRange = 16;

class CalTruth {
public:
    explicit CalTruth(const CalTruthConfig& config);

    // A range outside 2..16 is taken as the nearest one.
    const RangeTruth& At(int channel, int range) const;
    // Codes the trace moves up from 127 with the offset DAC at `dac`.
    double OffsetCodes(int channel, int range, int dac) const;
    // The trigger DAC code of 0 V on EXT, for a DC-type or an AC-type trigger path.
    int ExtCentre(bool acPath) const { return acPath ? config_.extCentreAc : config_.extCentre; }
    int ExtHysteresis() const { return config_.extHysteresis; }

private:
    static constexpr size_t kRanges = kLastCalRange - kFirstCalRange + 1;

    CalTruthConfig config_;
    std::array<std::array<RangeTruth, kRanges>, 2> ranges_{};
};
