/*
 * Hands jobs from posting threads to a worker through a bounded queue, and lets code inside a job
 * find the request it answers. The worker takes the front job, makes its context the thread's
 * current one and runs it under _SysMutex. Both waits share one condition variable, which is why
 * changes notify all waiters.
 */
#include "framework/scpi/scpi_jobs.h"

#include "core/state/sys_mutex.h"
#include "framework/scpi/scpi_replies.h"

namespace {

thread_local const ScpiJobContext* currentJob = nullptr;

}  // namespace

const ScpiJobContext* CurrentScpiJob() { return currentJob; }

// Keeps the address only, so the context must outlive the scope.
ScopedScpiJob::ScopedScpiJob(const ScpiJobContext& context) : previous_(currentJob) { currentJob = &context; }

ScopedScpiJob::~ScopedScpiJob() { currentJob = previous_; }

void ScpiJobQueue::Post(ScpiJob job)
{
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return closed_ || jobs_.size() < kScpiMaxWaitingJobs; });
        if (closed_)
            return;
        jobs_.push_back(std::move(job));
    }
    // Outside the lock, so the woken worker does not at once block on it again.
    changed_.notify_all();
}

void ScpiJobQueue::RunWorker()
{
    for (;;) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return closed_ || !jobs_.empty(); });
        // Checked before the queue, so jobs still waiting at Close are not run.
        if (closed_)
            return;
        ScpiJob job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        changed_.notify_all();
        {
            // This inner scope ends before Finish, which therefore runs without _SysMutex.
            const ScopedScpiJob scope(job.context);
            const std::lock_guard sysLock(_SysMutex());
            job.run();
        }
        if (job.context.replies)
            job.context.replies->Finish(job.context.requestId);
    }
}

void ScpiJobQueue::Close()
{
    const std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}
