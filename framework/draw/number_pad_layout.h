#pragma once
// The buttons of the number input box (picture 169), as offsets from its top left corner. The
// picture is drawn to this table and a click on the box is mapped back through it; the index
// of a button is its place here.

#include <array>
#include <cstdint>

struct NumberPadButton {
    const char* label;
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
};

inline constexpr std::array<NumberPadButton, 25> kNumberPadButtons{{
    {"7", 4, 51, 50, 36},       {"8", 58, 51, 50, 36},     {"9", 112, 51, 50, 36},
    {"4", 4, 91, 50, 36},       {"5", 58, 91, 50, 36},     {"6", 112, 91, 50, 36},
    {"1", 4, 131, 50, 36},      {"2", 58, 131, 50, 36},    {"3", 112, 131, 50, 36},
    {".", 4, 171, 50, 36},      {"0", 58, 171, 50, 36},    {"+/-", 112, 171, 50, 36},
    {"Del", 4, 211, 50, 36},    {"Back", 58, 211, 50, 36}, {"Enter", 112, 211, 50, 36},
    {"p", 170, 51, 36, 36},     {"u", 170, 91, 36, 36},    {"m", 170, 131, 36, 36},
    {"n", 170, 171, 36, 36},    {"k", 170, 211, 36, 36},   {"M", 210, 51, 36, 36},
    {"G", 210, 91, 36, 36},     {"Min", 210, 131, 36, 36}, {"Max", 210, 171, 36, 36},
    {"Default", 210, 211, 36, 36},
}};

// The close button in the box's top right corner.
inline constexpr NumberPadButton kNumberPadClose{"", 190, 0, 60, 21};
