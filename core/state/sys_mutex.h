#pragma once
// The process-wide mutex of the main loop: every main-loop pass and every SCPI job holds it.
// It is not recursive, and it knows its owner so that a wait for the main loop can give it
// up only when the waiting thread really holds it.

#include <atomic>
#include <mutex>
#include <thread>

class SysMutex {
public:
    SysMutex() = default;
    SysMutex(const SysMutex&) = delete;
    SysMutex& operator=(const SysMutex&) = delete;

    // Lower-case names so that std::lock_guard and std::unique_lock take it.
    void lock();
    bool try_lock();
    void unlock();

    bool HeldByCurrentThread() const;

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};  // written only by the holder, under mutex_
};

// The one instance of the process.
SysMutex& _SysMutex();
