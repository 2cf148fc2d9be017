#pragma once
// Polls a condition of a process or thread running beside the test, up to a time limit.

#include <chrono>
#include <functional>
#include <thread>

// True as soon as `done` holds; false when it still does not after `timeoutMs`.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs = 20)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return true;
}
