#pragma once
// Noise that a frame can recompute: every draw is a hash of where it belongs (the restart's
// seed, the frame, the channel, the instant), so each read of a frame sees the same noise
// whatever order and step it reads in.

#include <cstdint>
#include <optional>
#include <utility>

inline uint64_t SplitMix64(uint64_t value)
{
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

// The noise of one channel of one frame.
class NoiseSource {
public:
    NoiseSource() = default;
    NoiseSource(uint64_t seed, uint64_t frame, uint64_t channel)
        : base_(SplitMix64(SplitMix64(seed ^ SplitMix64(frame)) ^ channel))
    {
    }

    // A standard normal draw belonging to one instant (by the inverse of its distribution,
    // whose tails end at ±3.5 standard deviations).
    double Gaussian(int64_t instantNs) const;
    // The smallest and largest of a few coarse standard normal draws at one instant: the
    // spread a display column shows without drawing each of its samples.
    std::pair<double, double> DrawSpread(int64_t instantNs) const;
    // About one instant in `period` whose sample jumps to a random code: that code.
    std::optional<uint8_t> Jump(int64_t instantNs, uint64_t period) const;

private:
    uint64_t Hash(int64_t instantNs) const { return SplitMix64(base_ ^ static_cast<uint64_t>(instantNs)); }

    uint64_t base_ = 0;
};
