/*
 * Polls the state's backlight level and passes changes on, so whoever changes the level need only
 * set the state.
 */
#include "app/backlight_follower.h"

#include <mutex>

#include "core/state/sys_mutex.h"
#include "core/state/sys_run_state.h"
#include "platform/backlight.h"
#include "platform/clock.h"

namespace {
constexpr int64_t kPollMs = 600;
}  // namespace

void BacklightFollower::Step()
{
    int16_t level = 0;
    {
        // The lock covers the read alone, so a slow device write does not hold up other threads.
        const std::lock_guard lock(mutex_);
        level = state_.GetBacklight();
    }
    if (level == lastWritten_)
        return;
    backlight_.WriteLevel(static_cast<uint8_t>(level));
    lastWritten_ = level;
}

void BacklightFollower::Run(Clock& clock)
{
    for (;;) {
        Step();
        clock.SleepFor(kPollMs);
    }
}
