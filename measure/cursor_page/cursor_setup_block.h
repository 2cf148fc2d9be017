#pragma once
// The Cursor page's part of a settings block: "TASK-CURSOR" CR LF, the 224 bytes of its menu
// values, the stored YT type byte, CR LF.

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr size_t kCursorValueBytes = 4 * 56;
inline constexpr size_t kCursorTypeOffset = kCursorValueBytes;
inline constexpr size_t kCursorPayloadBytes = kCursorValueBytes + 1;
static_assert(kCursorPayloadBytes == 225);

// Every list value below its option count, the type buttons 0 or 1, the "Source" selection
// naming only our five options with a current option among them, and the YT type byte one of
// the three types.
bool CursorPayloadValid(std::span<const uint8_t> payload);
