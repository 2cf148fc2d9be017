#pragma once
// Reading a descriptor until a buffer is full: one read may return fewer bytes than asked, or
// be cut short by a signal, long before the file ends.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

// Reads until `size` bytes are in, the file ends or a read fails; the count read.
size_t ReadUpTo(int fd, void* buffer, size_t size);

inline size_t ReadUpTo(int fd, std::span<uint8_t> buffer) { return ReadUpTo(fd, buffer.data(), buffer.size()); }
inline size_t ReadUpTo(int fd, std::span<char> buffer) { return ReadUpTo(fd, buffer.data(), buffer.size()); }

// The whole of a file that holds at most `limit` bytes; nothing when it cannot be opened or
// is longer, so a file that never ends (a device, a runaway writer) costs at most limit + 1.
std::optional<std::string> ReadFileUpTo(const std::filesystem::path& file, size_t limit);
