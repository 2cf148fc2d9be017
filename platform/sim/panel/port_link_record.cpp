/*
 * Records which process made a set of symbolic links, so that links whose owner is gone can be
 * cleared away. The owner is stored with its links in a small text file; RemoveOrphanedLinks reads
 * that back, asks IsRunning about the owner and deletes only what the record names.
 */
#include "platform/sim/panel/port_link_record.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/read_up_to.h"

namespace fs = std::filesystem;

namespace {

// Field 22 of /proc/<pid>/stat; the command name before it may hold spaces and parentheses.
std::optional<uint64_t> StartTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return std::nullopt;
    // The last parenthesis ends the name, even for a name like "a) b".
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(nameEnd + 1));
    constexpr int kFieldsBeforeStart = 19;  // fields 3 to 21
    std::string skipped;
    for (int i = 0; i < kFieldsBeforeStart && fields >> skipped; ++i) {
    }
    uint64_t ticks = 0;
    if (!(fields >> ticks))
        return std::nullopt;
    return ticks;
}

}  // namespace

LinkOwner ThisProcess()
{
    const pid_t pid = ::getpid();
    return {pid, StartTicks(pid).value_or(0)};
}

bool IsRunning(const LinkOwner& owner)
{
    // A reused pid has other start ticks, so it does not pass for the owner; a process that is
    // gone yields no ticks and compares unequal.
    return owner.pid > 0 && StartTicks(owner.pid) == owner.startTicks;
}

bool WritePortLinkRecord(const fs::path& file, const PortLinkRecord& record, std::string& error)
{
    std::string text = std::to_string(record.owner.pid) + ' ' + std::to_string(record.owner.startTicks) + '\n';
    // Reading splits at whitespace, so neither name nor target may contain any.
    for (const auto& [name, target] : record.links)
        text += name + ' ' + target + '\n';
    return WriteFileAtomically(file, text, error);
}

std::optional<PortLinkRecord> ReadPortLinkRecord(const fs::path& file)
{
    const std::optional<std::string> text = ReadFileUpTo(file, kMaxPortLinkRecordBytes);
    if (!text)
        return std::nullopt;
    std::istringstream in(*text);
    PortLinkRecord record;
    std::string line;
    if (!std::getline(in, line) || !(std::istringstream(line) >> record.owner.pid >> record.owner.startTicks))
        return std::nullopt;
    while (std::getline(in, line)) {
        std::string name;
        std::string target;
        // One malformed line rejects the whole record.
        if (!(std::istringstream(line) >> name >> target))
            return std::nullopt;
        record.links.emplace_back(std::move(name), std::move(target));
    }
    return record;
}

void RemoveOrphanedLinks(const fs::path& file, const fs::path& linkFolder)
{
    const std::optional<PortLinkRecord> record = ReadPortLinkRecord(file);
    if (record && IsRunning(record->owner))
        return;
    std::error_code failure;
    if (record) {
        for (const auto& [name, target] : record->links) {
            // The name comes from a file: only a plain name inside the folder is touched.
            if (fs::path(name).filename() != name)
                continue;
            const fs::path link = linkFolder / name;
            // A link that now points elsewhere belongs to someone else and stays.
            if (fs::read_symlink(link, failure) == target)
                fs::remove(link, failure);
        }
    }
    // Reached also when the record could not be read; then the file goes but no link is touched.
    fs::remove(file, failure);
}
