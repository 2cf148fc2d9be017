#pragma once
// The command side of the SCPI engine: the pages' command tables, the first-level keywords
// that lead to them, and the matching of one trimmed command line against both.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/scpi/scpi_command_row.h"
#include "framework/tasks/task_table.h"

inline constexpr size_t kScpiCommandChars = 1023;
inline constexpr size_t kScpiParameterChars = 149;

// The command part of a received line: leading blanks and ':' skipped, trailing blanks, CR
// and LF dropped, cut to 1023 characters. Nothing for a line of only blanks, CR and LF.
std::optional<std::string_view> TrimScpiLine(std::string_view line);

enum class ScpiAnalysisOutcome {
    Empty,    // nothing to match
    NoMatch,  // no registered row names the command
    Chosen,   // `row` names it (its handler may still be null)
};

struct ScpiAnalysis {
    ScpiAnalysisOutcome outcome = ScpiAnalysisOutcome::NoMatch;
    const ScpiCommandRow* row = nullptr;
    // The first level's number, and the number of the last level of the row that holds one.
    std::array<uint16_t, 2> index{};
    std::optional<std::string> parameter;  // the text after the first blank
};

class ScpiCommandRegistry {
public:
    // Keeps the table under the page id and adds a keyword node for each first level that no
    // node of the page names yet, up to the first row with an empty pattern or no handler.
    // 0, or -1 for a null table or an id outside 0..63.
    int RegisterTable(int32_t id, const ScpiCommandRow* table);

    // Tries the keyword nodes, the latest registered first; within a node's page the first
    // row in table order whose levels take all of the command's levels is chosen.
    ScpiAnalysis Analyse(std::string_view command) const;

private:
    struct KeywordNode {
        std::string name;  // a first level as written in the pattern, "CHANnel#"
        int32_t taskId;
    };

    bool HasNode(int32_t taskId, std::string_view level) const;

    mutable std::mutex mutex_;  // guards tables_ and nodes_
    std::array<const ScpiCommandRow*, kTaskSlots> tables_{};
    std::vector<KeywordNode> nodes_;  // in registration order; tried from the back
};
