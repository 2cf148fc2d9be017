/*
 * Answers the capture test with a constant -1, touching no state.
 */
#include "pages/system_page.h"

int16_t TaskForSystem::AdcCaptureTest() { return -1; }
