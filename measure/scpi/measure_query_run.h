#pragma once
// How a measurement query brings the engine's results up to date before it reads them: the
// direct path (the main loop fetches, the query waits 50 ms and measures) or the timed path
// (the query fetches and measures itself unless its bank is fresh).

#include <cstdint>

#include "measure/engine/measure_vocabulary.h"

class MeasureScpiBinding;

enum class QueryRunKind : uint8_t {
    kSingle,  // the single-source items of the first source
    kPair,    // both sources and one two-source item
    kAll,     // MEASure:DATA?: the master, and the slave with all two-source items when it is on
};

struct QuerySpec {
    QueryRunKind kind = QueryRunKind::kSingle;
    int item = 0;
    ChannelIndex first = ChannelIndex::kCh1;
    ChannelIndex second = ChannelIndex::kCh1;
    bool secondOn = false;  // kAll: whether the slave is measured
    bool direct = false;
    bool trace = false;  // the console lines of MEASure:VPP?
};

// Math, and a stopped or scanning acquisition, leave the fetch to the main loop.
bool TakesDirectPath(bool anyMath, int16_t runStatus);

void UpdateQueryResults(MeasureScpiBinding& binding, const QuerySpec& spec);

// The static copies a timed fetch asks for, per input channel.
extern uint8_t MeasureQuerySamples[2][7000];
extern uint8_t MeasureQueryTraces[2][1400];
