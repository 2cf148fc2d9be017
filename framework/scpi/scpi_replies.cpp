/*
 * Holds one entry per open request and carries a reply from the job that makes it to the transport
 * that waits for it. A transport opens the id, waits for the finish, reads the reply in chunks and
 * releases the id. The Reply functions work inside a running job: they format the bytes, and
 * Deliver stores them under that job's id. Open has to come before Store and Finish, which ignore
 * an id they don't find. One mutex guards the map of entries.
 */
#include "framework/scpi/scpi_replies.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_jobs.h"
#include "platform/clock.h"

namespace {

constexpr std::string_view kReplyEnd = "\r\n";
// How often a waiter looks at the clock; a finished request wakes it before that.
constexpr int64_t kDeadlinePollMs = 10;

void Append(std::vector<uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

std::optional<std::vector<uint8_t>> FormatTextReply(std::string_view text)
{
    if (text.ends_with(' '))
        text.remove_suffix(1);
    // The terminator counts towards the limit, so the longest text that passes is 2097149 bytes.
    if (text.size() + kReplyEnd.size() >= kScpiReplyLimit)
        return std::nullopt;
    std::vector<uint8_t> reply;
    reply.reserve(text.size() + kReplyEnd.size());
    Append(reply, text);
    Append(reply, kReplyEnd);
    return reply;
}

std::optional<std::vector<uint8_t>> FormatBlockReply(std::span<const uint8_t> data)
{
    const std::string length = std::to_string(data.size());
    // Five bytes "hello" become "#15hello" and CR LF: 2 + 1 + 5 + 2 = 10 bytes.
    const size_t total = 2 + length.size() + data.size() + kReplyEnd.size();
    if (total >= kScpiReplyLimit)
        return std::nullopt;
    std::vector<uint8_t> reply;
    reply.reserve(total);
    Append(reply, "#");
    // The limit keeps the length to seven digits at most, so the count is a single character.
    reply.push_back(static_cast<uint8_t>('0' + length.size()));
    Append(reply, length);
    reply.insert(reply.end(), data.begin(), data.end());
    Append(reply, kReplyEnd);
    return reply;
}

void ScpiReplyStore::Open(int requestId)
{
    const std::lock_guard lock(mutex_);
    // A fresh entry also resets an id used before, so no old reply or finish mark survives.
    entries_[requestId] = Entry{};
}

void ScpiReplyStore::Store(int requestId, std::vector<uint8_t> reply)
{
    const std::lock_guard lock(mutex_);
    const auto entry = entries_.find(requestId);
    // Once Chunk has handed out a pointer, replacing the vector would free the bytes under its
    // reader.
    if (entry == entries_.end() || entry->second.taken)
        return;
    // Waiters wait for the request's end, not for its reply: waking them here would only
    // send them back to sleep.
    entry->second.reply = std::move(reply);
}

bool ScpiReplyStore::IsReady(int requestId) const
{
    const std::lock_guard lock(mutex_);
    const auto entry = entries_.find(requestId);
    return entry != entries_.end() && entry->second.reply;
}

// Has to follow the last Store: a waiter judges by the reply present when it sees the finish.
void ScpiReplyStore::Finish(int requestId)
{
    const std::lock_guard lock(mutex_);
    const auto entry = entries_.find(requestId);
    if (entry == entries_.end())
        return;
    entry->second.finished = true;
    // Under the lock: a waiter that sees the end may release the last use of the store.
    stored_.notify_all();
}

ScpiWait ScpiReplyStore::WaitFinished(int requestId, Clock& clock, int64_t timeoutMs)
{
    const int64_t deadline = clock.NowMs() + timeoutMs;
    std::unique_lock lock(mutex_);
    for (;;) {
        // Looked up again on every pass, because the wait gives up the lock and Release may erase
        // the entry meanwhile.
        const auto entry = entries_.find(requestId);
        if (entry == entries_.end())
            return ScpiWait::NoReply;
        // Tested before the deadline, so a finished request is reported as such even with a
        // timeout of 0.
        if (entry->second.finished)
            return entry->second.reply ? ScpiWait::Reply : ScpiWait::NoReply;
        if (clock.NowMs() >= deadline)
            return ScpiWait::TimedOut;
        // The clock decides when the wait ends; the end of the request wakes the waiter at once.
        stored_.wait_for(lock, std::chrono::milliseconds(kDeadlinePollMs));
    }
}

uint32_t ScpiReplyStore::Length(int requestId) const
{
    const std::lock_guard lock(mutex_);
    const auto entry = entries_.find(requestId);
    if (entry == entries_.end() || !entry->second.reply)
        return 0;
    return static_cast<uint32_t>(entry->second.reply->size());
}

const uint8_t* ScpiReplyStore::Chunk(int requestId, uint32_t i)
{
    const std::lock_guard lock(mutex_);
    const auto entry = entries_.find(requestId);
    if (entry == entries_.end() || !entry->second.reply)
        return nullptr;
    const std::vector<uint8_t>& reply = *entry->second.reply;
    // In a reply of 1030 bytes chunk 2 starts at 1024 and has 6 valid bytes; the caller takes the
    // end from Length. Chunk 3 is null.
    const size_t offset = static_cast<size_t>(i) * kScpiReplyChunkBytes;
    if (offset >= reply.size())
        return nullptr;
    entry->second.taken = true;
    return reply.data() + offset;
}

// Frees the reply, so pointers from Chunk must not be used afterwards.
void ScpiReplyStore::Release(int requestId)
{
    const std::lock_guard lock(mutex_);
    entries_.erase(requestId);
}

int scpi::Deliver(std::optional<std::vector<uint8_t>> reply)
{
    const ScpiJobContext* job = CurrentScpiJob();
    if (!reply || !job || !job->replies)
        return -1;
    // Read before the move empties the vector. The length is returned even when the store drops
    // the reply.
    const int length = static_cast<int>(reply->size());
    job->replies->Store(job->requestId, std::move(*reply));
    return length;
}

int scpi::ReplyText(const char* text, uint32_t sizeHint)
{
    // The hint can only refuse the reply; the length sent comes from the text's NUL.
    if (!text || sizeHint >= kScpiReplyLimit)
        return -1;
    return Deliver(FormatTextReply(text));
}

int scpi::ReplyBlock(const uint8_t* data, uint32_t n)
{
    if (!data || n >= kScpiReplyLimit)
        return -1;
    return Deliver(FormatBlockReply({data, n}));
}

int scpi::ReplyRaw(const uint8_t* data, uint32_t n)
{
    if (!data || n >= kScpiReplyLimit)
        return -1;
    return Deliver(std::vector<uint8_t>(data, data + n));
}

int scpi::ReplyOperationComplete()
{
    const ScpiJobContext* job = CurrentScpiJob();
    if (!job || !job->engine)
        return -1;
    // A flag of 0 is answered with "1", a flag of 1 with "0".
    return ReplyText(std::to_string(1 - job->engine->GetOpcFlag()).c_str());
}

uint32_t scpi::GetSetupLength()
{
    const ScpiJobContext* job = CurrentScpiJob();
    return job ? job->setupLength : 0;
}
