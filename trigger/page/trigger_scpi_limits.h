#pragma once
// The numbers of the trigger commands: times with their unit, the edit of the two "When"
// limits, and the edge count. Pure functions of their inputs, so the rules are tested alone.

#include <cstdint>
#include <string_view>

#include "trigger/page/trigger_time_limits.h"

// A decimal number (sign, digits, point, exponent) in seconds; an exact "ns", "us" or "ms"
// after it, blanks allowed before it, scales it. 0 for a text that does not start with a number.
double ReadTriggerSeconds(std::string_view text);

// The value in whole steps, truncated toward zero; `adjusted` adds 0.001 step first. Negative
// values give 0, counts beyond 32 bits the largest count.
double QuantiseTime(double seconds, double step, bool adjusted);

// The step and range of the "When" limits set by command, by trigger type.
TimeLimits ScpiLimitRange(int type);

inline constexpr uint8_t kLimitLower = 0;
inline constexpr uint8_t kLimitUpper = 1;
inline constexpr uint8_t kLimitNone = 255;

struct LimitEdit {
    bool accepted;
    bool stored;
    WhenLimits limits;
};

// A new time t for the lower or upper limit, as `whenSel` and the select byte choose; refused
// when the qualifier does not use the chosen limit.
LimitEdit TrigScpiSetLimitTime(WhenLimits current, int whenSel, uint8_t select, double t, const TimeLimits& range);

// The limit a query answers: true for the upper one.
bool QueryAnswersUpper(int whenSel, uint8_t select);

// The leading digits (at most 9) of an edge count, kept in 1..65535.
int ReadEdgeCount(std::string_view text);
