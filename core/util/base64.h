#pragma once
// Base64 (RFC 4648 alphabet, "=" padding) for binary blocks sent as text.

#include <cstddef>
#include <cstdint>
#include <span>

// Bytes the destination needs for `length` source bytes, the terminating NUL included.
constexpr size_t Base64EncodedSize(size_t length) { return 4 * ((length + 2) / 3) + 1; }

// Encodes the whole source into a NUL-terminated text; an empty source gives an empty text.
// false, with an empty text when there is room for one, when the destination is smaller than
// Base64EncodedSize(source.size()).
bool Base64Encode(std::span<const uint8_t> source, std::span<char> destination);
