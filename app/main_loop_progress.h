#pragma once
// What "*OPC?" waits for beyond the SCPI jobs before it: the key presses those jobs handed to
// the main loop (AUTO, RUN, STOP, the emulated keys) and the passes that acted on them.

#include <cstdint>

class Clock;
class FrontPanel;

class MainLoopProgress {
public:
    // The main loop, under _SysMutex, at the end of every pass.
    void PassEnded() { ++passesEnded_; }

    // Under _SysMutex (the "*OPC?" job): gives it up until the main loop has taken every key
    // posted so far and ended two more passes; the first may be the one that took the last
    // key, still under way while it waits for the FPGA without the mutex. Gives up, saying
    // so, when the main loop is held up for longer than any operation takes.
    void WaitForKeysHandled(const FrontPanel& panel, Clock& clock) const;

private:
    uint64_t passesEnded_ = 0;  // guarded by _SysMutex
};
