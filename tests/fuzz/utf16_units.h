#pragma once
// A fuzz input read as UTF-16 units in host order, as the text-file loaders hold them; a
// trailing odd byte is dropped.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<char16_t> Utf16Units(const uint8_t* data, size_t size)
{
    std::vector<char16_t> units(size / 2);
    if (!units.empty())  // an empty vector's data() may be null, which memcpy must not get
        std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    return units;
}
