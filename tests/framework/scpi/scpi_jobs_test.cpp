#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "core/state/sys_mutex.h"
#include "framework/scpi/scpi_jobs.h"

namespace {

class ScpiJobQueueTest : public ::testing::Test {
protected:
    void SetUp() override { worker_ = std::thread([this] { queue_.RunWorker(); }); }
    void TearDown() override
    {
        queue_.Close();
        worker_.join();
    }

    ScpiJob Job(int id, std::function<void()> run) { return {{nullptr, nullptr, id, 0}, std::move(run)}; }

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
            ran.push_back(job ? job->requestId : -id);
        }));
    }
    queue_.WaitUntilIdle();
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
    firstRunning.get_future().wait();
    for (int id = 2; id <= 4; ++id)
        queue_.Post(Job(id, [&] { ++done; }));

    auto fourthWaiting = std::async(std::launch::async, [&] { queue_.Post(Job(5, [&] { ++done; })); });
    EXPECT_EQ(fourthWaiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    release.set_value();
    EXPECT_EQ(fourthWaiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    queue_.WaitUntilIdle();
    EXPECT_EQ(done, 5);
}

TEST_F(ScpiJobQueueTest, IdleWaitsForTheRunningJob)
{
    std::atomic<bool> finished{false};
    queue_.Post(Job(1, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished = true;
    }));
    queue_.WaitUntilIdle();
    EXPECT_TRUE(finished);
}

}  // namespace
