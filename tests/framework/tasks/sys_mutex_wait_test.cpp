/*
 * Checks what a wait does with _SysMutex: a thread that holds it gives it up for the duration and
 * holds it again on return, while a thread without it leaves it alone. A second thread plays the
 * main loop and can set its flag only under the mutex, so the flag proves the release. The timeout
 * test uses a manual clock and needs no real time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "core/state/sys_mutex.h"
#include "framework/tasks/sys_mutex_wait.h"
#include "platform/clock.h"

namespace {

// Stands in for the main loop: one pass under _SysMutex that makes the waited-for progress.
std::future<void> MainLoopPass(std::atomic<bool>& progressed)
{
    return std::async(std::launch::async, [&progressed] {
        const std::lock_guard lock(_SysMutex());
        progressed = true;
    });
}

TEST(WaitWithoutSysMutex, HolderGivesTheMutexUpWhileWaitingAndHasItBack)
{
    MonotonicClock clock;
    std::atomic<bool> progressed{false};
    // Taken before the pass starts, so the pass cannot make progress until the wait lets the mutex
    // go.
    const std::lock_guard lock(_SysMutex());
    std::future<void> pass = MainLoopPass(progressed);
    EXPECT_TRUE(WaitWithoutSysMutex(clock, [&] { return progressed.load(); }, 5000));
    EXPECT_TRUE(_SysMutex().HeldByCurrentThread());
    pass.wait();
}

TEST(WaitWithoutSysMutex, DurationFormLetsTheMainLoopRun)
{
    MonotonicClock clock;
    std::atomic<bool> progressed{false};
    const std::lock_guard lock(_SysMutex());
    std::future<void> pass = MainLoopPass(progressed);
    WaitWithoutSysMutex(clock, 300);
    EXPECT_TRUE(progressed);
    EXPECT_TRUE(_SysMutex().HeldByCurrentThread());
    pass.wait();
}

TEST(WaitWithoutSysMutex, CallerWithoutTheMutexNeitherReleasesNorTakesIt)
{
    MonotonicClock clock;
    std::promise<void> holding;
    std::promise<void> done;
    std::atomic<bool> stillHeld{false};
    std::thread holder([&] {
        const std::lock_guard lock(_SysMutex());
        holding.set_value();
        done.get_future().wait();
        stillHeld = _SysMutex().HeldByCurrentThread();
    });
    holding.get_future().wait();
    auto waiter = std::async(std::launch::async, [&] {
        WaitWithoutSysMutex(clock, 10);
        return WaitWithoutSysMutex(clock, [] { return false; }, 20);
    });
    // Taking the mutex back at the end would block behind the holder.
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(waiter.get());
    // The holder keeps the mutex until here, so both waits ran with it taken elsewhere.
    done.set_value();
    holder.join();
    EXPECT_TRUE(stillHeld);
}

TEST(WaitWithoutSysMutex, TimesOutOnTheGivenClock)
{
    ManualClock clock(1000);
    int asked = 0;
    // The large count ends the wait, and fails the test, should the clock not advance.
    EXPECT_FALSE(WaitWithoutSysMutex(clock, [&] { return ++asked > 1000000; }, 250));
    EXPECT_EQ(clock.NowMs(), 1250);
    EXPECT_GT(asked, 1);
    // The condition is asked even with no time to wait.
    EXPECT_TRUE(WaitWithoutSysMutex(clock, [] { return true; }, 0));
}

}  // namespace
