#pragma once
// The magnitude ring: 200 slots of 32768 magnitudes. A transform of N points leaves N/2
// magnitudes from the start of one slot; above 65536 points they run on into the next slots,
// so such a transform always starts at slot 0.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr int32_t kMinFftPoints = 8192;
inline constexpr int32_t kMaxFftPoints = 1'048'576;
inline constexpr int32_t kMagnitudeSlots = 200;
inline constexpr size_t kMagnitudeSlotValues = 32768;
inline constexpr size_t kMagnitudeRingValues = kMagnitudeSlots * kMagnitudeSlotValues;

// The largest point count whose magnitudes fit in one slot, so in any slot.
inline constexpr int32_t kMaxSlottedFftPoints = 2 * static_cast<int32_t>(kMagnitudeSlotValues);

// True for 8192 x 2^k up to 1048576.
constexpr bool IsFftPointCount(int32_t points)
{
    return points >= kMinFftPoints && points <= kMaxFftPoints && (points & (points - 1)) == 0;
}

// The slot a transform of `points` writes when the waterfall stands at `waterfallIndex`.
constexpr int32_t MagnitudeSlotFor(int32_t points, int32_t waterfallIndex)
{
    if (points > kMaxSlottedFftPoints || waterfallIndex < 0 || waterfallIndex >= kMagnitudeSlots)
        return 0;
    return waterfallIndex;
}

class MagnitudeRing {
public:
    MagnitudeRing() : values_(kMagnitudeRingValues, 0.0F) {}

    // The `count` magnitudes from the start of `slot`; empty when they would leave the ring.
    std::span<float> Values(int32_t slot, size_t count)
    {
        return Fits(slot, count) ? std::span<float>(values_).subspan(Start(slot), count) : std::span<float>();
    }
    std::span<const float> Values(int32_t slot, size_t count) const
    {
        return Fits(slot, count) ? std::span<const float>(values_).subspan(Start(slot), count)
                                 : std::span<const float>();
    }

private:
    static size_t Start(int32_t slot) { return static_cast<size_t>(slot) * kMagnitudeSlotValues; }
    static bool Fits(int32_t slot, size_t count)
    {
        return slot >= 0 && slot < kMagnitudeSlots && count <= kMagnitudeRingValues - Start(slot);
    }

    std::vector<float> values_;
};
