#include "core/util/path_helpers.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// ASCII only: the same set as \w in the "C" locale, whatever locale is in force.
bool IsWordCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool PathExists(std::string_view path)
{
    std::error_code error;
    return fs::exists(fs::path(path), error) && !error;
}

bool FileReadable(std::string_view path)
{
    const std::ifstream file{fs::path(path)};
    return file.is_open();
}

bool EnsureDirectory(std::string_view path)
{
    if (PathExists(path))
        return true;
    std::error_code error;
    const bool made = fs::create_directories(fs::path(path), error);
    if (error || !made)
        return false;
    // A USB disk may be pulled right after; the new folders must reach it.
    ::sync();
    return true;
}

void SplitPathDirFile(std::string_view path, std::string& dirOut, std::string& fileOut)
{
    const fs::path asPath(path);
    dirOut = asPath.parent_path().string();
    fileOut = asPath.filename().string();
}

std::string FileNameOf(std::string_view path) { return fs::path(path).filename().string(); }

bool HasExtension(std::string_view path, std::string_view extension)
{
    const size_t dot = path.rfind('.');
    return dot != std::string_view::npos && path.substr(dot) == extension;
}

// A linear scan rather than a backtracking regular expression: the text may be a folder name
// from a USB disk, and nested repetition backtracks exponentially on a long near-miss.
bool IsAbsolutePathText(std::string_view text)
{
    if (text.size() < 2 || text[0] != '/' || !IsWordCharacter(text[1]))
        return false;
    for (size_t i = 2; i < text.size(); ++i) {
        const bool slashAfterWord = text[i] == '/' && text[i - 1] != '/';
        if (!IsWordCharacter(text[i]) && !slashAfterWord)
            return false;
    }
    return true;
}
