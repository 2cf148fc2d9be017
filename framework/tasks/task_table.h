#pragma once
// The rows that name the pages to register, and the page ids.

#include <cstdint>

class task;
struct ScpiCommandRow;

inline constexpr int kTaskSlots = 64;
// Pages with ids below this have listener lists and may be shown.
inline constexpr int kPageIdCount = 20;
inline constexpr int kTaskNameBytes = 20;

namespace task_id {
inline constexpr int32_t kSystem = 0;
inline constexpr int32_t kCh1 = 6;
inline constexpr int32_t kCh2 = 7;
inline constexpr int32_t kTrigger = 8;
inline constexpr int32_t kAcquire = 9;
inline constexpr int32_t kDisplay = 10;
inline constexpr int32_t kHorizontal = 11;
inline constexpr int32_t kMath = 12;
inline constexpr int32_t kMeasure = 13;
inline constexpr int32_t kCursor = 14;
inline constexpr int32_t kStorage = 15;
inline constexpr int32_t kUtility = 16;
inline constexpr int32_t kDefault = 17;
inline constexpr int32_t kHelp = 18;
inline constexpr int32_t kNavigate = 19;
}  // namespace task_id

// A table of rows ends with {kTaskTableEnd, "KnowTask", nullptr, nullptr}.
inline constexpr int32_t kTaskTableEnd = -1;

struct TaskTableRow {
    int32_t id;
    char name[kTaskNameBytes];
    task* object;
    const ScpiCommandRow* scpiTable;  // null: the page has no commands
};
