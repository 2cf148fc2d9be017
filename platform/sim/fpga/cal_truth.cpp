/*
 * Derives the offset behaviour of each channel and range from the configured nominal values plus a
 * spread fixed by the seed. The table is filled once at construction, and later lookups only read
 * it, so equal configurations give equal truths.
 */
#include "platform/sim/fpga/cal_truth.h"

#include <algorithm>
#include <cmath>

#include "platform/sim/fpga/frame_noise.h"

namespace {

constexpr double kGainSpread = 0.02;

// A value in [-1, 1] that the seed fixes for one channel, range and quantity.
double Spread(uint64_t seed, int channel, int range, int quantity)
{
    // Hashing after each input keeps combinations apart; a plain XOR would give channel 1, range 4
    // the same value as channel 0, range 5.
    const uint64_t hash = SplitMix64(SplitMix64(SplitMix64(seed ^ static_cast<uint64_t>(channel)) ^
                                                static_cast<uint64_t>(range)) ^
                                     static_cast<uint64_t>(quantity));
    // The top 53 bits fit a double exactly and scale to 0 up to just under 1, then to -1 up to
    // just under 1.
    return static_cast<double>(hash >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
}

}  // namespace

CalTruth::CalTruth(const CalTruthConfig& config) : config_(config)
{
    for (int channel = 0; channel < 2; ++channel) {
        for (int range = kFirstCalRange; range <= kLastCalRange; ++range) {
            RangeTruth& truth = ranges_[static_cast<size_t>(channel)][static_cast<size_t>(range - kFirstCalRange)];
            truth.centre = config.centre + static_cast<int>(std::lround(config.centreSpread *
                                                                         Spread(config.seed, channel, range, 0)));
            truth.up = config.up * (1.0 + kGainSpread * Spread(config.seed, channel, range, 1));
            truth.down = config.down * (1.0 + kGainSpread * Spread(config.seed, channel, range, 2));
        }
    }
}

const RangeTruth& CalTruth::At(int channel, int range) const
{
    const int row = std::clamp(range, kFirstCalRange, kLastCalRange) - kFirstCalRange;
    return ranges_[channel == 1 ? 1 : 0][static_cast<size_t>(row)];
}

double CalTruth::OffsetCodes(int channel, int range, int dac) const
{
    const RangeTruth& truth = At(channel, range);
    const double steps = truth.centre - dac;
    // A lower DAC code moves the trace up. With centre 2000 and up 4, DAC 1700 gives 300 / 4 = 75
    // codes, which is trace code 202.
    return steps / (dac <= truth.centre ? truth.up : truth.down);
}
