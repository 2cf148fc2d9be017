#include "core/fpga/sem_lock.h"

#include <sys/ipc.h>
#include <sys/sem.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr int kDefaultSemKey = 88;
// Owner read and write: without them an unprivileged process cannot take the semaphore.
constexpr int kSemPermissions = 0600;

int KeyFromEnvironment()
{
    const char* text = std::getenv("SCOPE_SEM_KEY");
    if (text == nullptr || *text == '\0')
        return kDefaultSemKey;
    const std::string_view digits(text);
    int key = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), key);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        std::fprintf(stderr, "SemLock: SCOPE_SEM_KEY \"%s\" is not a number; using key %d\n", text, kDefaultSemKey);
        return kDefaultSemKey;
    }
    return key;
}

#if defined(SCOPE_LOCK_SELF_CHECK)
// The semaphores this thread holds, so a second take aborts instead of hanging for ever.
thread_local std::vector<int> heldByThisThread;

void CheckNotHeld(int semid, int key)
{
    if (std::find(heldByThisThread.begin(), heldByThisThread.end(), semid) == heldByThisThread.end())
        return;
    std::fprintf(stderr, "SemLock: this thread already holds the lock (key %d); a second take never returns\n", key);
    std::abort();
}
void NoteTaken(int semid) { heldByThisThread.push_back(semid); }
void NoteGivenBack(int semid)
{
    const auto held = std::find(heldByThisThread.begin(), heldByThisThread.end(), semid);
    if (held != heldByThisThread.end())
        heldByThisThread.erase(held);
}
#else
void CheckNotHeld(int, int) {}
void NoteTaken(int) {}
void NoteGivenBack(int) {}
#endif

// One semop on semaphore 0. SEM_UNDO gives a held lock back when the process ends. A signal
// (the frame-complete SIGIO) must not turn a wait into an unserialised return.
bool Step(int semid, short delta)
{
    sembuf operation{0, delta, SEM_UNDO};
    int result;
    do {
        result = ::semop(semid, &operation, 1);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

void LogFailure(const char* what, int key)
{
    std::fprintf(stderr, "SemLock: %s (key %d): %s\n", what, key, std::strerror(errno));
}

}  // namespace

int SharedLockKey()
{
    static const int key = KeyFromEnvironment();
    return key;
}

SemLock::SemLock(int key) : key_(key) { Attach(); }

int SemLock::Lock()
{
    if (semid_ < 0)
        return 0;
    CheckNotHeld(semid_, key_);
    if (!Step(semid_, -1)) {
        LogFailure("cannot take the lock", key_);
        return 0;
    }
    NoteTaken(semid_);
    return 1;
}

int SemLock::Unlock()
{
    if (semid_ < 0)
        return 0;
    NoteGivenBack(semid_);
    if (!Step(semid_, +1)) {
        LogFailure("cannot give the lock back", key_);
        return 0;
    }
    return 1;
}

int SemLock::Attach()
{
    // Only the process that makes the set starts it free: resetting at every construction
    // would set free a lock another process holds.
    semid_ = ::semget(key_, 1, IPC_CREAT | IPC_EXCL | kSemPermissions);
    if (semid_ >= 0)
        return Reset();
    if (errno == EEXIST)
        semid_ = ::semget(key_, 1, kSemPermissions);
    if (semid_ < 0) {
        LogFailure("cannot obtain the semaphore", key_);
        return 0;
    }
    return 1;
}

int SemLock::Reset()
{
    if (semid_ < 0)
        return 0;
    if (::semctl(semid_, 0, SETVAL, 1) != 0) {
        LogFailure("cannot set the semaphore free", key_);
        return 0;
    }
    return 1;
}
