#pragma once
// How fresh each channel's query bank is. A timed fetch leaves a record of when it wrote a bank
// and what it computed there; a query answers from the bank only while the record of its own
// first source is young enough and covers what it reads. One clock shared by all sources would
// answer a second source from minutes-old results, or from a slot the last fetch emptied.

#include <array>
#include <cstdint>
#include <optional>

#include "measure/engine/measure_vocabulary.h"

inline constexpr int64_t kQueryFreshMs = 500;

// What a run computed in a bank, or what a query reads from it: the single-source items, and
// perhaps one two-source item (or all of them) against one slave.
struct QueryBankContent {
    static constexpr int kNone = -1;
    static constexpr int kAll = item::kCount;

    int twoSourceItem = kNone;
    ChannelIndex slave = ChannelIndex::kCh1;

    static constexpr QueryBankContent Singles() { return {}; }
    static constexpr QueryBankContent Pair(int id, ChannelIndex slave) { return {id, slave}; }
    static constexpr QueryBankContent AllPairs(ChannelIndex slave) { return {kAll, slave}; }

    // True when this content holds everything `need` reads.
    bool Covers(const QueryBankContent& need) const;
};

class MeasureQueryCache {
public:
    // Milliseconds since the last timed run wrote the bank; none without a record.
    std::optional<int64_t> Age(ChannelIndex ch, int64_t nowMs) const;
    bool Fresh(ChannelIndex ch, const QueryBankContent& need, int64_t nowMs) const;
    void Record(ChannelIndex ch, const QueryBankContent& wrote, int64_t nowMs);
    void Drop(ChannelIndex ch);

private:
    struct Entry {
        bool valid = false;
        int64_t timeMs = 0;
        QueryBankContent content;
    };
    std::array<Entry, kEngineChannels> entries_{};
};
