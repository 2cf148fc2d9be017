#pragma once
// Time of day in milliseconds. Durations belong to the monotonic Clock (platform/clock.h);
// this clock is for time stamps.

#include <cstdint>
#include <string>

// Milliseconds since the epoch on the system clock.
int64_t NowMilliseconds();

// A named time stamp for rough timing while debugging: stamped when built, stamped again and
// the name released when stopped. Owned by one thread.
struct NamedTimer {
    explicit NamedTimer(std::string timerName);
    void Stop();

    std::string name;
    int64_t startMs;
    int64_t endMs = 0;
};
