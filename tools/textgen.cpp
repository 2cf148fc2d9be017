// textgen: writes the text files of Data/ from the UTF-8 tables of resources/.
//
//   textgen --output DIR --languages FILE --messages FILE [--help-table FILE] [MENU-TABLE...]
//
// A refused table is named with its row and the reason, and then nothing is written.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"
#include "tools/text_files.h"

namespace {

// An option is recognised only when another argument follows it; as the last argument it falls
// through to the "--" test and is refused like an unknown option. Its value is taken as it stands,
// even if it begins with "--", and a repeated option keeps the last value. The remaining arguments
// become menu tables in the order given.
bool ParseOptions(int argc, char** argv, std::filesystem::path& output, TextSources& sources)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--output" && hasValue)
            output = argv[++i];
        else if (arg == "--languages" && hasValue)
            sources.languages = argv[++i];
        else if (arg == "--messages" && hasValue)
            sources.messages = argv[++i];
        else if (arg == "--help-table" && hasValue)
            sources.help = argv[++i];
        else if (arg.starts_with("--"))
            return false;
        else
            sources.menus.emplace_back(arg);
    }
    // The help table and the menu tables may be left out; the other three paths may not be empty.
    return !output.empty() && !sources.languages.empty() && !sources.messages.empty();
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes, std::string& error)
{
    // create_directories also returns false for a folder that already exists, so the error code
    // decides and not the result.
    std::error_code failure;
    std::filesystem::create_directories(path.parent_path(), failure);
    if (failure) {
        error = "cannot create " + path.parent_path().string() + ": " + failure.message();
        return false;
    }
    return WriteFileAtomically(path, bytes, error);
}

}  // namespace

int main(int argc, char** argv)
{
    std::filesystem::path output;
    TextSources sources;
    if (!ParseOptions(argc, argv, output, sources)) {
        std::fprintf(stderr, "usage: textgen --output DIR --languages FILE --messages FILE [--help-table FILE] "
                             "[MENU-TABLE...]\n");
        // Status 2 marks a wrong command line, 1 a failed build or write.
        return 2;
    }
    std::vector<GeneratedFile> files;
    std::string error;
    // The contents are built in memory before the first write, which is why a refused table leaves
    // the output folder as it was.
    if (!BuildTextFiles(sources, files, error)) {
        std::fprintf(stderr, "textgen: %s\n", error.c_str());
        return 1;
    }
    for (const GeneratedFile& file : files) {
        if (!WriteFile(output / file.path, file.bytes, error)) {
            std::fprintf(stderr, "textgen: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
