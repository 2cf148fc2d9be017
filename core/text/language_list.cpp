/*
 * Parses tagged lines of a text file into one flat block of bytes and answers questions from that
 * block. LoadLanguageList reads the whole file into memory first, so a file error leaves the block
 * alone, then stores each name and family in fixed slots and the count last. The getters find a
 * text by its offset and hold no state. They check an index against the 20 slots, not against the
 * stored count, so callers bound their loops with LanguageCount.
 */
#include "core/text/language_list.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/read_up_to.h"
#include "platform/unique_fd.h"

namespace {

constexpr std::string_view kKeyword = "[LANGUAGE]";
constexpr std::string_view kWestern = "Western";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The whole file, or nothing after printing why.
bool ReadWholeFile(const char* path, std::string& text)
{
    struct stat status {};
    if (::stat(path, &status) != 0) {
        std::printf("Open %s failed!\n", path);
        return false;
    }
    UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        std::printf("Open /%s failed!\n", path);
        return false;
    }
    // The size comes from the stat above: a file that shrank since then fails the read below, and
    // bytes added since then are not read.
    text.resize(static_cast<size_t>(status.st_size));
    if (ReadUpTo(fd.Get(), text) < text.size()) {
        std::printf("Read %s File Error!\n", path);
        return false;
    }
    return true;
}

std::span<uint8_t> NameSlot(LanguageListBytes list, size_t index)
{
    // Slot 2 starts at 1 + 2 * 20 = 41.
    return list.subspan(kLanguageNamesOffset + index * kLanguageTextBytes, kLanguageTextBytes);
}

std::span<uint8_t> FamilySlot(LanguageListBytes list, size_t index)
{
    // The families follow all the names, so slot 2 starts at 401 + 2 * 20 = 441.
    return list.subspan(kLanguageFamiliesOffset + index * kLanguageTextBytes, kLanguageTextBytes);
}

// Cleared, then the text cut to leave room for the terminator.
void StoreText(std::span<uint8_t> slot, std::string_view text)
{
    std::fill(slot.begin(), slot.end(), uint8_t{0});
    // At most 19 characters are copied, so the last byte stays the zero written above.
    const size_t length = std::min(text.size(), slot.size() - 1);
    std::copy_n(text.begin(), length, slot.begin());
}

// The stored text up to its terminator; a slot read back without one is cut at 19 bytes.
std::string_view StoredText(ConstLanguageListBytes list, size_t offset, size_t index)
{
    const char* text = reinterpret_cast<const char*>(list.data() + offset + index * kLanguageTextBytes);
    return {text, ::strnlen(text, kLanguageTextBytes - 1)};
}

// The sign is tested before the cast, which would turn -1 into a huge index.
bool IsListIndex(int index) { return index >= 0 && static_cast<size_t>(index) < kLanguageSlots; }

// The name with its terminator into `out`: bytes copied, or -1 when it does not fit.
int CopyName(ConstLanguageListBytes list, int index, std::span<char> out)
{
    const std::string_view name = StoredText(list, kLanguageNamesOffset, static_cast<size_t>(index));
    // Tested before anything is written, so a refused `out` is untouched. "English" needs 8 bytes
    // and returns 8.
    if (out.size() < name.size() + 1)
        return -1;
    std::copy(name.begin(), name.end(), out.begin());
    out[name.size()] = '\0';
    return static_cast<int>(name.size() + 1);
}

}  // namespace

int LoadLanguageList(LanguageListBytes list, const char* path)
{
    std::string text;
    if (!path || !ReadWholeFile(path, text))
        return -1;

    // Tags after the twentieth are ignored. Slots past the new count keep their earlier bytes.
    size_t count = 0;
    for (size_t at = text.find(kKeyword); at != std::string::npos && count < kLanguageSlots;
         at = text.find(kKeyword, at)) {
        at += kKeyword.size();
        while (at < text.size() && IsBlank(text[at]))
            ++at;
        // A line without a comma ends its own name; the family is then empty.
        const size_t nameStart = at;
        // "[LANGUAGE] Deutsch,Western" gives the name "Deutsch" and the family "Western". The next
        // search starts where this line's text ended, so a second tag on the same line is part of
        // that text.
        while (at < text.size() && text[at] != ',' && !IsLineEnd(text[at]))
            ++at;
        // Both views point into `text`, which must stay unchanged until StoreText has copied them.
        const std::string_view name(text.data() + nameStart, at - nameStart);
        std::string_view family;
        if (at < text.size() && text[at] == ',') {
            const size_t familyStart = ++at;
            // Only a line end stops the family: later commas and blanks around it are kept, and "
            // Western" would not compare equal to "Western".
            while (at < text.size() && !IsLineEnd(text[at]))
                ++at;
            family = std::string_view(text.data() + familyStart, at - familyStart);
        }
        StoreText(NameSlot(list, count), name);
        StoreText(FamilySlot(list, count), family);
        ++count;
    }
    // At most 20, so it fits the byte.
    list[0] = static_cast<uint8_t>(count);
    return 0;
}

int LanguageCount(ConstLanguageListBytes list) { return list[0]; }

int GetLanguageName(ConstLanguageListBytes list, int index, std::span<char> out)
{
    if (!IsListIndex(index))
        return -1;
    return CopyName(list, index, out);
}

int IsLanguageNonWestern(ConstLanguageListBytes list, int index, std::span<char> out)
{
    if (!IsListIndex(index))
        return -1;
    if (!out.empty() && CopyName(list, index, out) < 0)
        return -1;
    // An exact match, so an empty family counts as non-Western.
    return StoredText(list, kLanguageFamiliesOffset, static_cast<size_t>(index)) == kWestern ? 0 : 1;
}
