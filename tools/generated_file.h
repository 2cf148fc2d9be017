#pragma once

#include <filesystem>
#include <string>

// One file of the Data/ tree, built in memory so that nothing is written unless every table
// is sound.
struct GeneratedFile {
    std::filesystem::path path;  // below Data/
    std::string bytes;
};
