#pragma once
// Readers that take a path get the fuzz input as a file in a folder of this process's own,
// so parallel fuzz workers never share one; the folder goes when the process ends.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

class FuzzScratch {
public:
    FuzzScratch() { std::filesystem::create_directories(folder_); }
    ~FuzzScratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    FuzzScratch(const FuzzScratch&) = delete;
    FuzzScratch& operator=(const FuzzScratch&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }

    // Writes the input to `name` in the folder and returns its path.
    std::filesystem::path Write(const std::string& name, const uint8_t* data, size_t size) const
    {
        const std::filesystem::path file = folder_ / name;
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        return file;
    }

private:
    std::filesystem::path folder_ =
        std::filesystem::temp_directory_path() / ("scope-fuzz-" + std::to_string(::getpid()));
};

inline const FuzzScratch& Scratch()
{
    static const FuzzScratch scratch;
    return scratch;
}
