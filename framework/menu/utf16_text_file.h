#pragma once
// Reads the instrument's UTF-16LE text files (menu and message texts) into memory whole.
// Texts are used as pointers into the returned buffer, so a loader keeps it as long as
// those pointers live and replaces it only after a complete read.

#include <cstdint>
#include <vector>

enum class Utf16ReadStatus {
    kOk,
    kMissing,     // stat failed
    kOpenFailed,  // the file exists but cannot be opened
    kShortRead,   // fewer bytes than the file's size, or no room for the byte-order mark
};

struct Utf16TextFile {
    Utf16ReadStatus status = Utf16ReadStatus::kMissing;
    // The descriptor the short read happened on, for the loaders' console text; -1 otherwise.
    int failedFd = -1;
    // The code units after the 2-byte mark, plus one terminating NUL. An odd last byte is
    // dropped. Empty unless status is kOk.
    std::vector<char16_t> units;
};

// Stats the file, skips the 2-byte byte-order mark unread and reads the rest.
Utf16TextFile ReadUtf16TextFile(const char* path);
