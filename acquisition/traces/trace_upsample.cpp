#include "acquisition/traces/trace_upsample.h"

#include <algorithm>

#include "acquisition/traces/sinc_table.h"

namespace {

// The table reaches back eight samples before the step it starts from.
constexpr size_t kFirstSincStep = 9;
// After the first run below (above) the level, the search skips this many points so that
// noise on the edge it started on does not count as the crossing.
constexpr int kEdgeSkip = 11;

uint8_t ClampToCode(int32_t value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace

size_t UpsampleSinc(std::span<uint8_t> dst, std::span<const uint8_t> src, size_t count)
{
    const SincTable& table = InterpolationTable();
    const size_t lastStep = std::min(count, src.size());
    size_t written = 0;
    for (size_t n = kFirstSincStep; n + 1 < lastStep && written + kSincPhases <= dst.size(); ++n) {
        const uint8_t* x = src.data() + n + 1 - (kSincTaps - 1);  // x[0] is sample n - 8
        for (const SincRow& row : table) {
            int32_t sum = 0;
            for (size_t k = 0; k < kSincTaps; ++k)
                sum += row[k] * x[kSincTaps - 1 - k];
            dst[written++] = ClampToCode(sum >> kSincShift);
        }
    }
    return written;
}

size_t UpsampleLinear(std::span<uint8_t> dst, std::span<const uint8_t> src, size_t steps, size_t factor)
{
    if (factor == 0)
        return 0;
    const size_t usable = std::min({steps, src.empty() ? 0 : src.size() - 1, dst.size() / factor});
    const auto f = static_cast<int>(factor);
    size_t written = 0;
    for (size_t i = 0; i < usable; ++i) {
        const int from = src[i];
        const int delta = src[i + 1] - from;
        // Both ends are codes, so every point is too and the division truncates.
        for (int j = 0; j < f; ++j)
            dst[written++] = static_cast<uint8_t>((f * from + j * delta) / f);
    }
    return written;
}

int ScanForCrossing(std::span<const uint8_t> buf, int from, int limit, uint8_t level, bool rising, int& out)
{
    limit = std::min(limit, static_cast<int>(buf.size()));
    int i = std::max(from, 0);
    auto advanceWhile = [&](auto keepGoing) {
        while (i < limit && keepGoing(buf[static_cast<size_t>(i)]))
            ++i;
    };
    if (rising) {
        advanceWhile([level](uint8_t v) { return v >= level; });
        i = std::min(i + kEdgeSkip, std::max(limit, i));
        advanceWhile([level](uint8_t v) { return v < level; });
    } else {
        advanceWhile([level](uint8_t v) { return v <= level; });
        advanceWhile([level](uint8_t v) { return v > level; });
    }
    if (i < limit) {
        out = i - 1;
        return 0;
    }
    out = kDefaultCrossing;
    return -1;
}
