#pragma once
// What the bus display writes: the colour and label of an event segment on the bus line, the
// times of the event tables and which entries a table shows for its scroll position.

#include <cstdint>
#include <string>
#include <string_view>

// Screen fonts of the labels: the plain one and the small "x" of a label that does not fit.
inline constexpr int kBusLabelFont = 4;
inline constexpr int kBusLabelSmallFont = 5;

// 0xE81439 and the other segment colours; type 13 keeps `previous` unless its value is 1.
uint32_t BusEventColour(uint8_t type, uint32_t value, uint32_t previous);

struct BusLabel {
    std::string text;
    int font = kBusLabelFont;
    int rowOffset = 0;  // the small "x" sits 5 rows higher
};

// The label of a segment `width` columns wide, fitted to it.
BusLabel LabelBusEvent(uint8_t type, int width, int base, int binaryDigits, uint32_t value);
// Columns a label takes: 9 a character, 4 a space, 8 the code 20.
int BusLabelWidth(std::string_view text);
// '*' above 127, the control-code names, else the character itself.
std::string AsciiLabel(uint32_t value);
// The `digits` lowest bits of `value`, highest first.
std::string BinaryDigits(uint32_t value, int digits);
// "%dns", or "%3.1f" in us, ms or s above 1000 ns, 1 ms and 1 s.
std::string EventTableTime(int64_t nanoseconds);

inline constexpr int kEventTableRows = 11;

struct EventTableWindow {
    int first = 0;  // the entry on the first row
    int rows = 0;
    int bar = -1;   // the highlighted row, -1 for none
};

// The entries shown for `count` entries with the scroll position kept inside them.
EventTableWindow EventTableWindowOf(int count, int scroll);
