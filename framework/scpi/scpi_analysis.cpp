/*
 * Turns one received line into the table row that names its command. TrimScpiLine cuts the line
 * down to the command; Analyse splits that into levels, looks the first one up among the keyword
 * nodes and then walks the table of each matching node's page until a row takes the levels.
 * RegisterTable fills the nodes and the tables, so a page has to be registered before its commands
 * can be found. Both methods use these under mutex_, while trimming and splitting work on the
 * caller's text without a lock.
 */
#include "framework/scpi/scpi_analysis.h"

#include <algorithm>

#include "framework/scpi/scpi_match.h"

namespace {

constexpr std::string_view kBlanksAndEnds = " \r\n";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The level ends at ':', a blank or the end.
std::string_view FirstLevel(std::string_view text) { return text.substr(0, text.find_first_of(": ")); }

// The number a level carries: its first run of digits, held at 65535 rather than wrapping.
// A level that leaves out the pattern's numeric suffix carries 1; otherwise none.
std::optional<uint16_t> LevelNumber(std::string_view level, std::string_view pattern)
{
    const size_t first = level.find_first_of("0123456789");
    if (first == std::string_view::npos) {
        if (pattern.find_first_of("#0123456789") != std::string_view::npos)
            return 1;
        return std::nullopt;
    }
    uint32_t number = 0;
    // The limit is applied at each digit, so the uint32_t cannot overflow however many digits
    // come: "70000" becomes 65535 at its last digit, and a further 9 gives 655359, which is cut
    // back to 65535.
    for (size_t i = first; i < level.size() && IsDigit(level[i]); ++i)
        number = std::min<uint32_t>(number * 10 + static_cast<uint32_t>(level[i] - '0'), 0xFFFF);
    return static_cast<uint16_t>(number);
}

// The row is chosen once the command's levels are used up, even when its pattern goes on.
// Then index[0] is the first level's number and index[1] that of the last level with one.
bool RowTakesLevels(std::string_view pattern, const std::vector<std::string_view>& levels,
                    std::array<uint16_t, 2>& index)
{
    std::array<std::optional<uint16_t>, 2> numbers;
    for (size_t at = 0; at < levels.size(); ++at) {
        const size_t end = pattern.find(':');
        const std::string_view patternLevel = pattern.substr(0, end);
        // Once the pattern has run out, patternLevel is empty and the matcher refuses it, so a
        // command with more levels than the row fails here. An empty command level, as in "A::B",
        // is refused the same way.
        if (MatchScpiKeyword(patternLevel, levels[at]) != 1)
            return false;
        if (const std::optional<uint16_t> found = LevelNumber(levels[at], patternLevel)) {
            if (at == 0)
                numbers[0] = found;
            // The first level counts here too: "CHAN2:SCAL" against "CHANnel#:SCALe" gives 2 in
            // both entries, because the second level has no number to replace it.
            numbers[1] = found;
        }
        pattern = end == std::string_view::npos ? std::string_view{} : pattern.substr(end + 1);
    }
    // Written only on success, so a row that fails halfway leaves no numbers behind in the
    // caller's result.
    index = {numbers[0].value_or(0), numbers[1].value_or(0)};
    return true;
}

std::vector<std::string_view> SplitLevels(std::string_view path)
{
    // Holds at least one level on return: an empty path gives a single empty one. The views point
    // into the caller's text.
    std::vector<std::string_view> levels;
    for (;;) {
        const size_t colon = path.find(':');
        levels.push_back(path.substr(0, colon));
        if (colon == std::string_view::npos)
            return levels;
        path.remove_prefix(colon + 1);
    }
}

}  // namespace

std::optional<std::string_view> TrimScpiLine(std::string_view line)
{
    const size_t last = line.find_last_not_of(kBlanksAndEnds);
    if (last == std::string_view::npos)
        return std::nullopt;
    line = line.substr(0, last + 1);
    // For a line of only ':' the search finds nothing, and the min turns that into an empty view,
    // which Analyse reports as Empty.
    line.remove_prefix(std::min(line.find_first_not_of(" :"), line.size()));
    return line.substr(0, kScpiCommandChars);
}

int ScpiCommandRegistry::RegisterTable(int32_t id, const ScpiCommandRow* table)
{
    if (!table || id < 0 || id >= kTaskSlots)
        return -1;
    const std::lock_guard lock(mutex_);
    for (const ScpiCommandRow* row = table; row->pattern[0] != '\0' && row->handler; ++row) {
        const std::string_view level = FirstLevel(row->pattern);
        if (!HasNode(id, level))
            nodes_.push_back({std::string(level), id});
    }
    // Only the pointer is kept, so the table must outlive the registry. Registering an id again
    // replaces its table but leaves the earlier nodes in place.
    tables_[static_cast<size_t>(id)] = table;
    return 0;
}

bool ScpiCommandRegistry::HasNode(int32_t taskId, std::string_view level) const
{
    for (const KeywordNode& node : nodes_)
        if (node.taskId == taskId && MatchScpiKeyword(node.name, level) == 1)
            return true;
    return false;
}

ScpiAnalysis ScpiCommandRegistry::Analyse(std::string_view command) const
{
    ScpiAnalysis result;
    if (command.empty()) {
        result.outcome = ScpiAnalysisOutcome::Empty;
        return result;
    }
    const size_t blank = command.find(' ');
    if (blank != std::string_view::npos)
        result.parameter = std::string(command.substr(blank + 1, kScpiParameterChars));
    // Only the first blank separates: "CHAN1:SCAL  5" keeps the second blank at the start of the
    // parameter.
    const std::string_view firstLevel = FirstLevel(command);
    const std::vector<std::string_view> levels = SplitLevels(command.substr(0, blank));

    const std::lock_guard lock(mutex_);
    for (auto node = nodes_.rbegin(); node != nodes_.rend(); ++node) {
        if (MatchScpiKeyword(node->name, firstLevel) != 1)
            continue;
        // Not null: a node is added only by RegisterTable, which stores the page's table under the
        // same lock.
        const ScpiCommandRow* table = tables_[static_cast<size_t>(node->taskId)];
        for (const ScpiCommandRow* row = table; row->pattern[0] != '\0'; ++row) {
            if (RowTakesLevels(row->pattern, levels, result.index)) {
                result.outcome = ScpiAnalysisOutcome::Chosen;
                result.row = row;
                return result;
            }
        }
    }
    // Still NoMatch from the default, though the parameter may already be filled in.
    return result;
}
