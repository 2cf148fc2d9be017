/*
 * Both functions use one set, SIGTERM and SIGINT; blocking comes first, because sigwait needs
 * signals that stay pending instead of ending the process.
 */
#include "app/stop_signals.h"

#include <csignal>

namespace {

sigset_t StopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

void BlockStopSignals()
{
    const sigset_t set = StopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int WaitForStopSignal()
{
    const sigset_t set = StopSignals();
    int received = 0;
    while (sigwait(&set, &received) != 0) {
    }
    return received;
}
