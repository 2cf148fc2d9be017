/*
 * Turns the help table into one UTF-16 text file per language. ReadTopics checks each row against
 * the kind of the row before it and groups the rows into topics that point into the table, so the
 * table must outlive them. HelpFile then writes the list of topic names, followed by each topic's
 * title and entries from one language's column. Files are appended only once the whole table has
 * passed.
 */
#include "tools/help_table.h"

#include <algorithm>
#include <array>
#include <optional>

#include "tools/utf16_lines.h"

namespace {

constexpr size_t kMaxTopics = 50;
constexpr size_t kMaxEntries = 50;
constexpr size_t kMaxNameLength = 63;
constexpr size_t kFirstText = 1;
constexpr std::u16string_view kLineBreak = u"\\n";

constexpr std::array<std::u16string_view, 8> kMarkerTexts = {
    u"<#", u"#>", u"<!", u"!>", u"<Summary Start>", u"<Summary End>", u" Describe Start>", u" Describe End>",
};

enum class Kind { kTopic, kTitle, kEntry, kText };

// Both pointers refer to rows of the table. The text is null between reading an entry row and its
// text row, and ReadTopics succeeds only when each entry has both.
struct HelpEntrySource {
    const TableRow* name = nullptr;
    const TableRow* text = nullptr;
};

struct HelpTopicSource {
    std::u16string name;
    const TableRow* title = nullptr;
    std::vector<HelpEntrySource> entries;
};

std::optional<Kind> KindOf(std::u16string_view cell)
{
    if (cell == u"topic")
        return Kind::kTopic;
    if (cell == u"title")
        return Kind::kTitle;
    if (cell == u"entry")
        return Kind::kEntry;
    if (cell == u"text")
        return Kind::kText;
    return std::nullopt;
}

bool Refuse(const TextTable& table, const TableRow& row, const std::string& reason, std::string& error)
{
    error = RowError(table, row.line, reason);
    return false;
}

bool HasNoMarker(const TextTable& table, const TableRow& row, std::string& error)
{
    // Cell 0 is the kind, which has already been matched against the known words, so the search
    // starts at cell 1.
    for (size_t n = 1; n < row.cells.size(); ++n)
        for (const std::u16string_view marker : kMarkerTexts)
            if (row.cells[n].find(marker) != std::u16string::npos)
                return Refuse(table, row, "cell " + std::to_string(n) + " holds the marker '" + Utf8Of(marker) + "'",
                              error);
    return true;
}

bool IsTopicNameCharacter(char16_t c) { return c >= 0x20 && c <= 0x7E && c != u'<' && c != u'>'; }

bool ReadTopicName(const TextTable& table, const TableRow& row, const std::vector<HelpTopicSource>& topics,
                   std::u16string& name, std::string& error)
{
    name = row.cells[1];
    if (name.empty() || name.size() > kMaxNameLength ||
        !std::all_of(name.begin(), name.end(), IsTopicNameCharacter))
        return Refuse(table, row, "a topic name is 1 to 63 printable ASCII characters without '<' and '>'", error);
    // The comparison is exact, so names that differ only in case count as two topics.
    for (const HelpTopicSource& topic : topics)
        if (topic.name == name)
            return Refuse(table, row, "topic '" + Utf8Of(name) + "' is named twice", error);
    // Tested before the new topic is added: with 50 topics stored, this row would be the 51st.
    if (topics.size() == kMaxTopics)
        return Refuse(table, row, "more than 50 topics", error);
    return true;
}

// The rows grouped by topic, in the order topic, title, then entry and text pairs.
bool ReadTopics(const TextTable& table, std::span<const Language> languages, std::vector<HelpTopicSource>& topics,
                std::string& error)
{
    std::optional<Kind> previous;
    for (const TableRow& row : table.rows) {
        const std::optional<Kind> kind = KindOf(row.cells[0]);
        if (!kind)
            return Refuse(table, row, "unknown kind '" + Utf8Of(row.cells[0]) + "'", error);
        // A topic row has its name only, the other kinds one text per language: with three
        // languages, 2 cells against 4.
        const size_t cells = *kind == Kind::kTopic ? 2 : kFirstText + languages.size();
        // The cell count comes first because the later steps index the cells without checking.
        if (!HasCellCount(table, row, cells, error) || !HasNoMarker(table, row, error))
            return false;
        if (*kind != Kind::kTopic && !HasLanguageTexts(table, row, kFirstText, languages, error))
            return false;
        // A topic may follow a title directly, so a topic without entries is valid. An entry after
        // an entry is refused, since the first one still lacks its text. This order also
        // guarantees that topics.back() and entries.back() exist in the cases below.
        const bool inOrder = *kind == Kind::kTopic   ? !previous || previous == Kind::kText || previous == Kind::kTitle
                             : *kind == Kind::kTitle ? previous == Kind::kTopic
                             : *kind == Kind::kEntry ? previous == Kind::kTitle || previous == Kind::kText
                                                     : previous == Kind::kEntry;
        if (!inOrder)
            return Refuse(table, row, "out of order: a topic is a topic row, a title row, then entry and text rows",
                          error);
        previous = kind;
        switch (*kind) {
        case Kind::kTopic: {
            HelpTopicSource topic;
            if (!ReadTopicName(table, row, topics, topic.name, error))
                return false;
            topics.push_back(std::move(topic));
            break;
        }
        case Kind::kTitle:
            topics.back().title = &row;
            break;
        case Kind::kEntry:
            if (topics.back().entries.size() == kMaxEntries)
                return Refuse(table, row, "more than 50 entries in topic '" + Utf8Of(topics.back().name) + "'", error);
            // The name is written on a single line after '$', so a break in any language would
            // split it.
            for (size_t n = 0; n < languages.size(); ++n)
                if (row.cells[kFirstText + n].find(kLineBreak) != std::u16string::npos)
                    return Refuse(table, row, "an entry name is one line", error);
            topics.back().entries.push_back({&row, nullptr});
            break;
        case Kind::kText:
            topics.back().entries.back().text = &row;
            break;
        }
    }
    // The loop compares a row only with its predecessor, so a table that stops after a topic or
    // entry row gets past it. That would leave a null title or text, which HelpFile dereferences.
    // A table without rows passes and gives files with an empty summary.
    if (previous == Kind::kTopic || previous == Kind::kEntry) {
        error = table.file + ": the last topic is not complete";
        return false;
    }
    return true;
}

std::u16string WithLineBreaks(std::u16string_view cell)
{
    std::u16string text;
    for (size_t start = 0;;) {
        const size_t end = cell.find(kLineBreak, start);
        // A length of npos takes the rest of the cell, so the last piece needs no separate case. A
        // cell ending in the break yields an empty last piece, and the text then ends with CR LF.
        text.append(cell.substr(start, end == std::u16string_view::npos ? end : end - start));
        if (end == std::u16string_view::npos)
            return text;
        text.append(u"\r\n");
        start = end + kLineBreak.size();
    }
}

// Relies on ReadTopics having succeeded: title and text pointers are followed without a null test,
// and each row has a cell for the language.
std::string HelpFile(const std::vector<HelpTopicSource>& topics, size_t language)
{
    const size_t column = kFirstText + language;
    std::string bytes = Utf16FileStart();
    AppendUtf16Line(bytes, u"<Summary Start>");
    for (const HelpTopicSource& topic : topics)
        AppendUtf16Line(bytes, topic.name);
    AppendUtf16Line(bytes, u"<Summary End>");
    for (const HelpTopicSource& topic : topics) {
        AppendUtf16Line(bytes, u"<" + topic.name + u" Describe Start>");
        // The end marker is joined to the text before writing, so it lands on the last line of a
        // broken text: One\nTwo becomes "<#One" and "Two#>".
        AppendUtf16Line(bytes, u"<#", WithLineBreaks(topic.title->cells[column]) + u"#>");
        for (const HelpEntrySource& entry : topic.entries) {
            AppendUtf16Line(bytes, u"$", entry.name->cells[column]);
            AppendUtf16Line(bytes, u"<!", WithLineBreaks(entry.text->cells[column]) + u"!>");
        }
        AppendUtf16Line(bytes, u"<" + topic.name + u" Describe End>");
    }
    return bytes;
}

}  // namespace

bool BuildHelpFiles(const TextTable& table, std::span<const Language> languages, std::vector<GeneratedFile>& files,
                    std::string& error)
{
    std::vector<HelpTopicSource> topics;
    if (!ReadTopics(table, languages, topics, error))
        return false;
    // The position in the language list selects the column: language 0 reads cell 1, language 1
    // reads cell 2.
    for (size_t n = 0; n < languages.size(); ++n)
        files.push_back({"Help/KEOHelp" + languages[n].name + ".txt", HelpFile(topics, n)});
    return true;
}
