#pragma once
// Byte layouts of the menu widgets' records that the web pointer input reads (little-endian).

#include <cstddef>

namespace widget_record {

// Pop-up state: u8 input box shown; u16 the number input's cursor.
inline constexpr size_t kPopupShown = 0;
inline constexpr size_t kPopupValue = 2;

// Keyboard: u16 key count, key width, key height, selected key; u8 shown; then the keys.
inline constexpr size_t kKeyCount = 0;
inline constexpr size_t kKeyWidth = 2;
inline constexpr size_t kKeyHeight = 4;
inline constexpr size_t kKeySelected = 6;
inline constexpr size_t kKeyboardShown = 8;
inline constexpr size_t kKeys = 10;

// Menu view: u16 pop-up state, entry count, option width, option height, cursor; then the
// entries.
inline constexpr size_t kViewPopupState = 0;
inline constexpr size_t kViewCount = 2;
inline constexpr size_t kViewWidth = 4;
inline constexpr size_t kViewHeight = 6;
inline constexpr size_t kViewCursor = 8;
inline constexpr size_t kViewEntries = 10;
inline constexpr size_t kViewMaxEntries = 12;

// Every entry of the keyboard and menu view: i16 row, i16 column, i16 code.
inline constexpr size_t kEntryBytes = 6;
inline constexpr size_t kEntryRow = 0;
inline constexpr size_t kEntryColumn = 2;
inline constexpr size_t kEntryCode = 4;

inline constexpr int kListHeadCode = 128;
inline constexpr int kListFootCode = 129;

}  // namespace widget_record
