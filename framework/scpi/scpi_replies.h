#pragma once
// Replies kept per request: a transport that posted a line waits for that request only, until
// it has finished, so no client is ever sent an answer meant for another one, and none is
// lost because the instrument was busy.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class Clock;

// A reply of this many bytes or more is refused.
inline constexpr uint32_t kScpiReplyLimit = 0x200000;
inline constexpr uint32_t kScpiReplyChunkBytes = 512;

// The text, one trailing blank dropped, then CR LF. Nothing when it would reach the limit.
std::optional<std::vector<uint8_t>> FormatTextReply(std::string_view text);
// '#', the number of length digits, the length, the data, CR LF. Nothing past the limit.
std::optional<std::vector<uint8_t>> FormatBlockReply(std::span<const uint8_t> data);

// How a transport's wait for its request ended.
enum class ScpiWait {
    Reply,     // the reply is there
    NoReply,   // the request finished without one: unknown, a setter, refused
    TimedOut,  // still running when the wait gave up
};

class ScpiReplyStore {
public:
    // A transport may wait for this request's reply; anything stored for another id is dropped.
    void Open(int requestId);
    // Keeps the reply for an open request; a later reply replaces one nobody has taken.
    void Store(int requestId, std::vector<uint8_t> reply);

    // Nothing more will come for the request: its job ran, or no job was made for it.
    void Finish(int requestId);

    bool IsReady(int requestId) const;
    // Returns once the request has finished, or when `timeoutMs` passed on the clock first.
    ScpiWait WaitFinished(int requestId, Clock& clock, int64_t timeoutMs);
    uint32_t Length(int requestId) const;
    // Chunk i of the reply, which stays in place until Release; null past its end.
    const uint8_t* Chunk(int requestId, uint32_t i);
    // The transport is done with the request: it sent the reply or stopped waiting.
    void Release(int requestId);

private:
    struct Entry {
        std::optional<std::vector<uint8_t>> reply;
        bool taken = false;     // the transport reads it in place
        bool finished = false;  // no reply can come any more
    };

    mutable std::mutex mutex_;  // guards entries_
    std::condition_variable stored_;
    std::map<int, Entry> entries_;
};
