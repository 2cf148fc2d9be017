/*
 * Accepts a run/stop request and changes nothing on the page.
 */
#include "pages/system_page.h"

void TaskForSystem::RunStop(int32_t, int32_t) {}
