/*
 * Lists folders, measures and reads files, and searches byte buffers without keeping any state
 * between calls; results go to the return value or to the caller's list or buffer. Both public
 * listings check their arguments and pass a filter to ListFiles, which walks the folder, stores
 * the accepted names and sorts them on request. A failed listing or read returns -1, whereas 0
 * means that it worked and was empty.
 */
#include "framework/menu/sys_tools.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/unique_fd.h"

std::ptrdiff_t SysTools::FindBytes(std::span<const uint8_t> buffer, std::string_view text)
{
    if (buffer.empty())
        return -1;
    // The cast lets bytes from 0x80 up match even where char is signed. An empty `text` matches at
    // index 0.
    const auto found = std::search(buffer.begin(), buffer.end(), text.begin(), text.end(),
                                   [](uint8_t byte, char c) { return byte == static_cast<uint8_t>(c); });
    return found == buffer.end() ? -1 : found - buffer.begin();
}

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Whether a listing takes an entry, given its name and its path.
using NameFilter = std::function<bool(std::string_view name, const std::string& path)>;

bool EndsWith(std::string_view name, std::string_view end)
{
    return name.size() >= end.size() && name.substr(name.size() - end.size()) == end;
}

int32_t ListFiles(const char* folder, FileNameList& list, int sort, const NameFilter& takes)
{
    // Reset before the folder is opened, so a failure leaves no names from an earlier listing
    // counted.
    list.count = 0;
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder));
    if (!dir)
        return -1;
    bool full = false;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == ".." || name.size() >= static_cast<size_t>(kListedNameBytes))
            continue;
        if (!takes(name, std::string(folder) + "/" + std::string(name)))
            continue;
        // Tested only once a further name has been accepted, so exactly kMaxListedFiles matches
        // still count as complete and can be sorted.
        if (list.count == static_cast<uint32_t>(kMaxListedFiles)) {
            full = true;
            break;
        }
        auto& slot = list.names[list.count++];
        slot.fill('\0');
        std::copy(name.begin(), name.end(), slot.begin());
    }
    if (sort != 0 && !full) {
        std::sort(list.names.begin(), list.names.begin() + list.count,
                  [](const auto& a, const auto& b) { return std::strcmp(a.data(), b.data()) < 0; });
    }
    return static_cast<int32_t>(list.count);
}

}  // namespace

int32_t SysTools::ListFilesByExt(const char* folder, const char* extension, FileNameList& list, int sort)
{
    if (folder == nullptr || extension == nullptr)
        return -1;
    const std::string_view wanted(extension);
    return ListFiles(folder, list, sort, [wanted](std::string_view name, const std::string&) {
        // Exactly four characters are compared, so ".txt" can match but ".c" or ".html" never
        // does.
        return name.size() >= 4 && name.substr(name.size() - 4) == wanted;
    });
}

int32_t SysTools::ListFilesByExts(const char* folder, std::span<const std::string_view> extensions,
                                  FileNameList& list, int sort)
{
    if (folder == nullptr)
        return -1;
    return ListFiles(folder, list, sort, [extensions](std::string_view name, const std::string& path) {
        struct stat info {};
        // The whole path is searched, so the text also counts when it stands in `folder`. An entry
        // whose stat fails is not taken for a folder and is still judged by its ending.
        if (path.find("System Volume Information") != std::string::npos ||
            (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)))
            return false;
        return std::any_of(extensions.begin(), extensions.end(),
                           [name](std::string_view extension) { return EndsWith(name, extension); });
    });
}

int64_t SysTools::FileSize(const char* path)
{
    struct stat info {};
    if (path == nullptr || ::stat(path, &info) != 0)
        return -1;
    return info.st_size;
}

int64_t SysTools::ReadFileExact(const char* path, std::span<uint8_t> buffer)
{
    const UniqueFd fd(path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1);
    size_t done = 0;
    while (fd.IsOpen() && done < buffer.size()) {
        const ssize_t got = ::read(fd.Get(), buffer.data() + done, buffer.size() - done);
        // A read may return fewer bytes than asked, hence the loop. End of file and an error both
        // stop it, and the unfilled buffer then leads to -1.
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    if (!fd.IsOpen() || done < buffer.size()) {
        std::fill(buffer.begin(), buffer.end(), uint8_t{0});
        return -1;
    }
    return static_cast<int64_t>(buffer.size());
}
