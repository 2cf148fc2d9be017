#pragma once

#include <cstdint>

// One row of a page's SCPI command table. Tables are plain constexpr arrays
// ended by an all-zero row; the engine matches rows in table order.

// index[0] is the number of the first level ("CHAN2" -> 2), index[1] that of the last
// level that carries one; a level that leaves its numeric suffix out carries 1, and an
// index without a number is 0. parameter is the text after the first blank, or null.
using ScpiHandler = void (*)(const uint16_t index[2], const char* parameter);

struct ScpiCommandRow {
    uint32_t flags;
    char pattern[100];
    ScpiHandler handler;
};
