/*
 * Defines the item and statistics name tables and the conversion from the engine's channel index
 * to the source number used elsewhere.
 */
#include "measure/engine/measure_vocabulary.h"

// Row n carries id n, in step with the item constants. The size is fixed by item::kCount, so a
// forgotten row would still compile and leave a last entry with an empty name and id 0.
const std::array<NamedId, item::kCount> MeasureItemTable{{
    {"Max", 0},      {"Min", 1},     {"High", 2},       {"Low", 3},        {"Ampl", 4},     {"Pk-Pk", 5},
    {"Middle", 6},   {"MEAN", 7},    {"CycMean", 8},    {"RMS", 9},        {"CycRMS", 10},  {"ACRMS", 11},
    {"Period", 12},  {"Freq", 13},   {"Rise", 14},      {"Fall", 15},      {"RiseDelay", 16}, {"FallDelay", 17},
    {"Pwidth", 18},  {"Nwidth", 19}, {"FRFR", 20},      {"FRFF", 21},      {"FFFR", 22},    {"FFFF", 23},
    {"FRLF", 24},    {"FRLR", 25},   {"FFLR", 26},      {"FFLF", 27},      {"Pduty", 28},   {"Nduty", 29},
    {"Area", 30},    {"CycArea", 31}, {"OverSht", 32},  {"Persht", 33},    {"Phase", 34},   {"Pulse", 35},
}};

const std::array<NamedId, 6> MeasureStatTable{{
    {"CUR", 0}, {"AVG", 1}, {"MIN", 2}, {"MAX", 3}, {"DEV", 4}, {"NUM", 5},
}};

std::optional<SourceNumber> SourceOf(ChannelIndex ch)
{
    switch (ch) {
    case ChannelIndex::kCh1:
        return SourceNumber::kCh1;
    case ChannelIndex::kCh2:
        return SourceNumber::kCh2;
    case ChannelIndex::kMath:
        return SourceNumber::kMath;
    default:
        return std::nullopt;
    }
}
