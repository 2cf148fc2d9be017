#pragma once
// Splitting and trimming of texts.

#include <string>
#include <string_view>
#include <vector>

// The pieces between delimiters, as getline reads them: no piece for an empty text, no empty
// last piece after a trailing delimiter, an empty piece between two delimiters in a row.
std::vector<std::string> SplitText(std::string_view text, char delimiter);

// The text with every occurrence of the pattern removed, scanning left to right without
// overlaps (pieces joined by a removal are not searched again). An empty pattern removes nothing.
std::string EraseAllText(std::string_view text, std::string_view pattern);

// The text without the suffix when it ends with it, else unchanged.
std::string StripSuffixText(std::string_view text, std::string_view suffix);

// The digit's value; 0 for any other character.
long CharToLong(char c);

// -1 when the file cannot be read, otherwise 0.
int ScanLanguageTags(std::string_view path);
