/*
 * RunSystemKeyEvents passes on the -1 from ProcessSystemKeyEvents; posting discards its four
 * values, so nothing accumulates between calls.
 */
#include "pages/system_page.h"

void TaskForSystem::InitSystemKeyEvents() {}
void TaskForSystem::PostSystemKeyEvent(int16_t, int16_t, int16_t, int16_t) {}
int32_t TaskForSystem::RunSystemKeyEvents() { return ProcessSystemKeyEvents(); }
int32_t TaskForSystem::ProcessSystemKeyEvents() { return -1; }
int32_t TaskForSystem::RunSystemTimedEvents() { return -1; }
