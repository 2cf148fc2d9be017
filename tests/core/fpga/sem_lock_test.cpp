/*
 * Checks SemLock against real System V semaphores: two objects built on one key must meet in one
 * set, and its count reads 1 when the lock is free and 0 while it is held. The tests take their
 * key from the fixture and read the kernel's counters through semctl, so the class's return values
 * are not the only evidence. Threads, a forked child and a death test supply the competing
 * holders.
 */
#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/fpga/sem_lock.h"
#include "support/private_sem_key.h"

namespace {

int SemValue(int semid) { return ::semctl(semid, 0, GETVAL); }

// Waits (at most 5 s) until a thread sleeps in semop on the semaphore.
bool WaitForWaiter(int semid)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // GETNCNT counts the threads blocked until the value rises. A failed call gives -1, which also
    // keeps the loop going until the deadline.
    while (::semctl(semid, 0, GETNCNT) < 1) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class SemLockTest : public ::testing::Test {
protected:
    PrivateSemKey key_;
};

TEST_F(SemLockTest, TwoInstancesExcludeEachOtherAcrossThreads)
{
    ASSERT_NE(key_.Key(), -1);
    SemLock first(key_.Key());
    SemLock second(key_.Key());
    ASSERT_GE(first.SemId(), 0);
    EXPECT_EQ(first.SemId(), second.SemId());

    ASSERT_EQ(first.Lock(), 1);
    std::atomic<bool> taken{false};
    std::thread other([&] {
        second.Lock();
        taken = true;
        second.Unlock();
    });
    // Without this wait, taken could be false just because the other thread had not started yet.
    EXPECT_TRUE(WaitForWaiter(first.SemId()));
    EXPECT_FALSE(taken.load());
    EXPECT_EQ(first.Unlock(), 1);
    other.join();
    EXPECT_TRUE(taken.load());
    EXPECT_EQ(SemValue(first.SemId()), 1);
}

TEST_F(SemLockTest, SemaphoreIsOwnerReadWriteOnly)
{
    SemLock lock(key_.Key());
    semid_ds status{};
    ASSERT_EQ(::semctl(lock.SemId(), 0, IPC_STAT, &status), 0);
    EXPECT_EQ(status.sem_perm.mode & 0777, 0600u);
}

TEST_F(SemLockTest, LaterInstanceAttachesWithoutFreeingAHeldLock)
{
    SemLock holder(key_.Key());
    ASSERT_EQ(holder.Lock(), 1);
    SemLock later(key_.Key());
    EXPECT_EQ(later.SemId(), holder.SemId());
    EXPECT_EQ(SemValue(holder.SemId()), 0);
    holder.Unlock();
}

TEST_F(SemLockTest, LockOnAVanishedSemaphoreFailsWithoutBlocking)
{
    SemLock lock(key_.Key());
    // The object keeps the id of a set that is now gone, so its next operation gets an error
    // instead of sleeping.
    ASSERT_EQ(::semctl(lock.SemId(), 0, IPC_RMID), 0);
    EXPECT_EQ(lock.Lock(), 0);
    EXPECT_EQ(lock.Unlock(), 0);
}

TEST_F(SemLockTest, ProcessEndingWhileHoldingGivesTheLockBack)
{
    SemLock lock(key_.Key());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // _exit runs no destructors, so the child ends without any unlocking of its own.
        SemLock inChild(key_.Key());
        ::_exit(inChild.Lock() == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(SemValue(lock.SemId()), 1);
}

TEST_F(SemLockTest, SecondTakeByTheHoldingThreadAborts)
{
    // The default forking death test keeps this fixture's key in the child, so the set it
    // uses is the one removed at the end.
    SemLock first(key_.Key());
    SemLock second(key_.Key());
    EXPECT_DEATH(
        {
            first.Lock();
            second.Lock();
        },
        "already holds the lock");
    // The locking happened in the forked child, whose death must leave the shared count at 1.
    EXPECT_EQ(SemValue(first.SemId()), 1);
}

}  // namespace
