#include "tools/text_table.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

#include "tools/utf8_decode.h"

namespace {

using namespace std::literals;

// CR would end a line early and NUL the text; '#', '$' and '@' start pages, slots, options
// and messages in the files the instrument reads.
constexpr std::u16string_view kForbidden = u"\r\0#$@"sv;

// Characters that draw as nothing or as a blank in the bitmap fonts, or that a font draws
// apart from the letter they belong to, and that look right in an editor all the same.
struct HiddenRange {
    char32_t first;
    char32_t last;
    const char* what;
};
constexpr std::array<HiddenRange, 6> kHiddenRanges{{
    {0x0300, 0x036F, "combining mark %s; write the precomposed letter"},
    {0x00AD, 0x00AD, "soft hyphen %s"},
    {0x200B, 0x200F, "invisible character %s"},
    {0x2028, 0x202E, "invisible character %s"},
    {0x2060, 0x206F, "invisible character %s"},
    {0xFEFF, 0xFEFF, "invisible character %s"},
}};

std::string Describe(char32_t code)
{
    if (code == U'\r')
        return "a CR";
    if (code == U'\0')
        return "a NUL";
    return std::string("'") + static_cast<char>(code) + "'";
}

// Why the character may not stand in a cell; empty when it may.
std::string Refusal(char32_t code)
{
    if (code > 0xFFFF)
        return "character " + CodePointName(code) + " is above U+FFFF";
    if (kForbidden.find(static_cast<char16_t>(code)) != std::u16string_view::npos)
        return Describe(code) + " in a text";
    for (const HiddenRange& range : kHiddenRanges) {
        if (code >= range.first && code <= range.last) {
            std::string reason = range.what;
            reason.replace(reason.find("%s"), 2, CodePointName(code));
            return reason;
        }
    }
    return {};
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
        reason = Refusal(*code);
        if (!reason.empty())
            return false;
        cell.push_back(static_cast<char16_t>(*code));
    }
    return true;
}

// `columns` names the cells of a refusal, when the table has named columns.
bool SplitRow(std::string_view line, std::span<const std::string> columns, TableRow& row, std::string& reason)
{
    for (size_t start = 0;;) {
        const size_t tab = line.find('\t', start);
        const std::string_view bytes = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
        const size_t column = row.cells.size();
        if (!DecodeCell(bytes, row.cells.emplace_back(), reason)) {
            if (column < columns.size())
                reason = columns[column] + ": " + reason;
            return false;
        }
        if (tab == std::string_view::npos)
            return true;
        start = tab + 1;
    }
}

// Every row of the file; a refused row stops the reading.
bool ReadRows(const std::filesystem::path& file, std::span<const std::string> columns, TextTable& table,
              std::string& error)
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
        if (!SplitRow(std::string_view(text).substr(start, end - start), columns, row, reason)) {
            error = RowError(table, line, reason);
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Why the header is not `expected`; empty when it is.
std::string HeaderFault(const std::vector<std::u16string>& header, std::span<const std::string> expected)
{
    for (size_t column = 0; column < std::max(header.size(), expected.size()); ++column) {
        const std::string found = column < header.size() ? Utf8Of(header[column]) : std::string();
        if (column >= header.size())
            return "the header lacks " + expected[column];
        if (column >= expected.size())
            return "the header adds '" + found + "'";
        if (found != expected[column])
            return "the header has '" + found + "' where " + expected[column] + " belongs";
    }
    return {};
}

}  // namespace

bool ReadTextTable(const std::filesystem::path& file, TextTable& table, std::string& error)
{
    return ReadRows(file, {}, table, error);
}

bool ReadLanguageTable(const std::filesystem::path& file, std::string_view key, std::span<const Language> languages,
                       TextTable& table, std::string& error)
{
    std::vector<std::string> columns{std::string(key)};
    for (const Language& language : languages)
        columns.push_back(language.name);
    if (!ReadRows(file, columns, table, error))
        return false;
    if (table.rows.empty()) {
        error = RowError(table, 1, "no header row");
        return false;
    }
    const std::string fault = HeaderFault(table.rows.front().cells, columns);
    if (!fault.empty()) {
        error = RowError(table, 1, fault);
        return false;
    }
    table.rows.erase(table.rows.begin());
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
        if (firstText + n >= row.cells.size() || row.cells[firstText + n].empty()) {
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
