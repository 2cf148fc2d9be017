/*
 * Builds UTF-16LE text in a byte string by splitting code units by hand, so the result does not
 * depend on the byte order of the host.
 */
#include "tools/utf16_lines.h"

namespace {

// Low byte first: the unit 0x20AC becomes AC 20.
void AppendUnits(std::string& bytes, std::u16string_view units)
{
    for (const char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
}

}  // namespace

std::string Utf16FileStart() { return "\xFF\xFE"; }

void AppendUtf16Line(std::string& bytes, std::u16string_view prefix, std::u16string_view text)
{
    AppendUnits(bytes, prefix);
    AppendUnits(bytes, text);
    AppendUnits(bytes, u"\r\n");
}
