/*
 * Ties a memory-mapped region to the lifetime of one object that can be moved but not copied. Map,
 * move assignment and the destructor all release the old region through Reset, and address and
 * length change together, so a null address goes with length 0. Spans from Bytes only borrow the
 * region and dangle once it is unmapped.
 */
#pragma once

#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

// Owns one shared read-write mapping of a file or device; empty means "not mapped".
class MemoryMapping {
public:
    MemoryMapping() = default;
    MemoryMapping(MemoryMapping&& other) noexcept
        : address_(std::exchange(other.address_, nullptr)), length_(std::exchange(other.length_, 0))
    {
    }
    MemoryMapping& operator=(MemoryMapping&& other) noexcept
    {
        // Without this test a self-move would unmap the region and leave the object empty.
        if (this != &other) {
            Reset();
            address_ = std::exchange(other.address_, nullptr);
            length_ = std::exchange(other.length_, 0);
        }
        return *this;
    }
    MemoryMapping(const MemoryMapping&) = delete;
    MemoryMapping& operator=(const MemoryMapping&) = delete;
    ~MemoryMapping() { Reset(); }

    // Replaces any earlier mapping; false (errno set) leaves this empty.
    bool Map(int fd, size_t length, off_t offset = 0)
    {
        Reset();
        if (length == 0) {
            errno = EINVAL;
            return false;
        }
        void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
        // mmap reports failure as MAP_FAILED, which is not null, so it must not reach address_.
        if (address == MAP_FAILED)
            return false;
        address_ = static_cast<uint8_t*>(address);
        length_ = length;
        return true;
    }
    void Reset()
    {
        if (address_ != nullptr)
            ::munmap(address_, length_);
        address_ = nullptr;
        length_ = 0;
    }
    std::span<uint8_t> Bytes() const { return {address_, length_}; }

private:
    uint8_t* address_ = nullptr;
    size_t length_ = 0;
};
