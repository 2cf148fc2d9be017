#pragma once
// The key LEDs of the front panel: which ones the instrument's state lights, and the frame
// that carries them to the panel controller.

#include <array>
#include <cstdint>

inline constexpr uint8_t kLedFrameHeader = 0x5A;

// On the wire: the header, then LED bits 0..7, 8..15 and 16..23.
struct LedFrame {
    uint8_t header = kLedFrameHeader;
    uint8_t bits0to7 = 0;
    uint8_t bits8to15 = 0;
    uint8_t bits16to23 = 0;
};

LedFrame MakeLedFrame(uint32_t bits);
std::array<uint8_t, 4> LedFrameBytes(const LedFrame& frame);
// The frame as one word, the header in the low byte; the LED bits are this shifted right by 8.
uint32_t LedFrameWord(const LedFrame& frame);

// What the LEDs show, as the system state holds it.
struct LedState {
    int16_t runStatus = 0;      // of acquisition 0; 4 is STOP
    int16_t sweep = 0;          // 0 auto, 1 normal, 2 single
    bool knobUsable = false;    // the current menu page has a knob-adjustable item
    uint16_t sourceOnMask = 0;  // bit n: source n shown
    uint64_t functionMask = 0;  // active functions
    bool navStopFlag = false;
    bool navArrowsFlag = false;
    uint32_t navLedWord = 0;  // bit 13 LEFT, 14 RIGHT, 15 STOP
};

uint32_t BuildLedBits(const LedState& state);
