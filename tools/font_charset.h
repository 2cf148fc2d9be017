#pragma once
// Which characters the font files hold: fixed Western ranges, and every character of the UTF-8
// text sources (menus, messages, help) so that no text the instrument shows lacks a glyph.

#include <array>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

#include "tools/utf8_decode.h"

struct CodeRange {
    char32_t first;
    char32_t last;  // included
};

// The 8-bit files: printable ASCII and Latin-1.
inline constexpr std::array<CodeRange, 2> kAsciiFontRanges{{{0x20, 0x7E}, {0xA0, 0xFF}}};

// The UTF-16 files: Latin-1 and Latin Extended-A, Greek, general punctuation, arrows and
// mathematical operators, whatever the sources hold.
inline constexpr std::array<CodeRange, 6> kWesternFontRanges{{
    {0x0020, 0x007E},
    {0x00A0, 0x017F},
    {0x0370, 0x03FF},
    {0x2000, 0x206F},
    {0x2190, 0x21FF},
    {0x2200, 0x22FF},
}};

// Where a character was first seen, for the message that names it.
struct SourcePlace {
    std::string file;
    size_t line = 0;
};

// Adds every character of the UTF-8 file to `found` (control characters and a leading
// byte-order mark are not characters to draw). False with `error` set for a file that cannot
// be read or is not valid UTF-8.
bool CollectSourceCharacters(const std::filesystem::path& file, std::map<char32_t, SourcePlace>& found,
                             std::string& error);
