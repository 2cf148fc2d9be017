#pragma once
// The one system-wide lock over the FPGA bus and the shared instrument objects: a System V
// semaphore set of one semaphore. Every instance with the same key names the same kernel
// semaphore, so taking any instance excludes all the others, in every thread and process.
// It is not recursive: a thread that takes it twice would block for ever, so debug and test
// builds abort on a second take instead.

// The key every instance uses: SCOPE_SEM_KEY when it holds a number, else 88.
int SharedLockKey();

class SemLock {
public:
    // Attaches to the semaphore of the key, creating it free (value 1) with owner-only
    // permissions when no process has made it yet. Failures are logged; a lock without a
    // semaphore then takes nothing.
    explicit SemLock(int key = SharedLockKey());

    // 1 when taken (blocks while another holder has it), 0 when semop fails.
    int Lock();
    // 1 when given back, 0 when semop fails.
    int Unlock();
    // Looks the semaphore up again; 1 when an identifier was obtained.
    int Attach();
    // Sets the semaphore free whoever holds it; 1 on success.
    int Reset();

    int Key() const { return key_; }
    int SemId() const { return semid_; }

private:
    int key_;
    int semid_ = -1;
};

// Holds a SemLock for one scope. A take that failed is not given back: an extra +1 would
// let two holders in.
class SemLockGuard {
public:
    explicit SemLockGuard(SemLock& lock) : lock_(lock), taken_(lock.Lock() == 1) {}
    ~SemLockGuard()
    {
        if (taken_)
            lock_.Unlock();
    }
    SemLockGuard(const SemLockGuard&) = delete;
    SemLockGuard& operator=(const SemLockGuard&) = delete;

private:
    SemLock& lock_;
    bool taken_;
};
