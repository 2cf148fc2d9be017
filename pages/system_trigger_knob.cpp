/*
 * Accepts trigger knob turns and level requests without changing any state.
 */
#include "pages/system_page.h"

void TaskForSystem::TriggerKnob(int32_t, int32_t) {}
void TaskForSystem::TriggerLevelAutoSet() {}
