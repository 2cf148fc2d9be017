#pragma once
// The pages' toolbox: directory listings for the file dialogs, exact file reads, the tag
// search of settings blocks, helpers for 16-bit help texts, unit texts and number parsing,
// the on-screen number keyboard, time-outs, and the coarse and fine knob steps of numeric
// menu items. Paths are used as given: callers map board paths before.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string_view>

class Clock;
class MenuModel;
class PageMenus;

inline constexpr int kMaxListedFiles = 1000;
inline constexpr int kListedNameBytes = 100;  // names of 100 characters or more are skipped

struct FileNameList {
    uint32_t count = 0;
    std::array<std::array<char, kListedNameBytes>, kMaxListedFiles> names{};
};

inline constexpr int kNumKeyboardKeys = 25;
inline constexpr int kNumEntryChars = 20;

// The number keyboard's state, owned by the page that shows it.
struct NumKeyboard {
    uint32_t taskId = 0;
    uint16_t itemId = 0;
    uint16_t key = 0;        // 83 left, 84 right, 85 press the key under the cursor
    uint16_t knobCount = 0;  // steps of a knob turn
    uint8_t knobFlag = 0;    // 1: left and right move by knobCount
    uint16_t cursor = 0;     // 0..24, into the key layout
    uint16_t negative = 0;
    uint16_t point = 0;
    uint16_t length = 0;
    std::array<char, kNumEntryChars + 1> text{};
    double value = 0;
};

// Coarse and fine steps of one numeric item, owned by the page.
struct ItemStep {
    uint32_t valid = 0;
    uint32_t taskId = 0;
    int16_t itemId = 0;
    uint16_t key = 0;   // 83 down, 84 up, 92 coarser, 93 finer
    uint8_t mode = 0;   // 0: decade steps of a time value; else the base step alone
    uint8_t fine = 0;   // 1: below the smallest step, so values move by factors of 10
    double minimum = 0;
    double maximum = 0;
    double baseStep = 0;
    double largestStep = 0;
    double smallestStep = 0;
    double currentStep = 0;
};

// Where FindWideText found a word: its address and 1-based line.
struct WideTextHit {
    const char16_t* at = nullptr;
    int32_t line = 0;
};

class SysTools {
public:
    SysTools(Clock& clock, const PageMenus& menus) : clock_(clock), menus_(menus) {}
    SysTools(const SysTools&) = delete;
    SysTools& operator=(const SysTools&) = delete;

    // Index of the first whole occurrence of `text` in `buffer`; -1 when absent or for an
    // empty buffer.
    static std::ptrdiff_t FindBytes(std::span<const uint8_t> buffer, std::string_view text);

    // Names in `folder` whose last four characters are `extension`, "." and ".." skipped;
    // sorted by bytes when `sort` is set. The count, or -1 for a null argument or a folder
    // that cannot be opened. At most 1000 names: with more, 1000 come back unsorted.
    static int32_t ListFilesByExt(const char* folder, const char* extension, FileNameList& list, int sort);
    // The same for names ending in any of `extensions`, also skipping sub-folders and paths
    // containing "System Volume Information".
    static int32_t ListFilesByExts(const char* folder, std::span<const std::string_view> extensions,
                                   FileNameList& list, int sort);
    // -1 when the file does not exist or the path is null.
    static int64_t FileSize(const char* path);
    // Reads exactly buffer.size() bytes: the length, or -1 with the buffer cleared.
    static int64_t ReadFileExact(const char* path, std::span<uint8_t> buffer);

    // The low bytes of a 16-bit line up to CR, LF, NUL or its end, ended by 0: 1, or -1 when
    // the line does not fit `out` (which then holds what fits) or `out` is empty.
    static int32_t WideLineToText(std::span<const char16_t> line, std::span<char> out);
    // Finds `word` widened in `text` from index `from` on: 0 and the hit, -1 when absent or
    // `from` is past the text. An empty word is found at once.
    static int32_t FindWideText(std::span<const char16_t> text, size_t from, std::string_view word, WideTextHit& hit);
    // First character of 1-based line `line` (lines end in LF); null when there is none.
    static const char16_t* WideLineStart(std::span<const char16_t> text, int32_t line);

    // Kinds 0 V, 1 A, 2 W, 3 U, 4 dB; prefixes 0 micro (byte 0xB5), 1 m, 2 none, 3 k, 4 M.
    // Null outside them.
    static const char* UnitText(int kind, int prefix);
    // The same kinds with prefixes 0 femto .. 5 none .. 10 peta; null outside them.
    static const char* UnitText11(int kind, int prefix);
    // "10 mV" into "10" and "mV": blanks skipped, digits, '-' and '.' to the number, the
    // rest to the unit. 0, or -1 for a null text, a number character after the unit or a
    // part that does not fit its buffer (NUL included).
    static int32_t SplitNumberUnit(const char* text, std::span<char> number, std::span<char> unit);

    // Clears the keyboard, stores its target and puts the cursor on "5".
    static void NumKeyboardOpen(NumKeyboard& board, uint32_t taskId, uint16_t itemId);
    // Applies board.key: the code of a unit key or Enter, Max, Min, Default (14..24); 0 for
    // digits, point, sign, Del and Back; -1 for cursor moves, refused keys and other codes.
    static int32_t NumKeyboardKey(NumKeyboard& board);

    // Stamps are milliseconds on the monotonic Clock. Whole seconds when `seconds` is set,
    // else microseconds: 1 when the time has passed (the stamp becomes `nowMs`), else 0.
    static int32_t TimeoutElapsed(int64_t& stampMs, int64_t nowMs, int32_t seconds, int32_t microseconds);
    // Lets that much time pass on the clock: whole seconds when `seconds` is set, else more
    // than `microseconds`. 0; -1 for a negative argument; zero returns at once.
    int32_t BusyWait(int32_t seconds, int32_t microseconds);

    // Fills the record, derives its steps (mode 0) and maps the item to it, replacing an
    // earlier mapping. The step map is touched only under _SysMutex.
    void AddItemStep(ItemStep& record, uint32_t taskId, int16_t itemId, uint8_t mode, double minimum,
                     double maximum, double baseStep);
    // The item's record (null when none); its valid word when it belongs to the item, else 0.
    uint32_t FindItemStep(int16_t itemId, ItemStep*& record) const;
    // Applies record.key to the item's value, clamps it and stores it in the item; returns
    // it, or NaN when the record's page or item does not exist.
    double StepItemValue(ItemStep& record);
    // Switches the item from knob stepping to number entry and clears `flag`.
    static void BeginItemNumEntry(uint8_t& flag, MenuModel& menu, int32_t itemId);

private:
    MenuModel* MenuOf(uint32_t taskId) const;

    Clock& clock_;
    const PageMenus& menus_;
    std::map<int16_t, ItemStep*> steps_;  // guarded by _SysMutex
};
