#pragma once
// The SCPI engine's two message queues of a working directory, as ipcs would show them.

#include <sys/ipc.h>
#include <sys/msg.h>

#include <filesystem>
#include <optional>

// ftok of <workDir>/Data/Scpi or Data/Web; -1 when the folder is missing.
inline key_t ScpiQueueKey(const std::filesystem::path& workDir, const char* folder)
{
    return ::ftok((workDir / folder).c_str(), 'S');
}

// The queue's state, or nothing when no queue has that key.
inline std::optional<msqid_ds> ScpiQueueStatus(const std::filesystem::path& workDir, const char* folder)
{
    const key_t key = ScpiQueueKey(workDir, folder);
    const int id = key == -1 ? -1 : ::msgget(key, 0);
    msqid_ds status{};
    if (id < 0 || ::msgctl(id, IPC_STAT, &status) != 0)
        return std::nullopt;
    return status;
}

// Removes both queues of the working directory; an engine reading the command queue ends.
inline void RemoveScpiQueues(const std::filesystem::path& workDir)
{
    for (const char* folder : {"Data/Scpi", "Data/Web"}) {
        const key_t key = ScpiQueueKey(workDir, folder);
        const int id = key == -1 ? -1 : ::msgget(key, 0);
        if (id >= 0)
            ::msgctl(id, IPC_RMID, nullptr);
    }
}
