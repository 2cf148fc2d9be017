#pragma once
// Waits for the main loop's progress. A caller that holds _SysMutex (an SCPI job) gives it up
// while it waits, so the main loop can run its passes, and has it again on return; a caller
// that does not hold it just waits. Fixed hardware settle times do not need this.

#include <cstdint>
#include <functional>

class Clock;

// True once `ready` holds, false when `timeoutMs` passed on the clock first. `ready` is
// asked with the caller's own locking, so it may read state that _SysMutex guards.
bool WaitWithoutSysMutex(Clock& clock, const std::function<bool()>& ready, int64_t timeoutMs);

// Sleeps `durationMs` on the clock.
void WaitWithoutSysMutex(Clock& clock, int64_t durationMs);

// Runs a blocking wait of a device (the display's vsync) without holding _SysMutex.
void WaitWithoutSysMutex(const std::function<void()>& blockingWait);
