#pragma once
// Path and file tests on top of std::filesystem. They never throw: a filesystem error gives
// the negative answer. Paths are used as given; board paths are mapped by the caller.

#include <string>
#include <string_view>

// Whether the path's status can be read and it exists.
bool PathExists(std::string_view path);

// Whether the file can be opened for reading.
bool FileReadable(std::string_view path);

// true when the path exists or was created with all missing parents (then flushed to disk);
// false when it could not be created.
bool EnsureDirectory(std::string_view path);

// The parent path and the file name of a path text.
void SplitPathDirFile(std::string_view path, std::string& dirOut, std::string& fileOut);

// The file-name part of a path text; empty when there is none.
std::string FileNameOf(std::string_view path);

// Whether the text from its last "." to the end equals `extension` (dot included); the last
// dot decides even when a slash follows it.
bool HasExtension(std::string_view path, std::string_view extension);

// "/" followed by one or more runs of word characters ([A-Za-z0-9_]), each run optionally
// followed by one slash: "/a", "/a/", "/a/b_1"; not "/", "a", "//a", "/a//b", "/a b".
bool IsAbsolutePathText(std::string_view text);
