#pragma once
// What the CURSor handlers share: the bound page, the display it is on, the command source,
// the keyword sets and the replies of a value or its absence.

#include <cstdint>
#include <optional>

#include "framework/scpi/scpi_match.h"
#include "measure/cursor_page/cursor_page.h"

namespace cursor_scpi {

// The names of a keyword set's values, in value order.
inline constexpr ScpiKeywordRow kModeKeywords[] = {{"INDependent", 0}, {"TRACK", 1}, {"", 0}};
inline constexpr ScpiKeywordRow kTypeKeywords[] = {
    {"TIME", 0}, {"AMPlitude", 1}, {"SCReen", 2}, {"CLOSe", 3}, {"", 0}};
inline constexpr ScpiKeywordRow kSourceKeywords[] = {
    {"CHANnel1", 0}, {"CHANnel2", 1}, {"MATH", 2}, {"REFA", 3}, {"REFB", 4}, {"", 0}};
inline constexpr ScpiKeywordRow kScopeSourceKeywords[] = {{"CHANnel1", 0}, {"CHANnel2", 1}, {"", 0}};
inline constexpr ScpiKeywordRow kUnitKeywords[] = {{"SECond", 0}, {"HZ", 1}, {"", 0}};
inline constexpr int kClose = 3;

// The page, or null while none is built.
TaskForCursor* Page();
CursorParams& Params(TaskForCursor& page);
bool IsMultiScope(const TaskForCursor& page);
bool IsXy(TaskForCursor& page);
bool IsShown(const TaskForCursor& page, int source);
bool IsSelected(const TaskForCursor& page, int source);
uint32_t Item(const TaskForCursor& page, int32_t itemId);
void Redraw(TaskForCursor& page);
// A whole decimal number; nothing for a missing or non-numeric parameter.
std::optional<int32_t> WholeNumber(const char* parameter);

// The keyword text of `value` in `rows`, or null.
const char* NameOf(const ScpiKeywordRow* rows, int value);
void ReplyName(const ScpiKeywordRow* rows, int value);
void ReplyInteger(int value);
// "%e" of a value, or "*" for none.
void ReplyValue(std::optional<double> value);
// A record's field: none when its flag is 0 or it holds the never-read marker.
std::optional<double> FieldValue(uint8_t valid, double value);
void ReplyNone();

}  // namespace cursor_scpi
