/*
 * Holds the cursor, the text being typed and the last confirmed name as separate state. Move
 * places the cursor, and PressKey acts on the key under it and reports the outcome. On "En"
 * PressKey changes nothing: the caller has to call Confirm, which copies the typed text to the
 * file name. Open clears the text and the case but keeps the cursor and the confirmed name.
 */
#include "trigger/decode/file_name_keyboard.h"

namespace {

// A character's position is its key number, so the 37 characters must end just before
// name_key::kDelete. The letters come first because PressKey recognises them by a cursor below 26.
constexpr std::string_view kCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
constexpr std::array<std::string_view, 3> kCommandLabels{"del", "a/A", "En"};
constexpr size_t kShownChars = 6;
constexpr int kLetters = 26;

}  // namespace

// A key outside the keyboard gives an empty label. Key 38 is command 38 - 37 = 1, "a/A".
std::string_view NameKeyLabel(int key)
{
    if (key >= 0 && key < static_cast<int>(kCharacters.size()))
        return kCharacters.substr(static_cast<size_t>(key), 1);
    if (key >= name_key::kDelete && key < kNameKeys)
        return kCommandLabels[static_cast<size_t>(key - name_key::kDelete)];
    return {};
}

void FileNameKeyboard::Open()
{
    typed_.clear();
    lowerCase_ = false;
}

// The second modulo is for steps to the left, where % gives a negative result: from key 0, one
// step back is -1, then -1 + 40 = 39.
void FileNameKeyboard::Move(int steps) { cursor_ = ((cursor_ + steps) % kNameKeys + kNameKeys) % kNameKeys; }

FileNameKeyboard::Press FileNameKeyboard::PressKey()
{
    switch (cursor_) {
    case name_key::kDelete:
        DeleteLast();
        return Press::kDeleted;
    case name_key::kCase:
        lowerCase_ = !lowerCase_;
        return Press::kCaseToggled;
    case name_key::kEnter:
        return Press::kEnter;
    default:
        break;
    }
    // Tested after the command keys, so "del" and "En" still work on a full name.
    if (typed_.size() >= kMostNameChars)
        return Press::kFull;
    char c = kCharacters[static_cast<size_t>(cursor_)];
    if (lowerCase_ && cursor_ < kLetters)
        c = static_cast<char>(c - 'A' + 'a');
    typed_ += c;
    return Press::kTyped;
}

void FileNameKeyboard::DeleteLast()
{
    if (!typed_.empty())
        typed_.pop_back();
}

bool FileNameKeyboard::Confirm()
{
    if (typed_.empty())
        return false;
    fileName_ = typed_;
    return true;
}

std::u16string FileNameKeyboard::ShownName() const
{
    const std::string shown = fileName_.size() > kShownChars ? fileName_.substr(0, kShownChars) + "..." : fileName_;
    // Widening character by character is enough, as the name holds only ASCII.
    return std::u16string(shown.begin(), shown.end());
}
