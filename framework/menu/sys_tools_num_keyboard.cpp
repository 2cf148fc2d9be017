// The on-screen number keyboard: a cursor over 25 keys, an entry text and its value.

#include <algorithm>
#include <array>
#include <charconv>

#include "framework/menu/menu_keys.h"
#include "framework/menu/sys_tools.h"

namespace {

namespace key_code {
constexpr uint16_t kSign = 0;
constexpr uint16_t kPoint = 2;
constexpr uint16_t kLastCharacter = 11;
constexpr uint16_t kBack = 12;
constexpr uint16_t kDelete = 13;
constexpr uint16_t kFirstUnit = 14;  // 14..24: unit keys, Enter, Max, Min, Default
}  // namespace key_code

struct NumKey {
    const char* label;
    uint16_t code;
    float factor;  // of unit keys; single precision as the keyboard has always scaled
};

// The cursor indexes this table by position, while `code` says what the key does, so the row order
// is the order the cursor walks. Row 4 is "5" with code 7, and kEntryChars[7] is '5'.
constexpr std::array<NumKey, kNumKeyboardKeys> kLayout = {{
    {"7", 9, 1.0f},    {"8", 10, 1.0f},   {"9", 11, 1.0f},      {"4", 6, 1.0f},     {"5", 7, 1.0f},
    {"6", 8, 1.0f},    {"1", 3, 1.0f},    {"2", 4, 1.0f},       {"3", 5, 1.0f},     {".", 2, 1.0f},
    {"0", 1, 1.0f},    {"+/-", 0, 1.0f},  {"Del", 13, 1.0f},    {"Back", 12, 1.0f}, {"Enter", 21, 1.0f},
    {"p", 17, 1e-12f}, {"u", 15, 1e-6f},  {"m", 14, 0.001f},    {"n", 16, 1e-9f},   {"k", 18, 1000.0f},
    {"M", 19, 1e6f},   {"G", 20, 1e9f},   {"Min", 23, 1.0f},    {"Max", 22, 1.0f},  {"Default", 24, 1.0f},
}};

// Character keys 1..11 enter the character at their code's position.
constexpr char kEntryChars[] = "+0.123456789";

constexpr uint16_t kOpenCursor = 4;  // the "5" key

// Appends one character: false when the text is full.
bool Enter(NumKeyboard& board, char c)
{
    if (board.length >= kNumEntryChars)
        return false;
    // `text` needs one element more than kNumEntryChars, because the NUL still goes in behind the
    // last character.
    board.text[board.length++] = c;
    board.text[board.length] = '\0';
    return true;
}

// The sign lives in `negative` and not in the text. An empty text leaves from_chars without a
// number, so `value` stays 0; "12." reads as 12.
double TextValue(const NumKeyboard& board)
{
    double value = 0;
    std::from_chars(board.text.data(), board.text.data() + board.length, value);
    return board.negative != 0 ? -value : value;
}

}  // namespace

void SysTools::NumKeyboardOpen(NumKeyboard& board, uint32_t taskId, uint16_t itemId)
{
    board = NumKeyboard{};
    board.taskId = taskId;
    board.itemId = itemId;
    board.cursor = kOpenCursor;
}

int32_t SysTools::NumKeyboardKey(NumKeyboard& board)
{
    if (board.key == menu_key::kSelectLeft || board.key == menu_key::kSelectRight) {
        const int steps = board.knobFlag == 1 ? board.knobCount : 1;
        int cursor = board.cursor + (board.key == menu_key::kSelectLeft ? -steps : steps);
        // Overshooting either end lands on the opposite end, whatever the excess: cursor 23 plus 5
        // steps gives 28 and goes to 0, not to 3.
        if (cursor < 0)
            cursor = kNumKeyboardKeys - 1;
        else if (cursor >= kNumKeyboardKeys)
            cursor = 0;
        board.cursor = static_cast<uint16_t>(cursor);
        return -1;
    }
    // The cursor check also guards the index into kLayout below.
    if (board.key != menu_key::kSelect || board.cursor >= kNumKeyboardKeys)
        return -1;

    const NumKey& key = kLayout[board.cursor];
    int32_t result = 0;
    if (key.code == key_code::kSign) {
        board.negative ^= 1;
    } else if (key.code == key_code::kDelete) {
        board.negative = 0;
        board.point = 0;
        board.length = 0;
        board.text.fill('\0');
    } else if (key.code == key_code::kBack) {
        // Back on an empty text takes away the sign, the last thing left to undo. Otherwise,
        // removing the '.' clears `point` so that another one can be entered.
        if (board.length == 0) {
            board.negative = 0;
        } else {
            if (board.text[--board.length] == '.')
                board.point = 0;
            board.text[board.length] = '\0';
        }
    } else if (key.code == key_code::kPoint) {
        // A point needs a character before it and may occur once. Enter is tested last, so a
        // refused point leaves the text as it was.
        if (board.point != 0 || board.length == 0 || !Enter(board, '.'))
            return -1;
        board.point = 1;
    } else if (key.code <= key_code::kLastCharacter) {
        if (!Enter(board, kEntryChars[key.code]))
            return -1;
    } else {
        result = key.code;
    }
    // The value is rebuilt from the text at each accepted key, so a unit factor does not carry
    // over: "5" then "k" gives 5000, and a following "0" gives 50.
    board.value = TextValue(board) * static_cast<double>(key.factor);
    return result;
}
