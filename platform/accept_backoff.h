#pragma once
// One rule for every listener whose accept failed: a call broken by a signal or a client
// that gave up before it was taken is retried at once; anything else, above all a process
// out of descriptors, is said once on the console and retried every 100 ms, so the accept
// thread never burns a core while it waits for a descriptor to be freed.

#include <cstdint>
#include <string>

class Clock;

inline constexpr int64_t kAcceptRetryMs = 100;

class AcceptBackoff {
public:
    // `listener` names the listener in the console line.
    AcceptBackoff(Clock& clock, std::string listener) : clock_(clock), listener_(std::move(listener)) {}

    // After a failed accept with this errno; returns when the next accept may be tried.
    void Failed(int error);
    // After an accept that worked: the next failure is said again.
    void Succeeded() { reported_ = false; }

private:
    Clock& clock_;
    const std::string listener_;
    bool reported_ = false;  // used by the accept thread only
};
