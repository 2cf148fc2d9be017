/*
 * Accepts vertical knob turns and leaves the page as it was.
 */
#include "pages/system_page.h"

void TaskForSystem::VerticalKnob(int32_t, int32_t) {}
