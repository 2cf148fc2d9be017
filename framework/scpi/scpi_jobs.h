#pragma once
// The SCPI job queue and its one worker. The engine's thread posts a job per matched command;
// the worker runs them one after another, each holding _SysMutex, so handlers touch page
// state only under it and never lock it themselves.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

class scpi;
class ScpiReplyStore;

// What a running job answers to. Reply functions called by its handler find it here.
struct ScpiJobContext {
    scpi* engine = nullptr;
    ScpiReplyStore* replies = nullptr;  // where the handler's reply is kept
    int requestId = 0;
    uint32_t setupLength = 0;  // the declared length of the set-up block being loaded
};

// The context of the job the calling thread runs; null outside a job.
const ScpiJobContext* CurrentScpiJob();

// Makes `context` the calling thread's job for one scope.
class ScopedScpiJob {
public:
    explicit ScopedScpiJob(const ScpiJobContext& context);
    ~ScopedScpiJob();
    ScopedScpiJob(const ScopedScpiJob&) = delete;
    ScopedScpiJob& operator=(const ScopedScpiJob&) = delete;

private:
    const ScpiJobContext* previous_;
};

struct ScpiJob {
    ScpiJobContext context;
    std::function<void()> run;
};

inline constexpr size_t kScpiMaxWaitingJobs = 3;

class ScpiJobQueue {
public:
    // Appends the job; blocks while 3 jobs wait, so streamed setters are never dropped.
    void Post(ScpiJob job);
    // The worker's body: runs jobs in posting order until Close; each job's request is
    // finished once it has run, replied or not.
    void RunWorker();
    // Ends RunWorker after the job it is running; later posts are dropped.
    void Close();

private:
    std::mutex mutex_;  // guards jobs_ and closed_
    std::condition_variable changed_;
    std::deque<ScpiJob> jobs_;
    bool closed_ = false;
};
