#pragma once
// FPGA polls pause in steps finer than the clock's millisecond: the pauses add up and the
// clock sleeps whole milliseconds as they fill, so 5000 polls of 500 us take 2.5 s.

#include <cstdint>

#include "platform/clock.h"

class PollPacer {
public:
    PollPacer(Clock& clock, int64_t pauseMicroseconds) : clock_(clock), pauseUs_(pauseMicroseconds) {}

    void Pause()
    {
        owedUs_ += pauseUs_;
        if (owedUs_ >= 1000) {
            clock_.SleepFor(owedUs_ / 1000);
            owedUs_ %= 1000;
        }
    }

private:
    Clock& clock_;
    const int64_t pauseUs_;
    int64_t owedUs_ = 0;
};
