#pragma once
// The user-interface languages, listed in a text file rather than built in. The list lives in
// the system state as {u8 count; char names[20][20]; char families[20][20]}, each text
// zero-terminated; these functions work on those bytes.

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr size_t kLanguageSlots = 20;
inline constexpr size_t kLanguageTextBytes = 20;
inline constexpr size_t kLanguageNamesOffset = 1;
inline constexpr size_t kLanguageFamiliesOffset = kLanguageNamesOffset + kLanguageSlots * kLanguageTextBytes;
inline constexpr size_t kLanguageListBytes = kLanguageFamiliesOffset + kLanguageSlots * kLanguageTextBytes;
static_assert(kLanguageListBytes == 801);

inline constexpr const char* kLanguageListPath = "Data/Menu/Language.txt";

using LanguageListBytes = std::span<uint8_t, kLanguageListBytes>;
using ConstLanguageListBytes = std::span<const uint8_t, kLanguageListBytes>;

// Fills the list from the file: 0 after parsing, -1 on a null path or a file error (the list
// is then unchanged).
int LoadLanguageList(LanguageListBytes list, const char* path = kLanguageListPath);

// The number of languages stored.
int LanguageCount(ConstLanguageListBytes list);

// Copies the name of language `index` with its terminator into `out`: the number of bytes
// copied, or -1 for an index of 20 or more or an `out` too small for the name.
int GetLanguageName(ConstLanguageListBytes list, int index, std::span<char> out);

// -1 for an index of 20 or more (or an `out` too small); otherwise copies the name when `out`
// is not empty and returns 1 when the font family is not "Western", 0 when it is.
int IsLanguageNonWestern(ConstLanguageListBytes list, int index, std::span<char> out = {});
