#pragma once
// The queries a message-based transport (USBTMC, VXI-11) posted and has not answered yet,
// oldest first. Their host asks for each answer separately, maybe long after it posted, so
// the engine keeps the replies until the transport releases them here.

#include <cstddef>
#include <deque>
#include <optional>

class scpi;

inline constexpr size_t kMaxPendingQueries = 16;

class PendingQueries {
public:
    explicit PendingQueries(scpi& engine) : engine_(engine) {}
    PendingQueries(const PendingQueries&) = delete;
    PendingQueries& operator=(const PendingQueries&) = delete;
    ~PendingQueries() { AbandonAll(); }

    // One more beyond the limit abandons the oldest.
    void Add(int requestId);
    // The oldest, which the caller now releases once.
    std::optional<int> TakeOldest();
    // Releases every one: the host has gone or started over.
    void AbandonAll();

private:
    scpi& engine_;
    std::deque<int> ids_;  // used by the transport's thread only
};
