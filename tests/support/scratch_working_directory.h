#pragma once
// Commands that act on the working directory are tested inside a fresh folder, so a wrong
// path shows up as a stray entry there instead of touching the checkout.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "support/temp_dir.h"

class ScratchWorkingDirectory {
public:
    ScratchWorkingDirectory()
    {
        std::error_code ignored;
        previous_ = std::filesystem::current_path(ignored);
        std::filesystem::current_path(dir_.Path(), ignored);
    }
    ~ScratchWorkingDirectory()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    ScratchWorkingDirectory(const ScratchWorkingDirectory&) = delete;
    ScratchWorkingDirectory& operator=(const ScratchWorkingDirectory&) = delete;

    const std::filesystem::path& Path() const { return dir_.Path(); }
    std::filesystem::path Root() const { return dir_.Path() / "simroot"; }

private:
    TempDir dir_;
    std::filesystem::path previous_;
};

// A program that leaves "ran-<name>" in the working directory when anything starts it.
inline void MakeTracingProgram(const std::filesystem::path& program)
{
    // No PATH lookup inside: the shims below may be all there is on PATH.
    std::ofstream(program) << "#!/bin/sh\n: > ran-" << program.filename().string() << "\n";
    ::chmod(program.c_str(), 0755);
}

// "a/b.txt" makes a file, "a/b/" a folder, "a/l -> target" a symbolic link, "a/run*" a
// tracing program; parents are made too.
inline void MakeEntry(std::string_view spec)
{
    namespace fs = std::filesystem;
    const size_t arrow = spec.find(" -> ");
    const std::string name(spec.substr(0, arrow));
    const fs::path path = fs::path(name).lexically_normal();
    const fs::path folder = path.has_filename() ? path.parent_path() : path;
    if (!folder.empty())
        fs::create_directories(folder);
    if (arrow != std::string_view::npos) {
        fs::create_symlink(std::string(spec.substr(arrow + 4)), path);
    } else if (name.ends_with('*')) {
        MakeTracingProgram(name.substr(0, name.size() - 1));
    } else if (!name.ends_with('/')) {
        std::ofstream(path) << "content\n";
    }
}

// While it lives, PATH holds only tracing stand-ins for the named programs, so a command
// that should never reach a shell leaves a trace instead of acting on this machine.
class ProgramShims {
public:
    ProgramShims(const std::filesystem::path& folder, std::initializer_list<std::string_view> programs)
    {
        std::filesystem::create_directories(folder);
        for (const std::string_view program : programs)
            MakeTracingProgram(folder / program);
        const char* path = std::getenv("PATH");
        saved_ = path ? std::optional<std::string>(path) : std::nullopt;
        ::setenv("PATH", folder.c_str(), 1);
    }
    ~ProgramShims()
    {
        if (saved_)
            ::setenv("PATH", saved_->c_str(), 1);
        else
            ::unsetenv("PATH");
    }
    ProgramShims(const ProgramShims&) = delete;
    ProgramShims& operator=(const ProgramShims&) = delete;

private:
    std::optional<std::string> saved_;
};

// Every entry under folder, relative to it; folders end in '/', links are not followed.
inline std::set<std::string> TreeOf(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::set<std::string> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::string name = entry->path().lexically_relative(folder).string();
        if (entry->is_directory() && !entry->is_symlink())
            name += '/';
        entries.insert(name);
    }
    return entries;
}
