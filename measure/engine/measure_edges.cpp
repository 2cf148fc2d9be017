/*
 * Finds where a channel's samples cross the middle level and derives periods, threshold crossings
 * and pulse widths from those edges. FindEdges has to run first, with the window set and the
 * shared level record computed for the same channel, because the other functions work on the edge
 * block it fills. ChoosePeriodGroup picks three neighbouring edges, FindCrossings looks around one
 * edge for the lower and upper levels, and StoreCrossings keeps what it found. SumWidths writes
 * its totals back to the shared level record, where the next channel's call replaces them.
 */
#include "measure/engine/measure_edges.h"

#include <cstdlib>

#include "measure/engine/measure_window.h"

namespace {

// In codes. At this amplitude the usual 15 percent band is 1.5 codes, cut to 1 on either side of
// the middle.
constexpr float kLeastEdgeAmplitude = 10.0f;
constexpr float kPixelsOfSlowEdge = 10.0f;

// The scan of one run: the samples, its bounds and the levels it compares against.
class EdgeScan {
public:
    EdgeScan(MeasureEngine& engine, ChannelIndex ch) : state_(engine.Of(ch)), s_(state_.samples.data())
    {
        const LevelRecord& levels = engine.levels;
        const float a = levels.amplitude;
        const int m = levels.thresholds[Slot(ch)].middle;
        // The band reaches 15 percent of the amplitude to each side of the middle, less when the
        // middle threshold lies near an end. With the threshold at 90 percent the upper side
        // shrinks to 98 - 90 = 8 percent, so the band stops at 98 percent and the signal can still
        // leave it.
        const float dH = m > 84 ? static_cast<float>(98 - m) : 15.0f;
        const float dL = m < 16 ? static_cast<float>(m - 4) : 15.0f;
        mid_ = levels.middle;
        high_ = mid_ + static_cast<int>(static_cast<double>(a * dH) / 100);
        low_ = mid_ - static_cast<int>(static_cast<double>(a * dL) / 100);
        // Ten pixels expressed in samples: at 0.1 pixels per sample this is 100 samples.
        slow_ = kPixelsOfSlowEdge / state_.window.pixelsPerSample;
        start_ = state_.window.first;
        end_ = state_.window.last;
    }

    // The first sample decides which direction is searched first: falling from above the band,
    // rising from below it. A start inside the band is walked until the signal leaves it, and
    // counts as an edge only if an earlier sample lay on the other side of the middle. The end
    // bound itself is not examined as a sample.
    void Run()
    {
        if (start_ >= end_) {
            Finish();
            return;
        }
        int p = start_;
        bool rising = true;
        if (At(start_) >= high_) {
            rising = false;
        } else if (At(start_) > low_) {
            int i = start_ + 1;
            while (i < end_ && At(i) > low_ && At(i) < high_)
                ++i;
            if (i < end_) {
                const bool up = At(i) >= high_;
                const int j = LastOnOtherSide(i, up);
                if (j >= 0) {
                    Record(up, j, j);
                    if (!Continue(up, i, p, rising))
                        return Finish();
                } else {
                    // Left the band without passing the middle: the edge is still to come.
                    p = i;
                    rising = !up;
                }
            }
        }
        while (Search(rising, p)) {
        }
        Finish();
    }

private:
    int At(int i) const { return s_[i]; }

    // The largest j in start..i-1 below the middle (leaving upward) or above it (downward).
    int LastOnOtherSide(int i, bool up) const
    {
        for (int j = i - 1; j >= start_; --j)
            if (up ? At(j) < mid_ : At(j) > mid_)
                return j;
        return -1;
    }

    bool Beyond(bool rising, int i) const { return rising ? At(i) >= high_ : At(i) <= low_; }
    bool Before(bool rising, int i) const { return rising ? At(i) < mid_ : At(i) > mid_; }
    bool PastMiddle(bool rising, int i) const { return rising ? At(i) <= mid_ : At(i) >= mid_; }

    // One search from p; false when the scan ends.
    bool Search(bool& rising, int& p)
    {
        while (p < end_ && Before(rising, p))
            ++p;
        if (p >= end_)
            return false;
        const bool spike = rising ? At(p) > high_ : At(p) < low_;
        // A single sample beyond the band whose neighbour is back across the middle would put both
        // its edges side by side. Stepping back widens it: a high spike at index 10 gets its
        // rising edge at 9 and its falling edge at 11.
        if (spike && p + 1 < end_ && Before(rising, p + 1) && p - 1 > start_)
            --p;
        int q = p;
        int i = p;
        if (!Beyond(rising, p)) {
            // Walks on to the far side of the band while q keeps the last sample that had not
            // passed the middle. On a noisy edge p is thus the first contact with the middle and q
            // the last.
            while (i < end_ && !Beyond(rising, i)) {
                if (PastMiddle(rising, i))
                    q = i;
                ++i;
            }
        }
        Record(rising, p, q);
        return Continue(rising, i, p, rising);
    }

    void Record(bool rising, int p, int q)
    {
        const int width = q - p;
        // With p = 100 and q = 104 the edge is placed at 102, but at 100 when slow_ is below 4.
        const int position = static_cast<float>(width) > slow_ ? p : (p + q) / 2;
        const auto index = static_cast<uint16_t>(position);
        // In range because Continue ends the scan once count_ reaches kMostEdges, so the highest
        // index written is 6999.
        block_.edges[static_cast<size_t>(count_)] = {rising ? kRising : kFalling, index};
        EdgeLists& lists = state_.lists;
        if (rising && lists.risingCount < kMostEdgesOneWay)
            lists.rising[lists.risingCount++] = index;
        if (!rising && lists.fallingCount < kMostEdgesOneWay)
            lists.falling[lists.fallingCount++] = index;
    }

    // After an edge: past the band, then the other direction's search from there.
    bool Continue(bool wasRising, int i, int& p, bool& rising)
    {
        // The next search may start only after the signal has left the band on the far side.
        // Without this wait, noise around the middle would count as further edges.
        while (i < end_ && !Beyond(wasRising, i))
            ++i;
        ++count_;
        if (count_ > static_cast<int>(kMostEdges) - 1)
            return false;
        p = i;
        rising = !wasRising;
        return true;
    }

    void Finish()
    {
        block_.count = static_cast<uint16_t>(count_);
        block_.rising = state_.lists.risingCount;
        block_.falling = state_.lists.fallingCount;
    }

    MeasureChannelState& state_;
    EdgeBlock& block_ = state_.edges;
    const uint16_t* s_;
    int mid_ = 0;
    int high_ = 0;
    int low_ = 0;
    float slow_ = 0.0f;
    int start_ = 0;
    int end_ = 0;
    int count_ = 0;
};

int Position(const EdgeBlock& block, int k) { return block.edges[static_cast<size_t>(k)].index; }

// Where the walk from pos toward bound first meets the level; -1 when it reaches the bound.
int WalkUntil(const uint16_t* s, int pos, int bound, bool upward, int level)
{
    const int step = bound >= pos ? 1 : -1;
    for (int i = pos; i != bound; i += step)
        if (upward ? s[i] >= level : s[i] <= level)
            return i;
    return -1;
}

// One threshold crossing with its refinement toward the 2 % level beyond it.
int Crossing(const uint16_t* s, int pos, int bound, bool upward, int level, int level2)
{
    const int i1 = WalkUntil(s, pos, bound, upward, level);
    if (i1 < 0)
        return -1;
    const bool reached2 = upward ? s[i1] >= level2 : s[i1] <= level2;
    if (reached2)
        return i1;
    const int step = bound >= i1 ? 1 : -1;
    int i2 = i1;
    while (i2 != bound && !(upward ? s[i2] >= level2 : s[i2] <= level2))
        i2 += step;
    // Comes back from the second level to the last sample that is not beyond the first one, which
    // brackets the noisy stretch. Going upward with level 90 and second level 92, samples 90, 91,
    // 90, 93 from index 20 give i1 = 20 and i2 = 22, and the result is 21.5 cut to 21.
    while (i2 != i1 && (upward ? s[i2] > level : s[i2] < level))
        i2 -= step;
    return static_cast<int>((i1 + i2 + 1) * 0.5);
}

bool IsClipCode(uint16_t code) { return code == 0 || code == 255; }

}  // namespace

void FindEdges(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsEngineChannel(ch))
        return;
    MeasureChannelState& state = engine.Of(ch);
    // Wipes the records of the previous run, so entries past the new count read as no edge.
    state.edges.edges.fill(EdgeRecord{});
    state.lists.risingCount = 0;
    state.lists.fallingCount = 0;
    if (engine.levels.amplitude < kLeastEdgeAmplitude) {
        state.edges.count = state.edges.rising = state.edges.falling = 0;
        return;
    }
    EdgeScan(engine, ch).Run();
}

void ClearPeriodGroup(MeasureEngine& engine, ChannelIndex ch)
{
    if (IsEngineChannel(ch))
        engine.Of(ch).group = EdgeGroup{};
}

void ChoosePeriodGroup(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsEngineChannel(ch))
        return;
    MeasureChannelState& state = engine.Of(ch);
    const EdgeBlock& block = state.edges;
    const int t = block.count;
    int e = 0;
    if (t > 3) {
        // Starts with the middle three edges and compares the two gaps between them. If one is
        // more than twice the other, the group moves by one edge toward the longer gap's far side
        // or its near side: with nine edges h is 3, gaps of 100 and 40 move the start to 4, and
        // gaps of 40 and 100 move it to 2. The start never passes t - 3, so all three edges exist.
        const int h = (t - 3) / 2;
        const int a = std::abs(Position(block, h + 1) - Position(block, h));
        const int b = std::abs(Position(block, h + 2) - Position(block, h + 1));
        if (a > 2 * b)
            e = h + 1;
        else if (b > 2 * a)
            e = h == 0 ? 0 : h - 1;
        else
            e = h;
    }
    for (int k = 0; k < 3; ++k)
        state.group.records[static_cast<size_t>(k)] =
            e + k <= t - 1 ? block.edges[static_cast<size_t>(e + k)] : EdgeRecord{};
}

Crossings FindCrossings(const MeasureEngine& engine, ChannelIndex ch, int16_t direction)
{
    if (!IsEngineChannel(ch))
        return {};
    const MeasureChannelState& state = engine.Of(ch);
    const EdgeBlock& block = state.edges;
    const int t = block.count;
    if (t == 0)
        return {};
    const int m = t / 2;
    int k = -1;
    // Searches outward from the middle edge, the earlier candidate first: five edges are tried in
    // the order 2, 1, 3, 0, 4.
    for (int d = 0; d <= m && k < 0; ++d) {
        for (const int candidate : {m - d, m + d}) {
            if (candidate >= 0 && candidate < t && block.edges[static_cast<size_t>(candidate)].direction == direction) {
                k = candidate;
                break;
            }
        }
    }
    if (k < 0)
        return {};
    const int pos = Position(block, k);
    // The neighbouring edges limit the walk, so a crossing that belongs to another edge is not
    // picked up. At the ends of the list the window takes their place.
    const int prev = k > 0 ? Position(block, k - 1) : state.window.first;
    const int next = k + 1 < t ? Position(block, k + 1) : InclusiveLast(engine, ch);
    const bool rising = direction == kRising;
    const LevelRecord& levels = engine.levels;
    const uint16_t* s = state.samples.data();
    // The high side of a rising edge comes after it and that of a falling edge before it, hence
    // the swapped bounds.
    int upper = Crossing(s, pos, rising ? next : prev, true, levels.upper, levels.upper2);
    int lower = Crossing(s, pos, rising ? prev : next, false, levels.lower, levels.lower2);
    // Either crossing missing or on a clipped code discards both, while the edge position is still
    // returned. The sign has to be tested first, since -1 must not index the samples.
    if (upper < 0 || IsClipCode(s[upper]))
        upper = lower = -1;
    if (lower < 0 || IsClipCode(s[lower]))
        upper = lower = -1;
    return {static_cast<float>(lower), static_cast<float>(pos), static_cast<float>(upper)};
}

void StoreCrossings(MeasureEngine& engine, ChannelIndex ch, int16_t direction, const Crossings& found)
{
    if (!IsEngineChannel(ch))
        return;
    const auto index = [](float v) { return v < 0.0f ? kNoIndex : static_cast<uint16_t>(v); };
    CrossingRecord& record = engine.Of(ch).crossings;
    if (direction == kRising) {
        record.risingLower = index(found.lower);
        record.risingEdge = index(found.edge);
        record.risingUpper = index(found.upper);
    } else {
        record.fallingLower = index(found.lower);
        record.fallingEdge = index(found.edge);
        record.fallingUpper = index(found.upper);
    }
    // The scratch receives the whole record, including what was stored earlier for the other
    // direction.
    engine.crossingScratch = record;
}

void SumWidths(MeasureEngine& engine, ChannelIndex ch, int16_t direction)
{
    if (!IsEngineChannel(ch))
        return;
    const EdgeBlock& block = engine.Of(ch).edges;
    const int t = block.count;
    float sum = 0.0f;
    float count = 0.0f;
    if (t > 1) {
        // Directions alternate, so if the first edge does not match, the second does, and every
        // other one after it. Rising 10, falling 30, rising 50, falling 75 give a high sum of 20 +
        // 25 = 45 over two widths and a low sum of 20 over one. An edge with no successor adds
        // nothing.
        const int k0 = block.edges[0].direction == direction ? 0 : 1;
        for (int k = k0; k + 1 <= t - 1; k += 2) {
            sum += static_cast<float>(Position(block, k + 1) - Position(block, k));
            count += 1.0f;
        }
    }
    LevelRecord& levels = engine.levels;
    if (direction == kRising) {
        levels.highWidthSum = sum;
        levels.highWidthCount = count;
    } else {
        levels.lowWidthSum = sum;
        levels.lowWidthCount = count;
    }
}
