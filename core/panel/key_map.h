#pragma once
// The key vocabulary of the front panel: every key and knob code, the page that owns it, and
// the codes that only the SCPI key commands post (above 255).

#include <array>
#include <cstdint>

struct KeyMapRow {
    char name[20];
    int16_t code;
    int16_t reserved0;
    int16_t taskId;  // page id; 0 the SYSTEM page, 21 the current page
    int16_t reserved1;
    uint16_t locked;
    uint16_t reserved2;
};

inline constexpr int kKeyMapKeys = 64;

// The names keep their historic spellings; "MODE" is both the trigger mode key (50) and the
// sweep code the SCPI handlers post (278).
inline constexpr std::array<KeyMapRow, kKeyMapKeys + 1> KeyMap = {{
    {"OFFSET_L", 70, 0, 0, 0, 0, 0},
    {"OFFSET_R", 71, 0, 0, 0, 0, 0},
    {"OFFSET_OK", 72, 0, 0, 0, 0, 0},
    {"VOLTS_L", 67, 0, 0, 0, 0, 0},
    {"VOLTS_R", 68, 0, 0, 0, 0, 0},
    {"VOLTS_OK", 69, 0, 0, 0, 0, 0},
    {"PRETIG_L", 73, 0, 0, 0, 0, 0},
    {"PRETIG_R", 74, 0, 0, 0, 0, 0},
    {"PRETIG_OK", 75, 0, 0, 0, 0, 0},
    {"TB_L", 76, 0, 0, 0, 0, 0},
    {"TB_R", 77, 0, 0, 0, 0, 0},
    {"TB_OK", 78, 0, 0, 0, 0, 0},
    {"TB_SCPI", 277, 0, 0, 0, 0, 0},
    {"READ_DATA", 169, 0, 0, 0, 0, 0},
    {"TIRGGER_L", 80, 0, 0, 0, 0, 0},
    {"TIRGGER_R", 81, 0, 0, 0, 0, 0},
    {"TIRGGER_OK", 82, 0, 0, 0, 0, 0},
    {"Select_Left", 83, 0, 21, 0, 0, 0},
    {"Select_Right", 84, 0, 21, 0, 0, 0},
    {"Select", 85, 0, 21, 0, 0, 0},
    {"LEFT", 92, 0, 21, 0, 0, 0},
    {"RIGHT", 93, 0, 21, 0, 0, 0},
    {"PAUSE", 43, 0, 21, 0, 0, 0},
    {"eKEY_PAGEDOWN", 39, 0, 21, 0, 0, 0},
    {"RUNSTOP", 91, 0, 0, 0, 0, 0},
    {"AUTOSET", 66, 0, 0, 0, 0, 0},
    {"SINGLE", 51, 0, 8, 0, 0, 0},
    {"FORCE", 49, 0, 8, 0, 0, 0},
    {"MODE", 50, 0, 8, 0, 0, 0},
    {"TRIGGER", 48, 0, 8, 0, 0, 0},
    {"MODE", 278, 0, 8, 0, 0, 0},
    {"KEY_MENU", 32, 0, 0, 0, 0, 0},
    {"CH1", 40, 0, 6, 0, 0, 0},
    {"CH2", 41, 0, 7, 0, 0, 0},
    {"MATH", 44, 0, 12, 0, 0, 0},
    {"MEASURE", 52, 0, 13, 0, 0, 0},
    {"CURSOR", 53, 0, 14, 0, 0, 0},
    {"ACQUIRE", 54, 0, 9, 0, 0, 0},
    {"DISPLAY", 55, 0, 10, 0, 0, 0},
    {"STORAGE", 56, 0, 15, 0, 0, 0},
    {"REF", 46, 0, 15, 0, 0, 0},
    {"UTILITY", 57, 0, 16, 0, 0, 0},
    {"BUS", 59, 0, 8, 0, 0, 0},
    {"HOME", 58, 0, 16, 0, 0, 0},
    {"DEFAULT", 62, 0, 17, 0, 0, 0},
    {"HELP", 60, 0, 18, 0, 0, 0},
    {"eKEY_HELP", 168, 0, 18, 0, 0, 0},
    {"PrtSc", 63, 0, 0, 0, 0, 0},
    {"HORI", 89, 0, 11, 0, 0, 0},
    {"Navigate", 90, 0, 19, 0, 0, 0},
    {"F1", 33, 0, 21, 0, 0, 0},
    {"F2", 34, 0, 21, 0, 0, 0},
    {"F3", 35, 0, 21, 0, 0, 0},
    {"F4", 36, 0, 21, 0, 0, 0},
    {"F5", 37, 0, 21, 0, 0, 0},
    {"F6", 38, 0, 21, 0, 0, 0},
    {"SCPI_DEFAULT", 271, 0, 17, 0, 0, 0},
    {"SCPI_LOAD", 272, 0, 15, 0, 0, 0},
    {"SCPI_INDEPEND", 273, 0, 11, 0, 0, 0},
    {"SCPI_IP", 274, 0, 16, 0, 0, 0},
    {"SCPI_REC2VIDEO", 275, 0, 15, 0, 0, 0},
    {"KEY_SCPI_SELFCAL", 276, 0, 16, 0, 0, 0},
    {"SCPI_CSV_STORE", 279, 0, 15, 0, 0, 0},
    {"SCPI_PIC_OVERLAY", 280, 0, 15, 0, 0, 0},
    {"", -1, 0, -1, 0, 0xFFFF, 0},
}};

// The first row with this code, searching up to the end row; -1 when no key has it.
int KeyMapRowOf(int code);
