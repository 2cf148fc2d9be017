#pragma once
// The backlight follower thread: brings the LCD backlight to the level of the system state.

#include <cstdint>

class Backlight;
class Clock;
class SysMutex;
class SysRunState;

class BacklightFollower {
public:
    BacklightFollower(Backlight& backlight, SysRunState& state, SysMutex& mutex)
        : backlight_(backlight), state_(state), mutex_(mutex)
    {
    }

    // The level the backlight already shows, written by someone else before the thread starts.
    void NoteShown(int16_t level) { lastWritten_ = level; }
    // Writes the state's level when it differs from the last one written.
    void Step();
    // The thread body: a step every 600 ms, for ever.
    [[noreturn]] void Run(Clock& clock);

private:
    Backlight& backlight_;
    SysRunState& state_;
    SysMutex& mutex_;
    int16_t lastWritten_ = 0;  // the thread's alone
};
