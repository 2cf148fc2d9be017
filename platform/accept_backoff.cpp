/*
 * Sorts accept errors into those that return at once and those that sleep; reported_ silences only
 * the repeated console line, never the sleep itself.
 */
#include "platform/accept_backoff.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"

void AcceptBackoff::Failed(int error)
{
    if (error == EINTR || error == ECONNABORTED)
        return;
    if (!reported_) {
        reported_ = true;
        std::printf("%s: accept failed: %s; trying again every %lld ms\n", listener_.c_str(), std::strerror(error),
                    static_cast<long long>(kAcceptRetryMs));
        std::fflush(stdout);
    }
    clock_.SleepFor(kAcceptRetryMs);
}
