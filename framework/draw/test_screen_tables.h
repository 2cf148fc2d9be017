#pragma once
// The layout of the self-test screens: a drawing of the front panel with one picture per key
// (not pressed, pressed), the panel's LEDs and the full-screen colours of the screen test.
// Rows and columns are screen pixels; picture ids are those of the screen picture catalog.

#include <array>
#include <cstdint>

struct TestKeyRow {
    const char* name;
    int16_t row;
    int16_t column;
    int16_t keyCode;
    int16_t picture;         // not pressed
    int16_t pressedPicture;
    uint8_t pressed;
    uint8_t seen;
};

struct PanelPictureRow {
    const char* name;
    int16_t row;
    int16_t column;
    int16_t picture;
};

struct TestLedRow {
    const char* name;
    int16_t row;
    int16_t column;
    uint32_t mask;  // LED bits of the panel's LED frame
    int16_t picture;
};

struct ScreenTestRow {
    const char* name;
    int16_t picture;
};

namespace test_screen {

// Key pictures come in pairs: not pressed at kKeyUp + shape, pressed at kKeyDown + shape.
inline constexpr int16_t kKeyDown = 266;
inline constexpr int16_t kKeyUp = 292;
inline constexpr int16_t kMultiLedOff = 318;
inline constexpr int16_t kModeLedOff = 319;
inline constexpr int16_t kRunStopAllLit = 322;
inline constexpr int16_t kBlack = 339;

// The key shapes: one picture pair each; several keys share a shape.
enum Shape : int16_t {
    kMenuShape, kSoftKeyShape, kPageShape, kCh1Shape, kCh2Shape, kRefShape, kMathShape, kHorizonShape,
    kTriggerShape, kForceShape, kModeShape, kRunStopShape, kSingleShape, kAutoShape, kMeasureShape,
    kCursorShape, kAcquireShape, kDisplayShape, kStorageShape, kUtilityShape, kPlainShape, kLeftShape,
    kPushShape, kRightShape, kHomeShape, kPrintShape, kShapeCount
};

constexpr TestKeyRow Key(const char* name, int16_t row, int16_t column, int16_t code, Shape shape)
{
    return {name, row, column, code, static_cast<int16_t>(kKeyUp + shape), static_cast<int16_t>(kKeyDown + shape), 0, 0};
}

inline constexpr int kKeyRows = 52;

// clang-format off
inline constexpr std::array<TestKeyRow, kKeyRows> kKeyLayout = {{
    Key("KEY_MENU_ONOFF", 52, 287, 32, kMenuShape),
    Key("eKEY_F1", 100, 287, 33, kSoftKeyShape),
    Key("eKEY_F2", 140, 287, 34, kSoftKeyShape),
    Key("eKEY_F3", 180, 287, 35, kSoftKeyShape),
    Key("eKEY_F4", 220, 287, 36, kSoftKeyShape),
    Key("eKEY_F5", 260, 287, 37, kSoftKeyShape),
    Key("eKEY_F6", 300, 287, 38, kSoftKeyShape),
    Key("eKEY_PAGEDOWN", 340, 287, 39, kPageShape),
    Key("KEY_CH1", 180, 400, 40, kCh1Shape),
    Key("KEY_CH2", 180, 460, 41, kCh2Shape),
    Key("KEY_REF", 220, 460, 46, kRefShape),
    Key("KEY_MATH", 220, 400, 44, kMathShape),
    Key("KEY_HORIZON", 180, 540, 89, kHorizonShape),
    Key("KEY_TRIGGER", 180, 660, 48, kTriggerShape),
    Key("KEY_FORCE", 220, 660, 49, kForceShape),
    Key("eKEY_MODE", 220, 714, 50, kModeShape),
    Key("KEY_SINGLE", 72, 714, 51, kSingleShape),
    Key("KEY_RUNSTOP", 32, 714, 91, kRunStopShape),
    Key("KEY_AUTOSET", 112, 714, 66, kAutoShape),
    Key("KEY_MEASURE", 32, 400, 52, kMeasureShape),
    Key("KEY_CURSOR", 32, 448, 53, kCursorShape),
    Key("KEY_ACQUIRE", 32, 496, 54, kAcquireShape),
    Key("KEY_DISPLAY", 32, 544, 55, kDisplayShape),
    Key("KEY_STORAGE", 32, 592, 56, kStorageShape),
    Key("KEY_UTILITY", 32, 640, 57, kUtilityShape),
    Key("eKEY_HOME", 72, 400, 58, kHomeShape),
    Key("KEY_BUS", 72, 448, 59, kPlainShape),
    Key("KEY_GEN", 72, 496, 60, kPlainShape),
    Key("KEY_NAVIGATE", 72, 544, 90, kPlainShape),
    Key("KEY_DEFAULT", 72, 592, 62, kPlainShape),
    Key("KEY_PRINTSCREEN", 72, 640, 63, kPrintShape),
    Key("KEY_OFFSET_LEFT", 270, 400, 70, kLeftShape),
    Key("KEY_OFFSET_OK", 270, 432, 72, kPushShape),
    Key("KEY_OFFSET_RIGHT", 270, 464, 71, kRightShape),
    Key("KEY_PRETRIG_LEFT", 270, 530, 73, kLeftShape),
    Key("KEY_PRETRIG_OK", 270, 562, 75, kPushShape),
    Key("KEY_PRETRIG_RIGHT", 270, 594, 74, kRightShape),
    Key("KEY_TRIGLEVEL_LEFT", 270, 660, 80, kLeftShape),
    Key("KEY_TRIGLEVEL_OK", 270, 692, 82, kPushShape),
    Key("KEY_TRIGLEVEL_RIGHT", 270, 724, 81, kRightShape),
    Key("KEY_VOLTS_LEFT", 320, 400, 67, kLeftShape),
    Key("KEY_VOLTS_OK", 320, 432, 69, kPushShape),
    Key("KEY_VOLTS_RIGHT", 320, 464, 68, kRightShape),
    Key("KEY_TIMEBASE_LEFT", 320, 530, 76, kLeftShape),
    Key("KEY_TIMEBASE_OK", 320, 562, 78, kPushShape),
    Key("KEY_TIMEBASE_RIGHT", 320, 594, 77, kRightShape),
    Key("KEY_SELECT_LEFT", 112, 560, 83, kLeftShape),
    Key("eKEY_SELECT", 112, 592, 85, kPushShape),
    Key("KEY_SELECT_RIGHT", 112, 624, 84, kRightShape),
    Key("eKEY_LEFT", 112, 400, 92, kLeftShape),
    Key("eKEY_RIGHT", 112, 482, 93, kRightShape),
    Key("eKEY_PAUSE", 112, 432, 43, kPlainShape),
}};

inline constexpr std::array<TestLedRow, 16> kLeds = {{
    {"LED_RUN", 32, 714, 0x2, 320},
    {"LED_STOP", 32, 714, 0x4, 321},
    {"LED_SINGLE", 72, 714, 0x1, 323},
    {"LED_MODE_AUTO", 206, 716, 0x8, 324},
    {"LED_MODE_NORMAL", 206, 732, 0x10, 324},
    {"LED_MODE_SINGLE", 206, 748, 0x20, 324},
    {"LED_MATH", 220, 400, 0x80, 327},
    {"LED_REF", 220, 460, 0x100, 326},
    {"LED_CH2", 180, 460, 0x200, 330},
    {"LED_CH1", 180, 400, 0x400, 331},
    {"LED_LEFT", 112, 400, 0x2000, 332},
    {"LED_PAUSE", 112, 432, 0x8000, 333},
    {"LED_RIGHT", 112, 482, 0x4000, 334},
    {"LED_MULTI", 120, 660, 0x40, 335},
    {"LED_CURSOR", 32, 448, 0x1000, 336},
    {"LED_BUS", 72, 448, 0x800, 337},
}};
// clang-format on

// The LED index that lights every LED.
inline constexpr int kAllLeds = 15;
inline constexpr uint32_t kAllLedBits = 0xFFFF;

// The panel as the LED test shows it: every key not pressed, then the unlit LEDs that have no
// key of their own.
constexpr std::array<PanelPictureRow, kKeyRows + 4> BuildPanelPictures()
{
    std::array<PanelPictureRow, kKeyRows + 4> rows{};
    for (size_t i = 0; i < kKeyLayout.size(); ++i)
        rows[i] = {kKeyLayout[i].name, kKeyLayout[i].row, kKeyLayout[i].column, kKeyLayout[i].picture};
    rows[kKeyRows] = {"LED_MULTI", kLeds[13].row, kLeds[13].column, kMultiLedOff};
    for (size_t i = 0; i < 3; ++i)
        rows[kKeyRows + 1 + i] = {kLeds[3 + i].name, kLeds[3 + i].row, kLeds[3 + i].column, kModeLedOff};
    return rows;
}
inline constexpr std::array<PanelPictureRow, kKeyRows + 4> kPanelPictures = BuildPanelPictures();

inline constexpr std::array<ScreenTestRow, 5> kScreenColours = {{
    {"Black", 339}, {"Red", 340}, {"Green", 341}, {"Blue", 342}, {"White", 343},
}};

}  // namespace test_screen
