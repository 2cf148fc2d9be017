#pragma once
// The 40-key keyboard on which the decode file's name is typed: letters, digits, "_", then
// "del", "a/A" and "En". The confirmed name outlives the keyboard; "Decode" at start.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kNameKeys = 40;
inline constexpr size_t kMostNameChars = 12;

namespace name_key {
inline constexpr int kDelete = 37;
inline constexpr int kCase = 38;
inline constexpr int kEnter = 39;
}  // namespace name_key

// The label of key 0..39.
std::string_view NameKeyLabel(int key);

class FileNameKeyboard {
public:
    enum class Press { kTyped, kFull, kDeleted, kCaseToggled, kEnter };

    void Open();
    // The cursor moves `steps` keys, wrapping around the 40.
    void Move(int steps);
    Press PressKey();
    void DeleteLast();
    // An empty name is refused; otherwise it becomes the file name.
    bool Confirm();

    int Cursor() const { return cursor_; }
    const std::string& Typed() const { return typed_; }
    const std::string& FileName() const { return fileName_; }
    // Up to 6 characters of the file name, a longer one as its first 6 and "...".
    std::u16string ShownName() const;

private:
    int cursor_ = 0;
    bool lowerCase_ = false;
    std::string typed_;
    std::string fileName_ = "Decode";
};
