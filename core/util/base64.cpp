/*
 * Turns each group of three source bytes into four characters, padding the last group when it is
 * short. The size is checked before any encoding, so the loop needs no bounds tests. The two
 * buffers must not overlap, because output advances faster than input.
 */
#include "core/util/base64.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

bool Base64Encode(std::span<const uint8_t> source, std::span<char> destination)
{
    if (destination.size() < Base64EncodedSize(source.size())) {
        if (!destination.empty())
            destination[0] = '\0';
        return false;
    }
    size_t out = 0;
    for (size_t in = 0; in < source.size(); in += 3) {
        const size_t present = std::min<size_t>(source.size() - in, 3);
        // Missing bytes stay zero: the single byte 0x4D gives indexes 19 and 16, then padding, so
        // "TQ==".
        uint32_t group = uint32_t{source[in]} << 16;
        if (present > 1)
            group |= uint32_t{source[in + 1]} << 8;
        if (present > 2)
            group |= source[in + 2];
        // n bytes give n + 1 characters; the rest of the quartet is padding.
        for (size_t i = 0; i < 4; ++i)
            destination[out + i] = i <= present ? kAlphabet[(group >> (18 - 6 * i)) & 0x3F] : '=';
        out += 4;
    }
    destination[out] = '\0';
    return true;
}
