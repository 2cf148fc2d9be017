/*
 * Follows one SysMutex through lock_guard and try_lock, asking before, during and after each hold
 * whether the calling thread owns it.
 */
#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "core/state/sys_mutex.h"

namespace {

bool HeldByAnotherThread(SysMutex& mutex)
{
    // std::launch::async forces a separate thread, and get() waits for its answer, so the captured
    // reference cannot outlive the mutex.
    return std::async(std::launch::async, [&mutex] { return mutex.HeldByCurrentThread(); }).get();
}

TEST(SysMutex, KnowsItsOwner)
{
    SysMutex mutex;
    EXPECT_FALSE(mutex.HeldByCurrentThread());
    {
        const std::lock_guard lock(mutex);
        EXPECT_TRUE(mutex.HeldByCurrentThread());
        EXPECT_FALSE(HeldByAnotherThread(mutex));
        EXPECT_FALSE(std::async(std::launch::async, [&mutex] { return mutex.try_lock(); }).get());
    }
    EXPECT_FALSE(mutex.HeldByCurrentThread());
    ASSERT_TRUE(mutex.try_lock());
    EXPECT_TRUE(mutex.HeldByCurrentThread());
    mutex.unlock();
    EXPECT_FALSE(mutex.HeldByCurrentThread());
}

}  // namespace
