#pragma once
// The record of the port links a running board made under root/dev, with the process that
// made them. After a crash the next start tells its predecessor's stale links, which may by
// now point at another process's terminal, from the links of a harness, which have no record.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A board links three ports; a record far past that was not written by one.
inline constexpr size_t kMaxPortLinkRecordBytes = 4096;

struct LinkOwner {
    pid_t pid = 0;
    uint64_t startTicks = 0;  // the process's start time: a reused pid is another process
};

struct PortLinkRecord {
    LinkOwner owner;
    std::vector<std::pair<std::string, std::string>> links;  // name under root/dev, its target
};

LinkOwner ThisProcess();
bool IsRunning(const LinkOwner& owner);

bool WritePortLinkRecord(const std::filesystem::path& file, const PortLinkRecord& record, std::string& error);
// Nothing when there is no record, it cannot be read or it is longer than a board writes.
std::optional<PortLinkRecord> ReadPortLinkRecord(const std::filesystem::path& file);

// When the record's owner no longer runs: removes its links that still point where it made
// them, then the record. A running owner's links and record stay as they are.
void RemoveOrphanedLinks(const std::filesystem::path& file, const std::filesystem::path& linkFolder);
