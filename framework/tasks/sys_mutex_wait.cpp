/*
 * Lets a thread wait without blocking others on _SysMutex: the mutex is released around each sleep
 * and taken back afterwards.
 */
#include "framework/tasks/sys_mutex_wait.h"

#include <algorithm>

#include "core/state/sys_mutex.h"
#include "platform/clock.h"

namespace {

// The poll step of a wait for a condition; a main-loop pass takes about 10 ms.
constexpr int64_t kPollStepMs = 1;

void SleepReleased(Clock& clock, int64_t milliseconds)
{
    WaitWithoutSysMutex([&] { clock.SleepFor(milliseconds); });
}

}  // namespace

void WaitWithoutSysMutex(const std::function<void()>& blockingWait)
{
    SysMutex& mutex = _SysMutex();
    const bool held = mutex.HeldByCurrentThread();
    // Only a holder may unlock, and the remembered answer decides whether to lock again.
    if (held)
        mutex.unlock();
    blockingWait();
    if (held)
        mutex.lock();
}

bool WaitWithoutSysMutex(Clock& clock, const std::function<bool()>& ready, int64_t timeoutMs)
{
    const int64_t deadline = clock.NowMs() + timeoutMs;
    for (;;) {
        // Asked before the time is checked, so a timeout of 0 still gets one look and the last
        // sleep is followed by another.
        if (ready())
            return true;
        const int64_t left = deadline - clock.NowMs();
        if (left <= 0)
            return false;
        SleepReleased(clock, std::min(left, kPollStepMs));
    }
}

void WaitWithoutSysMutex(Clock& clock, int64_t durationMs) { SleepReleased(clock, durationMs); }
