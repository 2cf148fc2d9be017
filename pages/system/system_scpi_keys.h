#pragma once
// The front-panel keys that the SYSTEM commands emulate ("KEY:<name>"), each with its lock
// ("KEY:<name>:LOCK") and lock query ("KEY:<name>:LOCK?").

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

enum class KeyPost : uint8_t {
    Code,               // the code with value 0
    CodeWithOne,        // the code with value 1
    CodeWithOneRedraw,  // the code with value 1, then a redraw
    Knob,               // accumulated over a 200 ms window
    FastKnob,           // accumulated over a 100 ms window, the count restarting after each post
};

struct SystemKey {
    std::string_view name;
    uint16_t code;
    KeyPost post;
};

// In command-table order; the rows of "KEY:RS:LED?" follow the RS rows.
inline constexpr std::array kSystemKeys{
    SystemKey{"FKNLeft", 83, KeyPost::FastKnob},
    SystemKey{"FKNRight", 84, KeyPost::FastKnob},
    SystemKey{"FKNob", 85, KeyPost::CodeWithOneRedraw},
    SystemKey{"F1", 33, KeyPost::Code},
    SystemKey{"F2", 34, KeyPost::Code},
    SystemKey{"F3", 35, KeyPost::Code},
    SystemKey{"F4", 36, KeyPost::Code},
    SystemKey{"F5", 37, KeyPost::Code},
    SystemKey{"F6", 38, KeyPost::Code},
    SystemKey{"PGDN", 39, KeyPost::Code},
    SystemKey{"MENu", 32, KeyPost::Code},
    SystemKey{"PSCReen", 63, KeyPost::Code},
    SystemKey{"AUTO", 66, KeyPost::Code},
    SystemKey{"RS", 91, KeyPost::Code},
    SystemKey{"VBKNLeft", 67, KeyPost::CodeWithOne},
    SystemKey{"VBKNRight", 68, KeyPost::CodeWithOne},
    SystemKey{"VBKNob", 69, KeyPost::Code},
    SystemKey{"VPKNLeft", 70, KeyPost::Knob},
    SystemKey{"VPKNRight", 71, KeyPost::Knob},
    SystemKey{"VPKNob", 72, KeyPost::Code},
    SystemKey{"TBKNLeft", 76, KeyPost::CodeWithOne},
    SystemKey{"TBKNRight", 77, KeyPost::CodeWithOne},
    SystemKey{"TBKNob", 78, KeyPost::Code},
    SystemKey{"HPKNLeft", 73, KeyPost::Knob},
    SystemKey{"HPKNRight", 74, KeyPost::Knob},
    SystemKey{"HPKNob", 75, KeyPost::Code},
    SystemKey{"TPKNLeft", 80, KeyPost::Knob},
    SystemKey{"TPKNRight", 81, KeyPost::Knob},
    SystemKey{"TPKNob", 82, KeyPost::Code},
};

// The keys up to RS, whose rows come before "KEY:RS:LED?".
inline constexpr size_t kKeysBeforeRsLed = 14;
static_assert(kSystemKeys[kKeysBeforeRsLed - 1].name == "RS");

constexpr bool IsAccumulated(KeyPost post) { return post == KeyPost::Knob || post == KeyPost::FastKnob; }

// Each accumulated key keeps its own count: its slot among the accumulated keys.
constexpr size_t AccumulatorSlot(size_t key)
{
    size_t slot = 0;
    for (size_t i = 0; i < key; ++i)
        slot += IsAccumulated(kSystemKeys[i].post) ? 1 : 0;
    return slot;
}

inline constexpr size_t kAccumulatedKeys = AccumulatorSlot(kSystemKeys.size());
static_assert(kAccumulatedKeys == 8);

// The row handlers of key `key` of kSystemKeys.
void EmulateKey(size_t key, const char* parameter);
void SetKeyLockOf(size_t key, const char* parameter);
void ReplyKeyLockOf(size_t key);
