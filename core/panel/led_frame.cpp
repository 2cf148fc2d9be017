/*
 * Turns the instrument's state into a word of LED bits and packs it into a four-byte frame behind
 * a fixed header. BuildLedBits makes the word, MakeLedFrame splits its low 24 bits into three
 * bytes, and the frame leaves either as a byte array or as one word. Nothing is kept between
 * calls, so each frame describes the full LED state.
 */
#include "core/panel/led_frame.h"

#include "core/state/function_flags.h"
#include "core/state/run_codes.h"

namespace {

constexpr uint32_t kLedSingleRunning = 0x0001;
constexpr uint32_t kLedRun = 0x0002;
constexpr uint32_t kLedStop = 0x0004;
constexpr uint32_t kLedAuto = 0x0008;
constexpr uint32_t kLedNormal = 0x0010;
constexpr uint32_t kLedSingle = 0x0020;
constexpr uint32_t kLedKnob = 0x0040;
constexpr uint32_t kLedMath = 0x0080;
constexpr uint32_t kLedRef = 0x0100;
constexpr uint32_t kLedCh2 = 0x0200;
constexpr uint32_t kLedCh1 = 0x0400;
constexpr uint32_t kLedDecode = 0x0800;
constexpr uint32_t kLedCursor = 0x1000;
constexpr uint32_t kLedNavArrows = 0x6000;
constexpr uint32_t kLedNavStop = 0x8000;
// The navigation LED word keeps LEFT, RIGHT and STOP on the same bits as the frame.
constexpr uint32_t kNavLedWordBits = 0xE000;

constexpr uint16_t kSourceCh1 = 1u << 0;
constexpr uint16_t kSourceCh2 = 1u << 1;
constexpr uint16_t kSourceMath = 1u << 3;
constexpr uint16_t kSourceRefs = (1u << 6) | (1u << 7);

constexpr uint64_t kFunctionDecode = function_flag::kDecodeDisplay;
// Bits 13 to 17, the five cursor types: whichever is set lights the cursor key.
constexpr uint64_t kFunctionCursors = 0x1Full << 13;

uint32_t When(bool condition, uint32_t bits) { return condition ? bits : 0; }

}  // namespace

LedFrame MakeLedFrame(uint32_t bits)
{
    // Bits 24 to 31 are dropped; 0x040A (run, auto, CH1) becomes 5A 0A 04 00.
    return {kLedFrameHeader, static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
            static_cast<uint8_t>(bits >> 16)};
}

std::array<uint8_t, 4> LedFrameBytes(const LedFrame& frame)
{
    return {frame.header, frame.bits0to7, frame.bits8to15, frame.bits16to23};
}

uint32_t LedFrameWord(const LedFrame& frame)
{
    // Built by shifts, so host byte order does not matter: 5A 0A 04 00 gives 0x00040A5A.
    return frame.header | (uint32_t{frame.bits0to7} << 8) | (uint32_t{frame.bits8to15} << 16) |
           (uint32_t{frame.bits16to23} << 24);
}

uint32_t BuildLedBits(const LedState& state)
{
    // Every status but STOP counts as running, armed and waiting included, so exactly one of the
    // run and stop LEDs is lit.
    const bool running = state.runStatus != run_status::kStop;
    uint32_t bits = 0;
    bits |= When(running && state.sweep == kSweepSingle, kLedSingleRunning);
    bits |= When(running, kLedRun);
    bits |= When(!running, kLedStop);
    bits |= When(state.sweep == kSweepAuto, kLedAuto);
    bits |= When(state.sweep == kSweepNormal, kLedNormal);
    bits |= When(state.sweep == kSweepSingle, kLedSingle);
    bits |= When(state.knobUsable, kLedKnob);
    bits |= When(state.sourceOnMask & kSourceMath, kLedMath);
    bits |= When(state.sourceOnMask & kSourceRefs, kLedRef);
    bits |= When(state.sourceOnMask & kSourceCh2, kLedCh2);
    bits |= When(state.sourceOnMask & kSourceCh1, kLedCh1);
    bits |= When(state.functionMask & kFunctionDecode, kLedDecode);
    bits |= When(state.functionMask & kFunctionCursors, kLedCursor);
    bits |= When(state.navArrowsFlag, kLedNavArrows);
    bits |= When(state.navStopFlag, kLedNavStop);
    // ORed in, so the word can light a navigation LED but not put out one that a flag lit.
    bits |= state.navLedWord & kNavLedWordBits;
    return bits;
}
