#pragma once
// The ranges of the trigger time values and the rule that keeps the two "When" limits apart.

struct TimeLimits {
    double minimum;
    double maximum;
    double step;
};

// The range a time value of the type keeps after a change; `hold` picks Setup/Hold's hold range.
TimeLimits TypeTimeLimits(int type, bool hold);

struct WhenLimits {
    double lower;
    double upper;
};

// The upper limit at least a gap (2 ns for Pulse, 8 ns otherwise) above the lower; at the
// maximum the pair sits just below it. The lower limit is never pushed down.
WhenLimits KeepLimitsApart(WhenLimits limits, bool pulse, const TimeLimits& range);
