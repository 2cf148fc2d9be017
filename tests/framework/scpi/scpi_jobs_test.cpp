/*
 * Runs jobs through the queue on a real worker thread and checks their order, the lock and request
 * they see, the blocking of a full queue, and how a finished job ends the wait for its reply. Each
 * test starts with the worker running and ends by closing the queue and joining it. The test body
 * and the jobs meet through promises, futures and atomics.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "core/state/sys_mutex.h"
#include "framework/scpi/scpi_jobs.h"
#include "framework/scpi/scpi_replies.h"
#include "platform/clock.h"

namespace {

class ScpiJobQueueTest : public ::testing::Test {
protected:
    void SetUp() override { worker_ = std::thread([this] { queue_.RunWorker(); }); }
    void TearDown() override
    {
        // Closing comes first: join waits for RunWorker to return, and the worker would otherwise
        // stay waiting for jobs.
        queue_.Close();
        worker_.join();
    }

    ScpiJob Job(int id, std::function<void()> run) { return {{nullptr, nullptr, id, 0}, std::move(run)}; }

    // Returns once every job posted before has run.
    void Drain()
    {
        // Works because jobs run in posting order on one worker: when this last job sets the
        // promise, the earlier ones are done.
        std::promise<void> reached;
        queue_.Post(Job(0, [&] { reached.set_value(); }));
        reached.get_future().wait();
    }

    ScpiJobQueue queue_;
    std::thread worker_;
};

TEST_F(ScpiJobQueueTest, RunsJobsInOrderHoldingSysMutexAndKnowingTheirRequest)
{
    std::mutex mutex;
    std::vector<int> ran;
    std::atomic<bool> allHeld{true};
    for (int id = 1; id <= 8; ++id) {
        queue_.Post(Job(id, [&, id] {
            allHeld = allHeld && _SysMutex().HeldByCurrentThread();
            const ScpiJobContext* job = CurrentScpiJob();
            const std::lock_guard lock(mutex);
            // A job that finds no context records its negated id, so the comparison fails and
            // shows which one it was.
            ran.push_back(job ? job->requestId : -id);
        }));
    }
    Drain();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(allHeld);
    EXPECT_EQ(CurrentScpiJob(), nullptr);
    EXPECT_FALSE(_SysMutex().HeldByCurrentThread());
}

TEST_F(ScpiJobQueueTest, PostingBlocksWhileThreeJobsWait)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> firstRunning;
    std::atomic<int> done{0};
    queue_.Post(Job(1, [&] {
        firstRunning.set_value();
        released.wait();
        ++done;
    }));
    // Job 1 must have left the queue before more are posted. Otherwise it would take one of the
    // three waiting places and posting job 4 would block the test itself.
    firstRunning.get_future().wait();
    for (int id = 2; id <= 4; ++id)
        queue_.Post(Job(id, [&] { ++done; }));

    auto fourthWaiting = std::async(std::launch::async, [&] { queue_.Post(Job(5, [&] { ++done; })); });
    // Jobs 2, 3 and 4 fill the queue while job 1 is held, so the post of job 5 is still blocked
    // after 200 ms.
    EXPECT_EQ(fourthWaiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    release.set_value();
    EXPECT_EQ(fourthWaiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    Drain();
    EXPECT_EQ(done, 5);
}

TEST_F(ScpiJobQueueTest, RequestFinishesOnceItsJobHasRunWithOrWithoutAReply)
{
    ScpiReplyStore replies;
    MonotonicClock clock;
    replies.Open(1);
    replies.Open(2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    queue_.Post({{nullptr, &replies, 1, 0}, [&] {
                     released.wait();
                     replies.Store(1, {'o', 'k'});
                 }});
    // This job stores nothing, so its request can only end as NoReply.
    queue_.Post({{nullptr, &replies, 2, 0}, [] {}});
    // A job held up is waited for, however long; the cap is all that ends the wait early.
    EXPECT_EQ(replies.WaitFinished(1, clock, 100), ScpiWait::TimedOut);
    release.set_value();
    EXPECT_EQ(replies.WaitFinished(1, clock, 5000), ScpiWait::Reply);
    EXPECT_EQ(replies.WaitFinished(2, clock, 5000), ScpiWait::NoReply);
}

}  // namespace
