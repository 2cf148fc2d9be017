#pragma once
// The parameter keywords of the MEASure and DVM commands, each list in the order it is
// matched; the first row a parameter names counts.

#include "framework/scpi/scpi_match.h"

namespace measure_keywords {

// Source options: 0 CH1, 1 CH2, 2 MATH.
inline constexpr ScpiKeywordRow kSourceWithDigits[] = {
    {"CHANnel1", 0}, {"CHANnel2", 1}, {"CHAN1", 0}, {"CHAN2", 1}, {"MATH", 2},
    {"0", 0},        {"1", 1},        {"2", 2},     {"", 0},
};
inline constexpr ScpiKeywordRow kSource[] = {
    {"CHANnel1", 0}, {"CHANnel2", 1}, {"CHAN1", 0}, {"CHAN2", 1}, {"MATH", 2}, {"", 0},
};
inline constexpr const char* kSourceNames[] = {"CHANnel1", "CHANnel2", "MATH"};

inline constexpr int16_t kCycleRange = 0;
inline constexpr ScpiKeywordRow kRange[] = {{"CYCLe", kCycleRange}, {"DISPlay", 1}, {"", 0}};

// The blank keeps a short form such as "SCR" naming the row; replies drop it.
inline constexpr ScpiKeywordRow kWindow[] = {{"SCReen ", 0}, {"CURSor", 1}, {"", 0}};
inline constexpr const char* kWindowNames[] = {"SCReen ", "CURSor"};
inline constexpr int16_t kCursorWindow = 1;

namespace statistic {
inline constexpr int16_t kCurrent = 0;
inline constexpr int16_t kAverage = 1;
inline constexpr int16_t kMinimum = 2;
inline constexpr int16_t kMaximum = 3;
inline constexpr int16_t kDeviation = 4;
}  // namespace statistic
inline constexpr ScpiKeywordRow kStatistic[] = {
    {"CURRent", statistic::kCurrent}, {"AVERages", statistic::kAverage},     {"MINimum", statistic::kMinimum},
    {"MAXimum", statistic::kMaximum}, {"DEViation", statistic::kDeviation}, {"", 0},
};

// The value is the item id, which is not the row's position.
inline constexpr ScpiKeywordRow kItem[] = {
    {"VMAX", 0},       {"VMIN", 1},        {"VTOP", 2},       {"VMIDdle", 6},   {"VBASe", 3},     {"VPP", 5},
    {"VAMPlitude", 4}, {"VAVerage", 7},    {"CYCVAVerage", 8}, {"VRMS", 9},     {"CYCRMS", 10},   {"ACRMS", 11},
    {"AREa", 30},      {"CYCAREa", 31},    {"OVERshoot", 32}, {"PREShoot", 33}, {"PERiod", 12},   {"FREQuency", 13},
    {"RISetime", 14},  {"FALLtime", 15},   {"PWIDth", 18},    {"NWIDth", 19},   {"PDUTy", 28},    {"NDUTy", 29},
    {"PDELay", 16},    {"NDELay", 17},     {"PHASe", 34},     {"FRR", 20},      {"FRF", 21},      {"FFR", 22},
    {"FFF", 23},       {"LRF", 24},        {"LRR", 25},       {"LFR", 26},      {"LFF", 27},      {"PULSes", 35},
    {"", 0},
};

inline constexpr ScpiKeywordRow kDvmSource[] = {
    {"CHANnel1", 0}, {"CHANnel2", 1}, {"CHAN1", 0}, {"CHAN2", 1}, {"", 0},
};
inline constexpr const char* kDvmSourceNames[] = {"CHANnel1", "CHANnel2"};

inline constexpr ScpiKeywordRow kDvmMode[] = {{"DC", 0}, {"DCRMs", 1}, {"ACRMs", 2}, {"", 0}};
inline constexpr const char* kDvmModeNames[] = {"DC", "DCRMs", "ACRMs"};

inline constexpr ScpiKeywordRow kQualifier[] = {
    {"GREaterthan ", 0}, {"LESSthan ", 1}, {"INRange ", 2}, {"OUTRange", 3}, {"", 0},
};
inline constexpr const char* kQualifierNames[] = {"GREaterthan ", "LESSthan ", "INRange ", "OUTRange"};

}  // namespace measure_keywords

// The order of the 36 fields of MEASure:DATA?, as item ids.
inline constexpr int MeasureDataOrder[36] = {0,  1,  2,  6,  3,  5,  4,  7,  8,  9,  10, 30, 31, 32, 33, 12, 13, 14,
                                             15, 18, 19, 28, 29, 16, 17, 34, 20, 21, 22, 23, 24, 25, 26, 27, 35, 11};
