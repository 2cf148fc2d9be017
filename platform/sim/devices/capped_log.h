#pragma once
// An append-only log kept to a size: when a write would take the file past its limit, the
// file becomes "<file>.1" (replacing the older one) and a new file begins. A long run under
// bad input keeps at most twice the limit on disk.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/unique_fd.h"

class CappedLog {
public:
    CappedLog(std::filesystem::path file, uint64_t maxBytes) : file_(std::move(file)), maxBytes_(maxBytes) {}

    // Opens the file for appending, after what earlier runs left in it.
    bool Open(std::string& error);
    // A write longer than the limit is split over files; shorter ones stay whole.
    void Append(std::span<const char> bytes);

private:
    void Rotate();

    const std::filesystem::path file_;
    const uint64_t maxBytes_;
    UniqueFd fd_;
    uint64_t size_ = 0;
};
