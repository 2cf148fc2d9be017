#pragma once
// Every text file of the Data/ tree, built from the UTF-8 tables of resources/.

#include <filesystem>
#include <string>
#include <vector>

#include "tools/generated_file.h"

struct TextSources {
    std::filesystem::path languages;
    std::filesystem::path messages;
    std::vector<std::filesystem::path> menus;  // one <Page>.tsv per page
    std::filesystem::path help;                // empty: no help files
};

// Menu/Language.txt, the message file, every page's menu file and the help file of each
// language; false
// with `error` ("file:row: reason") for the first table that is refused.
bool BuildTextFiles(const TextSources& sources, std::vector<GeneratedFile>& files, std::string& error);
