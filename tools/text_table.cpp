#include "tools/text_table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tools/utf8_decode.h"

namespace {

using namespace std::literals;

// CR would end a line early and NUL the text; '#', '$' and '@' start pages, slots, options
// and messages in the files the instrument reads.
constexpr std::u16string_view kForbidden = u"\r\0#$@"sv;

std::string Describe(char32_t code)
{
    if (code == U'\r')
        return "a CR";
    if (code == U'\0')
        return "a NUL";
    return std::string("'") + static_cast<char>(code) + "'";
}

// The cell as UTF-16, or false with `reason` set.
bool DecodeCell(std::string_view bytes, std::u16string& cell, std::string& reason)
{
    for (size_t pos = 0; pos < bytes.size();) {
        const size_t start = pos;
        const auto code = DecodeUtf8At(bytes, pos);
        if (!code) {
            reason = "not UTF-8 at byte " + std::to_string(start + 1) + " of the cell";
            return false;
        }
        if (*code > 0xFFFF) {
            std::array<char, 16> name{};
            std::snprintf(name.data(), name.size(), "U+%X", static_cast<unsigned>(*code));
            reason = std::string("character ") + name.data() + " is above U+FFFF";
            return false;
        }
        if (kForbidden.find(static_cast<char16_t>(*code)) != std::u16string_view::npos) {
            reason = Describe(*code) + " in a text";
            return false;
        }
        cell.push_back(static_cast<char16_t>(*code));
    }
    return true;
}

bool SplitRow(std::string_view line, TableRow& row, std::string& reason)
{
    for (size_t start = 0;;) {
        const size_t tab = line.find('\t', start);
        const std::string_view bytes = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
        if (!DecodeCell(bytes, row.cells.emplace_back(), reason))
            return false;
        if (tab == std::string_view::npos)
            return true;
        start = tab + 1;
    }
}

}  // namespace

bool ReadTextTable(const std::filesystem::path& file, TextTable& table, std::string& error)
{
    table.file = file.string();
    table.rows.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = table.file + ": cannot be read";
        return false;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    size_t line = 1;
    for (size_t start = 0; start < text.size(); ++line) {
        const size_t end = std::min(text.find('\n', start), text.size());
        TableRow& row = table.rows.emplace_back(TableRow{line, {}});
        std::string reason;
        if (!SplitRow(std::string_view(text).substr(start, end - start), row, reason)) {
            error = RowError(table, line, reason);
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::string RowError(const TextTable& table, size_t line, std::string_view reason)
{
    return table.file + ":" + std::to_string(line) + ": " + std::string(reason);
}

bool HasCellCount(const TextTable& table, const TableRow& row, size_t count, std::string& error)
{
    if (row.cells.size() == count)
        return true;
    // A TAB or a line break inside a text shows up here, as a cell too many or too few.
    error = RowError(table, row.line,
                     std::to_string(row.cells.size()) + " cells, expected " + std::to_string(count));
    return false;
}

bool HasLanguageTexts(const TextTable& table, const TableRow& row, size_t firstText,
                      std::span<const Language> languages, std::string& error)
{
    for (size_t n = 0; n < languages.size(); ++n) {
        if (row.cells[firstText + n].empty()) {
            error = RowError(table, row.line, "empty " + languages[n].name + " text");
            return false;
        }
    }
    return true;
}

std::string Utf8Of(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t unit : text) {
        if (unit < 0x80) {
            bytes += static_cast<char>(unit);
        } else if (unit < 0x800) {
            bytes += static_cast<char>(0xC0 | unit >> 6);
            bytes += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            bytes += static_cast<char>(0xE0 | unit >> 12);
            bytes += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
            bytes += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return bytes;
}
