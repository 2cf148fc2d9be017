/*
 * Accepts horizontal knob turns and leaves the page as it was.
 */
#include "pages/system_page.h"

void TaskForSystem::HorizontalKnob(int32_t, int32_t, uint32_t) {}
