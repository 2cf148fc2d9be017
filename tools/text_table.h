#pragma once
// The UTF-8, tab-separated text sources: one row a line, cells split at TAB. Every cell is
// refused here for what no text of the instrument's files may hold, so the builders see only
// cells they can write as they are.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct TableRow {
    size_t line;  // 1-based, for messages
    std::vector<std::u16string> cells;
};

// A language of the tables: its cells are the text columns in list order.
struct Language {
    std::string name;  // also the folder and file-name part of its files
    std::string family;
};

struct TextTable {
    std::string file;  // as named on the command line
    std::vector<TableRow> rows;
};

// False with `error` naming file, line and reason for a file that cannot be read, is not
// UTF-8, or has a cell holding CR, NUL, '#', '$', '@', a character above U+FFFF, a combining
// mark (U+0300..U+036F), the soft hyphen or an invisible character (U+200B..U+200F,
// U+2028..U+202E, U+2060..U+206F, U+FEFF).
bool ReadTextTable(const std::filesystem::path& file, TextTable& table, std::string& error);

// A table with language columns: its first row is the header, `key` then the language names
// in list order, and the table keeps the rows after it. False as ReadTextTable, with the
// refused cell's column named, or for a header that lacks, adds or reorders a language.
bool ReadLanguageTable(const std::filesystem::path& file, std::string_view key, std::span<const Language> languages,
                       TextTable& table, std::string& error);

// "file:line: reason".
std::string RowError(const TextTable& table, size_t line, std::string_view reason);

// False with `error` set unless the row has exactly `count` cells.
bool HasCellCount(const TextTable& table, const TableRow& row, size_t count, std::string& error);

// False with `error` naming the language unless every cell from `firstText` on holds text;
// cell firstText + n is the text of language n.
bool HasLanguageTexts(const TextTable& table, const TableRow& row, size_t firstText,
                      std::span<const Language> languages, std::string& error);

// The UTF-8 form of a cell, for messages and 8-bit output.
std::string Utf8Of(std::u16string_view text);
