/*
 * Judges from a per-channel record whether a query bank is recent and complete enough to answer a
 * query.
 */
#include "measure/scpi/measure_query_cache.h"

bool QueryBankContent::Covers(const QueryBankContent& need) const
{
    if (need.twoSourceItem == kNone)
        return true;
    if (twoSourceItem == kNone || slave != need.slave)
        return false;
    // A record of all pairs serves any item, but against its own slave alone.
    return twoSourceItem == kAll || twoSourceItem == need.twoSourceItem;
}

std::optional<int64_t> MeasureQueryCache::Age(ChannelIndex ch, int64_t nowMs) const
{
    if (!IsEngineChannel(ch) || !entries_[Slot(ch)].valid)
        return std::nullopt;
    return nowMs - entries_[Slot(ch)].timeMs;
}

bool MeasureQueryCache::Fresh(ChannelIndex ch, const QueryBankContent& need, int64_t nowMs) const
{
    const std::optional<int64_t> age = Age(ch, nowMs);
    // An age of exactly 500 ms still passes; a negative one, from a clock behind the record, does
    // not.
    return age && *age >= 0 && *age <= kQueryFreshMs && entries_[Slot(ch)].content.Covers(need);
}

void MeasureQueryCache::Record(ChannelIndex ch, const QueryBankContent& wrote, int64_t nowMs)
{
    // The whole entry is replaced, so a later singles run forgets an earlier pair.
    if (IsEngineChannel(ch))
        entries_[Slot(ch)] = {true, nowMs, wrote};
}

void MeasureQueryCache::Drop(ChannelIndex ch)
{
    if (IsEngineChannel(ch))
        entries_[Slot(ch)] = {};
}
