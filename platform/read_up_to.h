#pragma once
// Reading a descriptor until a buffer is full: one read may return fewer bytes than asked, or
// be cut short by a signal, long before the file ends.

#include <cstddef>
#include <cstdint>
#include <span>

// Reads until `size` bytes are in, the file ends or a read fails; the count read.
size_t ReadUpTo(int fd, void* buffer, size_t size);

inline size_t ReadUpTo(int fd, std::span<uint8_t> buffer) { return ReadUpTo(fd, buffer.data(), buffer.size()); }
inline size_t ReadUpTo(int fd, std::span<char> buffer) { return ReadUpTo(fd, buffer.data(), buffer.size()); }
