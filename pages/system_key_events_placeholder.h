#pragma once
// Stands in for the SYSTEM page's ring of queued key and knob events until that page is built:
// nothing is queued, so nothing is ever run.

#include <cstdint>

// Empties the ring.
void InitSystemKeyEvents();
// Drops the event.
void PostSystemKeyEvent(int32_t code, int32_t value);
// -1: no queued event ran.
int32_t RunSystemKeyEvents();
// -1: no timed event ran.
int32_t RunSystemTimedEvents();
