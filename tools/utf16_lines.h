#pragma once
// The instrument's text files: a UTF-16LE byte-order mark, then CR LF-ended lines.

#include <string>
#include <string_view>

// The bytes FF FE.
std::string Utf16FileStart();

// Appends `prefix`, `text` and CR LF in UTF-16LE.
void AppendUtf16Line(std::string& bytes, std::u16string_view prefix, std::u16string_view text = {});
