#pragma once
// The help file "Data/Help/KEOHelp<language>.txt": UTF-16LE text whose ASCII markers name the
// topics ("<Summary Start>" .. "<Summary End>", a name a line) and delimit each topic's block
// ("<name Describe Start>" .. "<name Describe End>"), its title ("<#" .. "#>") and its
// entries ('$' name, then "<!" .. "!>"). Texts stay views into the caller's buffer.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kHelpMaxTopics = 50;
inline constexpr size_t kHelpMaxEntries = 50;
// Longer names are cut here, in the list and in the markers searched for.
inline constexpr size_t kHelpNameUnits = 63;

struct HelpEntry {
    std::u16string name;
    std::u16string_view text;
    // How the text pane last showed the description; its drawing sets lineCount.
    int firstLine = 0;
    int lineCount = 0;
    bool scrollable = false;
};

struct HelpTopic {
    std::u16string name;
    std::u16string_view title;
    std::vector<HelpEntry> entries;
    bool expanded = false;
    // 0 the topic's own line, n entry n.
    int entryCursor = 0;
};

// The help text as read, and its topics, whose texts point into it.
struct HelpBook {
    std::vector<char16_t> text;
    std::vector<HelpTopic> topics;
};

// Reads and parses the file; nothing when it is missing, shorter than its byte-order mark or
// malformed. Moving the book keeps its topics' texts valid.
std::optional<HelpBook> LoadHelpFile(const char* path);

// The topics of `text` (the units after the byte-order mark), at most kHelpMaxTopics with at
// most kHelpMaxEntries entries each; nothing when a marker is missing, an entry's text or the
// title runs past its topic's end line. Every search stays inside `text`.
std::optional<std::vector<HelpTopic>> ParseHelpText(std::u16string_view text);
