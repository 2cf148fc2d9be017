#pragma once
// The background threads run for the life of the process and are never joined.

#include <pthread.h>

#include <thread>
#include <utility>

// `name` is at most 15 characters, as the kernel keeps it.
template <typename Body>
void StartDetachedThread(const char* name, Body body)
{
    std::thread([name, body = std::move(body)]() mutable {
        ::pthread_setname_np(::pthread_self(), name);
        body();
    }).detach();
}
