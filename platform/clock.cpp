/*
 * Provides a real clock that blocks the thread while sleeping, and a manual one where sleeping
 * moves the time at once and tells the observers.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

int64_t MonotonicMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t MonotonicClock::NowMs() const { return MonotonicMilliseconds(); }

void MonotonicClock::SleepFor(int64_t milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int64_t ManualClock::NowMs() const
{
    std::lock_guard lock(mutex_);
    return now_;
}

// Returns without waiting: at 100, sleeping 50 leaves the clock at 150.
void ManualClock::SleepFor(int64_t milliseconds) { Advance(milliseconds); }

// Zero or a negative step leaves the time alone, but the observers are still called.
void ManualClock::Advance(int64_t milliseconds)
{
    std::vector<Observer> observers;
    int64_t now;
    {
        std::lock_guard lock(mutex_);
        if (milliseconds > 0)
            now_ += milliseconds;
        now = now_;
        // Working on a copy lets an observer add another during the calls; the new one first hears
        // of the next step.
        observers = observers_;
    }
    // Called outside the lock so an observer may read the clock.
    for (const auto& observer : observers)
        observer(now);
}

void ManualClock::AddObserver(Observer observer)
{
    std::lock_guard lock(mutex_);
    observers_.push_back(std::move(observer));
}
