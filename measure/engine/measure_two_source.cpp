/*
 * Relates a slave channel's edges to a master's and writes each result, or its invalidation, into
 * the master's slot. Both entry points lead to Compute, which picks one of three methods by item
 * id: the slave edge nearest the master's reference edge, the first or last entry of the edge
 * lists, or the phase from the two period groups. Edges, groups and scales come from each
 * channel's state; no samples are looked at here. A missing edge travels back as an empty optional
 * and ends in an invalidated item.
 */
#include "measure/engine/measure_two_source.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "measure/engine/measure_bank.h"

namespace {

constexpr float kFullTurn = 360.0f;

struct Pair {
    const MeasureChannelState& master;
    const MeasureChannelState& slave;
    bool columns;  // MATH is involved: compare screen columns
};

// Rounds up to a whole column: at 0.3 pixels per sample, sample 11 lies at 3.3 and gives column 4.
float Column(const MeasureChannelState& c, uint16_t index)
{
    return std::ceil(static_cast<float>(index) * c.window.pixelsPerSample);
}

// Slave minus master, in samples or, with MATH, in screen columns.
int16_t Difference(const Pair& pair, uint16_t masterIndex, uint16_t slaveIndex)
{
    if (pair.columns)
        return static_cast<int16_t>(std::trunc(Column(pair.slave, slaveIndex) - Column(pair.master, masterIndex)));
    return static_cast<int16_t>(slaveIndex - masterIndex);
}

// The master's time base converts the distance for both channels. The scale must match the unit
// Difference used, so both test the same flag.
float Seconds(const Pair& pair, int16_t difference)
{
    const ChannelScale& scale = pair.master.scale;
    return static_cast<float>(difference) * (pair.columns ? scale.secondsPerPixel : scale.secondsPerSample);
}

// The slave edge of one direction nearest the master's edge in time; the later on a tie.
std::optional<uint16_t> NearestSlaveEdge(const Pair& pair, uint16_t masterIndex, bool rising)
{
    const EdgeLists& lists = pair.slave.lists;
    const uint16_t count = rising ? lists.risingCount : lists.fallingCount;
    const auto& edges = rising ? lists.rising : lists.falling;
    std::optional<uint16_t> best;
    int bestDistance = 0;
    for (size_t k = 0; k < count; ++k) {
        const int distance = std::abs(Difference(pair, masterIndex, edges[k]));
        // The <= is what lets the later edge win: with the master at 100 and slave edges at 90 and
        // 110, both 10 away, 110 is kept.
        if (!best || distance <= bestDistance) {
            best = edges[k];
            bestDistance = distance;
        }
    }
    return best;
}

// paired is cleared before the checks, so after a failure Compute stores kNoIndex and not an edge
// from an earlier run. The result is negative when the nearest slave edge comes before the
// master's.
std::optional<float> Delay(const Pair& pair, uint16_t masterEdge, bool rising, uint16_t& paired)
{
    paired = kNoIndex;
    if (masterEdge == kNoIndex)
        return std::nullopt;
    const std::optional<uint16_t> slaveEdge = NearestSlaveEdge(pair, masterEdge, rising);
    if (!slaveEdge)
        return std::nullopt;
    paired = *slaveEdge;
    return Seconds(pair, Difference(pair, masterEdge, *slaveEdge));
}

struct EdgeChoice {
    bool masterRising;
    bool masterFirst;  // rising(m)[0] / falling(m)[0]
    bool slaveRising;
    bool slaveFirst;   // first or last of the slave's list
};

// Measures from the first master edge of the chosen direction, with no pairing by nearness. With
// that edge at 100 and slave edges at 80, 180 and 280, the first gives -20 samples and the last
// 180.
std::optional<float> FirstLastDelay(const Pair& pair, const EdgeChoice& choice)
{
    const EdgeLists& m = pair.master.lists;
    const EdgeLists& s = pair.slave.lists;
    const uint16_t mCount = choice.masterRising ? m.risingCount : m.fallingCount;
    const uint16_t sCount = choice.slaveRising ? s.risingCount : s.fallingCount;
    if (mCount < 1 || sCount < 1)
        return std::nullopt;
    const uint16_t mIndex = (choice.masterRising ? m.rising : m.falling)[0];
    const auto& slaveList = choice.slaveRising ? s.rising : s.falling;
    const uint16_t sIndex = slaveList[choice.slaveFirst ? 0 : static_cast<size_t>(sCount - 1)];
    return Seconds(pair, Difference(pair, mIndex, sIndex));
}

bool Present(const EdgeRecord& r) { return r.direction != kNoDirection && r.index != kNoIndex; }

std::optional<uint16_t> FirstRisingAfterStart(const EdgeGroup& group)
{
    // Record 0 is skipped because this is called only for groups that start with a falling edge.
    for (size_t k = 1; k < 3; ++k)
        if (group.records[k].direction == kRising)
            return group.records[k].index;
    return std::nullopt;
}

// One rising edge of each period group.
bool PickRisingEdges(const EdgeGroup& m, const EdgeGroup& s, uint16_t& masterIndex, uint16_t& slaveIndex)
{
    const int16_t md = m.records[0].direction;
    const int16_t sd = s.records[0].direction;
    if ((md != kRising && md != kFalling) || (sd != kRising && sd != kFalling))
        return false;
    const auto g = [](const EdgeGroup& group, size_t k) { return group.records[k].index; };
    if (md == kRising && sd == kRising) {
        masterIndex = g(m, 0);
        slaveIndex = g(s, 0);
    } else if (md == kFalling && sd == kFalling) {
        const std::optional<uint16_t> master = FirstRisingAfterStart(m);
        const std::optional<uint16_t> slave = FirstRisingAfterStart(s);
        if (!master || !slave)
            return false;
        masterIndex = *master;
        slaveIndex = *slave;
    } else if (g(s, 0) >= g(m, 0)) {
        // One group starts rising and the other falling, the slave's no earlier. As long as edges
        // alternate, each record picked here is a rising one. Master rising at 100 and 200, slave
        // falling at 120 and rising at 170: 200 and 170 are taken.
        masterIndex = sd == kRising ? g(m, 1) : g(m, 2);
        slaveIndex = sd == kRising ? g(s, 0) : g(s, 1);
    } else {
        // The slave's group starts first. Master falling at 100 and rising at 150, slave rising at
        // 60 and 160: 150 and 160 are taken.
        masterIndex = md == kFalling ? g(m, 1) : g(m, 0);
        slaveIndex = md == kFalling ? g(s, 2) : g(s, 1);
    }
    return masterIndex != kNoIndex && slaveIndex != kNoIndex;
}

// Scales the distance between one rising edge of each channel by the master's period, taken from
// records 0 and 2 of its group. With a period of 100 samples, k is 3.6 and a slave edge 25 samples
// later gives 90 degrees.
std::optional<float> Phase(const Pair& pair)
{
    const EdgeGroup& m = pair.master.group;
    if (pair.master.crossings.risingEdge == kNoIndex || pair.slave.crossings.risingEdge == kNoIndex ||
        !Present(m.records[0]) || !Present(m.records[2]))
        return std::nullopt;
    int16_t period = static_cast<int16_t>(m.records[2].index - m.records[0].index);
    if (pair.columns)
        period = static_cast<int16_t>(
            std::trunc(Column(pair.master, m.records[2].index) - Column(pair.master, m.records[0].index)));
    // Guards the division below: with MATH, two edges in the same column give a period of 0.
    if (period <= 0)
        return std::nullopt;
    const float k = kFullTurn / static_cast<float>(period);
    uint16_t masterIndex = kNoIndex;
    uint16_t slaveIndex = kNoIndex;
    if (!PickRisingEdges(m, pair.slave.group, masterIndex, slaveIndex))
        return std::nullopt;
    // Master minus slave: a slave edge after the master's gives a positive phase.
    const int16_t d = static_cast<int16_t>(-Difference(pair, masterIndex, slaveIndex));
    float phase = -(k * static_cast<float>(d));
    // Brings the phase into -360 to 360 by whole turns, so 450 becomes 90, while exactly 360
    // stays.
    while (phase > kFullTurn)
        phase -= kFullTurn;
    while (phase < -kFullTurn)
        phase += kFullTurn;
    return phase;
}

std::optional<float> Compute(MeasureEngine& engine, const Pair& pair, int id)
{
    uint16_t paired = kNoIndex;
    switch (id) {
    case item::kRiseDelay: {
        const std::optional<float> v = Delay(pair, pair.master.crossings.risingEdge, true, paired);
        engine.delayPairs.rising = paired;
        return v;
    }
    case item::kFallDelay: {
        const std::optional<float> v = Delay(pair, pair.master.crossings.fallingEdge, false, paired);
        engine.delayPairs.falling = paired;
        return v;
    }
    case item::kFrfr:
        return FirstLastDelay(pair, {true, true, true, true});
    case item::kFrff:
        return FirstLastDelay(pair, {true, true, false, true});
    case item::kFffr:
        return FirstLastDelay(pair, {false, true, true, true});
    case item::kFfff:
        return FirstLastDelay(pair, {false, true, false, true});
    case item::kFrlf:
        return FirstLastDelay(pair, {true, true, false, false});
    case item::kFrlr:
        return FirstLastDelay(pair, {true, true, true, false});
    case item::kFflr:
        return FirstLastDelay(pair, {false, true, true, false});
    case item::kFflf:
        return FirstLastDelay(pair, {false, true, false, false});
    default:
        // Only kPhase gets here: MeasureTwoSourceItem turns away ids outside the two-source list,
        // and the other ten have a case above.
        return Phase(pair);
    }
}

bool BothChannels(ChannelIndex master, ChannelIndex slave) { return IsEngineChannel(master) && IsEngineChannel(slave); }

}  // namespace

int MeasureTwoSourceItem(MeasureEngine& engine, ChannelIndex master, ChannelIndex slave, int id)
{
    if (!IsTwoSourceItem(id))
        return 0;
    if (!BothChannels(master, slave)) {
        InvalidateMeasureItem(engine, master, id);
        return -1;
    }
    const Pair pair{engine.Of(master), engine.Of(slave), master == ChannelIndex::kMath || slave == ChannelIndex::kMath};
    const std::optional<float> value = Compute(engine, pair, id);
    if (!value) {
        InvalidateMeasureItem(engine, master, id);
        return -1;
    }
    WriteItem(engine, master, id, *value);
    return 0;
}

int MeasureTwoSource(MeasureEngine& engine, ChannelIndex master, ChannelIndex slave)
{
    // If Max or Min is invalid on either channel, no edges are read and the master's slots are
    // invalidated, so no delay or phase from an earlier run remains.
    const bool ready = BothChannels(master, slave) && ValidInUse(engine, master, item::kMax) &&
                       ValidInUse(engine, master, item::kMin) && ValidInUse(engine, slave, item::kMax) &&
                       ValidInUse(engine, slave, item::kMin);
    if (!ready) {
        for (const uint16_t id : TwoSourceItems)
            InvalidateMeasureItem(engine, master, id);
        return -1;
    }
    int result = 0;
    for (const uint16_t id : TwoSourceItems)
        result = MeasureTwoSourceItem(engine, master, slave, id);
    return result;
}
