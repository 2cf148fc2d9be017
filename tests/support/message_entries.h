#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// The code units of UTF-16LE file bytes after their 2-byte mark.
inline std::u16string Utf16Units(std::string_view bytes)
{
    std::u16string units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    return units;
}

// The same of a file; empty when it cannot be read.
inline std::u16string ReadUtf16Units(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return Utf16Units(std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

// A message file's entries as written: what follows each '#' up to the next one, line end
// included; text before the first '#' belongs to no entry.
inline std::vector<std::u16string> MessageEntries(const std::filesystem::path& file)
{
    const std::u16string units = ReadUtf16Units(file);
    std::vector<std::u16string> entries;
    for (size_t hash = units.find(u'#'); hash != std::u16string::npos;) {
        const size_t next = units.find(u'#', hash + 1);
        entries.push_back(units.substr(hash + 1, next == std::u16string::npos ? next : next - hash - 1));
        hash = next;
    }
    return entries;
}
