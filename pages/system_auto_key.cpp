/*
 * Accepts the auto-key request and returns without changing any state.
 */
#include "pages/system_page.h"

void TaskForSystem::RunAutoSetKey() {}
