#pragma once
// Little-endian scalars inside stored byte images. Stored records never depend on the host's
// byte order or struct packing, so every field goes through these two functions.

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

template <typename T>
concept LeScalar = (std::is_integral_v<T> || std::is_floating_point_v<T>) &&
                   !std::is_same_v<T, bool> && (sizeof(T) == 1 || sizeof(T) == 2 ||
                                                sizeof(T) == 4 || sizeof(T) == 8);

namespace le_detail {
template <size_t N>
using UnsignedOfSize = std::conditional_t<
    N == 1, uint8_t,
    std::conditional_t<N == 2, uint16_t, std::conditional_t<N == 4, uint32_t, uint64_t>>>;
}  // namespace le_detail

template <LeScalar T>
T LoadLe(std::span<const uint8_t> bytes, size_t offset)
{
    assert(offset + sizeof(T) <= bytes.size());
    using Raw = le_detail::UnsignedOfSize<sizeof(T)>;
    Raw raw = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        raw = static_cast<Raw>(raw | static_cast<Raw>(static_cast<Raw>(bytes[offset + i]) << (8 * i)));
    return std::bit_cast<T>(raw);
}

template <LeScalar T>
void StoreLe(std::span<uint8_t> bytes, size_t offset, T value)
{
    assert(offset + sizeof(T) <= bytes.size());
    using Raw = le_detail::UnsignedOfSize<sizeof(T)>;
    const Raw raw = std::bit_cast<Raw>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[offset + i] = static_cast<uint8_t>(raw >> (8 * i));
}
