/*
 * Decodes one UTF-8 character at a time by matching its lead byte against a small table, and
 * formats code points for messages. The caller keeps the position and must hold it below the size
 * of the text, since the lead byte is read unchecked.
 */
#include "tools/utf8_decode.h"

#include <array>
#include <cstdio>

namespace {

// Lead bytes of the multi-byte sequences: the bits that identify them, how many continuation
// bytes follow and the smallest code a sequence of that length may carry.
struct LeadByte {
    unsigned char mask;
    unsigned char value;
    size_t continuations;
    char32_t smallest;
};
// The smallest codes refuse overlong forms: C0 80 would decode to 0, below 0x80.
constexpr std::array<LeadByte, 3> kLeadBytes{{
    {0xE0, 0xC0, 1, 0x80},
    {0xF0, 0xE0, 2, 0x800},
    {0xF8, 0xF0, 3, 0x10000},
}};

}  // namespace

std::optional<char32_t> DecodeUtf8At(std::string_view bytes, size_t& pos)
{
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    for (const LeadByte& kind : kLeadBytes) {
        if ((lead & kind.mask) != kind.value)
            continue;
        // Checked before the continuation bytes are read, so a sequence cut off by the end of the
        // text is refused.
        if (pos + kind.continuations >= bytes.size())
            return std::nullopt;
        // The inverted mask leaves the lead's payload bits. For C2 B5 that is 2, and 2 << 6 | 0x35
        // gives 0xB5.
        char32_t code = lead & static_cast<unsigned char>(~kind.mask);
        for (size_t i = 1; i <= kind.continuations; ++i) {
            const auto next = static_cast<unsigned char>(bytes[pos + i]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            code = code << 6 | (next & 0x3F);
        }
        if (code < kind.smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        pos += kind.continuations + 1;
        return code;
    }
    // Reached by a stray continuation byte (80..BF) and by F8..FF, which match no entry.
    return std::nullopt;
}

std::string CodePointName(char32_t code)
{
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "U+%04X", static_cast<unsigned>(code));
    return text.data();
}
