#pragma once
// The records of the cursor readouts: the values at the two cursors of one source, one row of
// the readout table, and one axis of the XY readout.

#include <cstdint>
#include <limits>
#include <string>

// What a source that never had a readout answers: marked valid, with the smallest normal
// double as every value.
inline constexpr double kUnsetCursorValue = std::numeric_limits<double>::min();

struct CursorValueRecord {
    uint8_t validA = 1;
    double a = kUnsetCursorValue;
    uint8_t validB = 1;
    double b = kUnsetCursorValue;
    uint8_t validDelta = 1;
    double delta = kUnsetCursorValue;
    double inverse = kUnsetCursorValue;  // 1/|b - a| in hertz where a time row fills it
};

struct CursorReadoutRow {
    uint8_t source = 0;  // kCursorTimeRowSource for the time rows
    std::string name;
    std::string a;
    std::string b;
    std::string delta;
    std::string inverse;
};

inline constexpr uint8_t kCursorTimeRowSource = 255;

struct XyCursorValues {
    double a = 0.0;
    double b = 0.0;
    double delta = 0.0;
    uint8_t validA = 0;
    uint8_t validB = 0;
    uint8_t validDelta = 0;
};
