/*
 * Reads a whole text file, decodes it one code point at a time and records where each drawable
 * character first appeared. The map belongs to the caller and can gather several files; after a
 * decoding error it keeps what was added before.
 */
#include "tools/font_charset.h"

#include <fstream>
#include <iterator>

#include "tools/utf8_decode.h"

namespace {

constexpr char32_t kByteOrderMark = 0xFEFF;

bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

}  // namespace

bool CollectSourceCharacters(const std::filesystem::path& file, std::map<char32_t, SourcePlace>& found,
                             std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    size_t line = 1;
    for (size_t pos = 0; pos < bytes.size();) {
        // Decoding moves pos on, so the start is kept for the message and the byte-order-mark
        // test.
        const size_t start = pos;
        const auto code = DecodeUtf8At(bytes, pos);
        if (!code) {
            error = file.string() + ":" + std::to_string(line) + ": not UTF-8 at byte " + std::to_string(start);
            return false;
        }
        // Must precede the control test, which skips newlines.
        if (*code == U'\n')
            ++line;
        if (IsControl(*code) || (start == 0 && *code == kByteOrderMark))
            continue;
        // An existing entry is left alone, so the first place wins.
        found.try_emplace(*code, SourcePlace{file.string(), line});
    }
    return true;
}
