#pragma once
// Durations are measured on one monotonic clock; the manual clock lets tests (and the
// virtual FPGA that observes it) run poll loops in simulated time.

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic time line; only differences are meaningful.
    virtual int64_t NowMs() const = 0;
    virtual void SleepFor(int64_t milliseconds) = 0;
};

class MonotonicClock final : public Clock {
public:
    int64_t NowMs() const override;
    void SleepFor(int64_t milliseconds) override;
};

// Time moves only when somebody sleeps on it or advances it; observers see every step.
class ManualClock final : public Clock {
public:
    using Observer = std::function<void(int64_t nowMs)>;

    explicit ManualClock(int64_t startMs = 0) : now_(startMs) {}

    int64_t NowMs() const override;
    void SleepFor(int64_t milliseconds) override;
    void Advance(int64_t milliseconds);
    void AddObserver(Observer observer);

private:
    mutable std::mutex mutex_;  // guards now_ and observers_
    int64_t now_;
    std::vector<Observer> observers_;
};

// The process's monotonic clock in milliseconds, for code that has no Clock handed to it.
int64_t MonotonicMilliseconds();
