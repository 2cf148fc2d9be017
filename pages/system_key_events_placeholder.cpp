/*
 * Posting keeps nothing, so both run functions can answer -1 unconditionally.
 */
#include "pages/system_key_events_placeholder.h"

void InitSystemKeyEvents() {}

void PostSystemKeyEvent(int32_t, int32_t) {}

int32_t RunSystemKeyEvents() { return -1; }

int32_t RunSystemTimedEvents() { return -1; }
