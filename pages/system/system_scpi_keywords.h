#pragma once
// The parameter keywords of the SYSTEM commands.

#include "framework/scpi/scpi_match.h"

// "CHANnel#:SCALe": 0 one step up, 1 one step down.
inline constexpr ScpiKeywordRow kScaleDirectionKeywords[] = {
    {"UP", 0}, {"DOWN", 1}, {"", 0},
};

// The volts/div texts and their steps of the volts/div table; matched so that a plain number
// such as "2" names no row.
inline constexpr ScpiKeywordRow VoltsDivKeywords[] = {
    {"1mV", 3},          {"2mV", 4},          {"5mV", 5},          {"10mV", 6},
    {"20mV", 7},         {"50mV", 8},         {"100mV", 9},        {"200mV", 10},
    {"500mV", 11},       {"1V", 12},          {"2V", 13},          {"5V", 14},
    {"10V", 15},         {"20V", 16},         {"50V", 17},         {"100V", 18},
    {"200V", 19},        {"500V", 20},        {"1KV", 21},         {"2KV", 22},
    {"5KV", 23},         {"10KV", 24},        {"20KV", 25},        {"50KV", 26},
    {"100KV", 27},       {"200KV", 28},       {"500KV", 29},       {"LEV1000KV", 30},
    {"LEV2000KV", 31},   {"LEV5000KV", 32},   {"LEV10000KV", 33},  {"LEV20000KV", 34},
    {"LEV50000KV", 35},  {"LEV100000KV", 36}, {"LEV200000KV", 37}, {"LEV500000KV", 38},
    {"", 0},
};
