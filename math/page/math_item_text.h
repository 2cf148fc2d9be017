#pragma once
// A Latin-1 text as a menu item's 16-bit value text.

#include <array>
#include <cstddef>

template <size_t N>
void WidenInto(std::array<char16_t, N>& out, const char* text)
{
    size_t i = 0;
    for (; text[i] != '\0' && i + 1 < N; ++i)
        out[i] = static_cast<unsigned char>(text[i]);
    out[i] = u'\0';
}
