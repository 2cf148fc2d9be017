/*
 * An id leaves this queue in one of two ways: released in the engine, or handed to the caller, who
 * then owes that release.
 */
#include "remote/pending_queries.h"

#include "framework/scpi/scpi.h"

void PendingQueries::Add(int requestId)
{
    if (ids_.size() == kMaxPendingQueries) {
        engine_.ReleaseReply(ids_.front());
        ids_.pop_front();
    }
    ids_.push_back(requestId);
}

std::optional<int> PendingQueries::TakeOldest()
{
    if (ids_.empty())
        return std::nullopt;
    const int id = ids_.front();
    ids_.pop_front();
    return id;
}

void PendingQueries::AbandonAll()
{
    for (const int id : ids_)
        engine_.ReleaseReply(id);
    ids_.clear();
}
