#pragma once
// The constant tables of auto set-up: the wanted volts per division to a volts/div index, the
// trigger channel's frequency to a time/div index, the trace positions by layout and the
// settle time after a change.

#include <array>
#include <cstdint>

#include "core/state/volts_codes.h"

namespace auto_setup {

// Volts/div index of the first step whose limit the wanted volts per division does not pass.
struct ScaleStep {
    float upTo;  // compared in float, the precision the context keeps spans in
    int16_t index;
};
inline constexpr std::array<ScaleStep, 13> kScaleLadder{{
    {0.001f, 3}, {0.002f, 4}, {0.005f, 5}, {0.01f, 6}, {0.02f, 7}, {0.05f, 8}, {0.1f, 9},
    {0.2f, 10},  {0.5f, 11},  {1.0f, 12},  {2.0f, 13}, {5.0f, 14}, {10.0f, 15},
}};
inline constexpr int16_t kScaleAboveLadder = 16;

// Time/div index of the first step whose limit the frequency (whole hertz) does not pass.
struct TimebaseStep {
    int64_t upToHz;
    int16_t index;
};
inline constexpr std::array<TimebaseStep, 21> kTimebaseByFrequency{{
    {20, 25},         {40, 24},         {100, 23},        {200, 22},         {400, 21},
    {1'050, 20},      {2'000, 19},      {4'000, 18},      {10'000, 17},      {20'000, 16},
    {40'000, 15},     {100'000, 14},    {200'000, 13},    {400'000, 12},     {1'000'000, 11},
    {2'000'000, 10},  {4'000'000, 9},   {10'000'000, 8},  {20'000'000, 7},   {40'000'000, 6},
    {50'000'000, 5},
}};
inline constexpr int16_t kTimebaseAboveTable = 4;
inline constexpr int16_t kTimebaseWithoutFrequency = 12;

// Positions of CH1 and CH2 and the divisions a signal should span, by how the traces share
// the screen.
struct TraceLayout {
    float targetDiv;
    std::array<int16_t, 2> positions;
};
inline constexpr TraceLayout kOneTrace{7.5f, {kCentrePosition, kCentrePosition}};
inline constexpr TraceLayout kTwoTraces{4.0f, {177, 77}};
// The four-trace layout of MultiScope without split screen: rows 202, 152, 102 and 52, the
// first two taken by CH1 and CH2.
inline constexpr TraceLayout kFourTraces{2.0f, {202, 152}};

// The pause after a change: slow signals need a longer one before a frame shows them.
inline constexpr double kFastSettleFromHz = 25.0;
inline constexpr uint32_t kFastSettleUs = 10'000;
inline constexpr uint32_t kSlowSettleUs = 150'000;

int16_t ScaleIndexFor(double voltsPerDiv);
// `measured` false when the counter gave no frequency.
int16_t TimebaseIndexFor(double hz, bool measured);
TraceLayout TraceLayoutFor(int shownCount, bool multiScope, bool split);
uint32_t SettleUsFor(double hz);

}  // namespace auto_setup
