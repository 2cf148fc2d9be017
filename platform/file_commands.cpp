#include "platform/file_commands.h"

#include <array>
#include <vector>

#include "platform/board_path.h"
#include "platform/command_runner.h"

namespace fs = std::filesystem;

namespace {

enum class FileOperation {
    RemoveMatchingFiles,  // rm: regular files only; nothing matched is an error
    RemoveMatchingTrees,  // rm -rf: anything, recursively; nothing matched is fine
    MakeDirectories,      // mkdir -p
};

struct FileCommand {
    std::string_view text;
    FileOperation operation;
    std::string_view path;
    std::string_view pattern;  // shell glob for the names inside path; empty for mkdir
};

constexpr std::array kFileCommands{
    FileCommand{"rm Data/Storage/Set/*.dat", FileOperation::RemoveMatchingFiles, "Data/Storage/Set", "*.dat"},
    FileCommand{"rm Data/Storage/Wave/*.wav", FileOperation::RemoveMatchingFiles, "Data/Storage/Wave", "*.wav"},
    FileCommand{"rm -rf ./Data/Storage/*", FileOperation::RemoveMatchingTrees, "./Data/Storage", "*"},
    FileCommand{"mkdir -p Data/Scpi", FileOperation::MakeDirectories, "Data/Scpi", ""},
    FileCommand{"mkdir -p Data/Web", FileOperation::MakeDirectories, "Data/Web", ""},
    FileCommand{"mkdir -p /udisk/Storage/Decode", FileOperation::MakeDirectories, "/udisk/Storage/Decode", ""},
};

// '*' is the only wildcard the commands use. Like the shell, a wildcard never matches a
// leading dot, so hidden entries survive.
bool GlobMatches(std::string_view name, std::string_view pattern)
{
    if (!name.empty() && name.front() == '.' && (pattern.empty() || pattern.front() != '.'))
        return false;
    size_t nameAt = 0;
    size_t patternAt = 0;
    size_t starAt = std::string_view::npos;
    size_t resumeAt = 0;
    while (nameAt < name.size()) {
        if (patternAt < pattern.size() && pattern[patternAt] == '*') {
            starAt = patternAt++;
            resumeAt = nameAt;
        } else if (patternAt < pattern.size() && pattern[patternAt] == name[nameAt]) {
            ++patternAt;
            ++nameAt;
        } else if (starAt != std::string_view::npos) {
            patternAt = starAt + 1;
            nameAt = ++resumeAt;
        } else {
            return false;
        }
    }
    while (patternAt < pattern.size() && pattern[patternAt] == '*')
        ++patternAt;
    return patternAt == pattern.size();
}

// Names are collected before anything is removed: removing while the folder is read may
// skip entries.
std::vector<fs::path> MatchingEntries(const fs::path& folder, std::string_view pattern, bool regularFilesOnly,
                                      std::error_code& error)
{
    std::vector<fs::path> matches;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (!GlobMatches(entry->path().filename().native(), pattern))
            continue;
        std::error_code typeError;
        if (regularFilesOnly && entry->symlink_status(typeError).type() != fs::file_type::regular)
            continue;
        matches.push_back(entry->path());
    }
    return matches;
}

int RemoveMatchingFiles(const fs::path& folder, std::string_view pattern)
{
    std::error_code error;
    const std::vector<fs::path> files = MatchingEntries(folder, pattern, true, error);
    // The shell hands an unmatched pattern to rm as it stands, and rm finds no such file.
    if (error || files.empty())
        return ExitStatus(1);
    bool failed = false;
    for (const fs::path& file : files) {
        std::error_code removeError;
        failed = !fs::remove(file, removeError) || failed;
    }
    return failed ? ExitStatus(1) : 0;
}

int RemoveMatchingTrees(const fs::path& folder, std::string_view pattern)
{
    std::error_code error;
    const std::vector<fs::path> entries = MatchingEntries(folder, pattern, false, error);
    // rm -f is quiet about what is not there.
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
        return ExitStatus(1);
    bool failed = false;
    for (const fs::path& entry : entries) {
        std::error_code removeError;
        fs::remove_all(entry, removeError);
        failed = failed || removeError;
    }
    return failed ? ExitStatus(1) : 0;
}

int MakeDirectories(const fs::path& folder)
{
    std::error_code error;
    fs::create_directories(folder, error);
    return error ? ExitStatus(1) : 0;
}

}  // namespace

std::optional<int> RunFileCommand(std::string_view command, BoardKind kind, const fs::path& root)
{
    for (const FileCommand& known : kFileCommands) {
        if (known.text != command)
            continue;
        const fs::path folder = BoardPathFor(kind, root, known.path);
        switch (known.operation) {
        case FileOperation::RemoveMatchingFiles:
            return RemoveMatchingFiles(folder, known.pattern);
        case FileOperation::RemoveMatchingTrees:
            return RemoveMatchingTrees(folder, known.pattern);
        case FileOperation::MakeDirectories:
            return MakeDirectories(folder);
        }
    }
    return std::nullopt;
}
