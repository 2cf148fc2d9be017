#pragma once
// Pass step 3: takes one key event (the oldest of the key-event ring before a panel frame)
// and routes it to the pages by the key table's target.

#include <cstdint>
#include <span>

#include "app/instrument.h"

// The pass's key event; code 0 when there was none.
struct CurrentKeyEvent {
    uint16_t code = 0;
    uint16_t value = 0;
    bool fromRing = false;
};

enum class KeyStep {
    NoKey,
    Routed,
    Locked,  // refused with the lock prompt: the pass ends here
};

// Caller holds _SysMutex.
KeyStep RouteOneKey(const Instrument& parts, std::span<uint8_t> keyBuffer, CurrentKeyEvent& event);
