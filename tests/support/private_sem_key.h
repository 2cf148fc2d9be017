#pragma once
// A System V key nobody else uses, for tests that make the shared lock's semaphore: the set
// made under it is removed at the end of the test.

#include <sys/ipc.h>
#include <sys/sem.h>

#include <cerrno>

#include "support/temp_dir.h"

class PrivateSemKey {
public:
    PrivateSemKey()
    {
        // ftok of a fresh folder; a project id whose key already names a set is skipped.
        for (int project = 1; project < 256; ++project) {
            const key_t key = ::ftok(dir_.Path().c_str(), project);
            if (key != -1 && ::semget(key, 1, 0) < 0 && errno == ENOENT) {
                key_ = key;
                return;
            }
        }
    }
    ~PrivateSemKey()
    {
        const int semid = key_ == -1 ? -1 : ::semget(key_, 1, 0);
        if (semid >= 0)
            ::semctl(semid, 0, IPC_RMID);
    }
    PrivateSemKey(const PrivateSemKey&) = delete;
    PrivateSemKey& operator=(const PrivateSemKey&) = delete;

    int Key() const { return key_; }

private:
    TempDir dir_;
    key_t key_ = -1;
};
