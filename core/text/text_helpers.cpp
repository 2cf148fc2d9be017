#include "core/text/text_helpers.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

std::vector<std::string> SplitText(std::string_view text, char delimiter)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find(delimiter, start), text.size());
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string EraseAllText(std::string_view text, std::string_view pattern)
{
    if (pattern.empty())
        return std::string(text);
    std::string kept;
    size_t start = 0;
    for (size_t found = text.find(pattern); found != std::string_view::npos;
         found = text.find(pattern, start)) {
        kept.append(text.substr(start, found - start));
        start = found + pattern.size();
    }
    kept.append(text.substr(start));
    return kept;
}

std::string StripSuffixText(std::string_view text, std::string_view suffix)
{
    if (text.ends_with(suffix))
        text.remove_suffix(suffix.size());
    return std::string(text);
}

long CharToLong(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

int ScanLanguageTags(std::string_view path)
{
    std::ifstream file{std::filesystem::path(path), std::ios::binary};
    if (!file.is_open())
        return -1;
    // The words after each "[LANGUAGE]" tag are skipped and nothing is kept, so reading the file
    // through is all there is to do. A read error (a directory, a pulled disk) sets badbit.
    std::string line;
    while (std::getline(file, line)) {
    }
    return file.bad() ? -1 : 0;
}
