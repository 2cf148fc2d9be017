/*
 * Takes a task event and leaves it and the page unchanged.
 */
#include "pages/system_page.h"

void TaskForSystem::HandleEvent(TaskEvent*, uint32_t) {}
