#pragma once
// Writing hand-made UTF-16LE text files for the loader tests.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// The text as UTF-16LE after the byte-order mark FF FE, then `tail` raw bytes.
inline void WriteUtf16File(const std::filesystem::path& path, std::u16string_view text, std::string_view tail = {})
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.put(static_cast<char>(0xFF)).put(static_cast<char>(0xFE));
    for (const char16_t unit : text)
        out.put(static_cast<char>(unit & 0xFF)).put(static_cast<char>(unit >> 8));
    out << tail;
}

// A page as the generator writes it: the title, then each slot's label or "0" with its
// options, every list closed by "@0".
inline std::u16string MenuPageText(std::u16string_view title, std::initializer_list<std::u16string_view> slots)
{
    std::u16string text(u"#");
    text.append(title).append(u"\r\n");
    for (const std::u16string_view slot : slots)
        text.append(u"$").append(slot).append(u"\r\n@0\r\n");
    return text;
}

// The text of a line: up to CR, LF or NUL.
inline std::u16string LineOf(const char16_t* text)
{
    std::u16string line;
    for (; text != nullptr && *text != u'\0' && *text != u'\r' && *text != u'\n'; ++text)
        line += *text;
    return line;
}
